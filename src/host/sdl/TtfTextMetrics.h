#pragma once
// Text metrics from the fonts the screen is drawn with (SDL_ttf), so a text's preferred size and
// its line breaks are the same headless and in the window. Without a font it falls back to the
// engine's estimate.

#include "engine/TextMetrics.h"

#include <memory>
#include <string>
#include <unordered_map>

namespace host::sdl {

class FontLibrary;

class TtfTextMetrics final : public engine::TextMetrics {
public:
    explicit TtfTextMetrics(std::shared_ptr<const FontLibrary> fonts);

    float LineWidth(std::string_view utf8, int fontSize, bool bold) const override;
    float LineHeight(int fontSize) const override;

private:
    // Layout measures the same words again and again; the cache is dropped when it grows large.
    static constexpr std::size_t kMaxCachedWidths = 8192;

    std::shared_ptr<const FontLibrary> m_fonts;
    engine::EstimatedTextMetrics m_estimate;
    mutable std::unordered_map<std::string, float> m_widths;
    mutable std::string m_key;
};

}  // namespace host::sdl
