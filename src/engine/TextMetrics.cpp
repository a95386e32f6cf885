/*
 * Estimates a line's width without a font by adding up a share of the font size for each UTF-8
 * character.
 */
#include "engine/TextMetrics.h"

namespace engine {

float EstimatedTextMetrics::LineWidth(std::string_view utf8, int fontSize, bool bold) const
{
    float ems = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // At size 40 an "A" gives 22, or 23.1 in bold.
        ems += length >= 3 ? 1.0f : 0.55f;
        i += length;
    }
    return ems * static_cast<float>(fontSize) * (bold ? 1.05f : 1.0f);
}

}  // namespace engine
