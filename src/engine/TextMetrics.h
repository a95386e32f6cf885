#pragma once
// Measures text for layout (a text's preferred width). The front end supplies the real font's
// metrics; without one, an estimate from the font size serves.

#include <string_view>

namespace engine {

class TextMetrics {
public:
    virtual ~TextMetrics() = default;
    // Width in canvas units of one line of plain UTF-8 text.
    virtual float LineWidth(std::string_view utf8, int fontSize, bool bold) const = 0;
    virtual float LineHeight(int fontSize) const { return fontSize * 1.2f; }
};

// Half an em per character, a full em for wide (CJK, Hangul) characters.
class EstimatedTextMetrics final : public TextMetrics {
public:
    float LineWidth(std::string_view utf8, int fontSize, bool bold) const override;
};

}  // namespace engine
