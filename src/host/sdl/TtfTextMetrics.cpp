/*
 * Measures text with SDL_ttf and remembers each width under a key of size, weight and text. The
 * font is looked up first on every call, so estimates made without one do not enter the cache.
 */
#include "host/sdl/TtfTextMetrics.h"

#include "host/sdl/FontLibrary.h"

#include <SDL_ttf.h>

namespace host::sdl {

TtfTextMetrics::TtfTextMetrics(std::shared_ptr<const FontLibrary> fonts) : m_fonts(std::move(fonts))
{
}

float TtfTextMetrics::LineWidth(std::string_view utf8, int fontSize, bool bold) const
{
    TTF_Font* font = m_fonts ? m_fonts->Get(fontSize, bold) : nullptr;
    if (!font) {
        return m_estimate.LineWidth(utf8, fontSize, bold);
    }
    m_key.assign(std::to_string(fontSize));
    m_key.push_back(bold ? 'b' : 'r');
    m_key.append(utf8);
    if (const auto it = m_widths.find(m_key); it != m_widths.end()) {
        return it->second;
    }
    int width = 0;
    int height = 0;
    const std::string text(utf8);
    if (TTF_SizeUTF8(font, text.c_str(), &width, &height) != 0) {
        // A failed measurement is cached as 0 too, until the map is cleared.
        width = 0;
    }
    // Clearing before the insert keeps the map at 8192 entries at most.
    if (m_widths.size() >= kMaxCachedWidths) {
        m_widths.clear();
    }
    m_widths.emplace(m_key, static_cast<float>(width));
    return static_cast<float>(width);
}

float TtfTextMetrics::LineHeight(int fontSize) const
{
    TTF_Font* font = m_fonts ? m_fonts->Get(fontSize, false) : nullptr;
    return font ? static_cast<float>(TTF_FontLineSkip(font)) : m_estimate.LineHeight(fontSize);
}

}  // namespace host::sdl
