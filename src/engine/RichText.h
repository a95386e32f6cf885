#pragma once
// Parses the rich-text tags the launcher's texts use into runs of plain text with a colour and
// weight: <color=green>, <color="#FF0000">, <color=#FF0000AA>, <b>, and their closing tags. A tag
// that is not understood stays in the text as written.

#include "engine/Math.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct TextRun {
    std::string text;
    Color color;
    bool bold = false;
};

std::vector<TextRun> ParseRichText(std::string_view source, Color baseColor, bool baseBold);
// The text without its tags.
std::string StripRichText(std::string_view source);
// "#RRGGBB", "#RRGGBBAA" or a colour name ("green", "red", ...).
std::optional<Color> ParseColor(std::string_view text);

}  // namespace engine
