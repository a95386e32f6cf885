/*
 * Turns tagged text into styled runs in one left-to-right scan. Plain characters gather in a
 * buffer, and an understood tag first closes that buffer as a run in the style in force so far,
 * then changes the style. Colours nest on a stack, bold nests by a counter. StripRichText reuses
 * the same scan, so both functions agree on what counts as a tag.
 */
#include "engine/RichText.h"

#include <array>
#include <cctype>
#include <utility>

namespace engine {
namespace {

constexpr std::array<std::pair<std::string_view, Color>, 14> kNamedColors{{
    {"white", {1, 1, 1, 1}},
    {"black", {0, 0, 0, 1}},
    {"red", {1, 0, 0, 1}},
    {"green", {0, 0.5f, 0, 1}},
    {"lime", {0, 1, 0, 1}},
    {"blue", {0, 0, 1, 1}},
    {"yellow", {1, 0.92f, 0.016f, 1}},
    {"cyan", {0, 1, 1, 1}},
    {"magenta", {1, 0, 1, 1}},
    {"orange", {1, 0.647f, 0, 1}},
    {"grey", {0.5f, 0.5f, 0.5f, 1}},
    {"gray", {0.5f, 0.5f, 0.5f, 1}},
    {"brown", {0.647f, 0.165f, 0.165f, 1}},
    {"purple", {0.5f, 0, 0.5f, 1}},
}};

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    // tolower is undefined for negative values other than EOF, hence the detour through unsigned
    // char.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Removes one matching pair of quotes; the size test keeps a lone quote from counting as both
// ends.
std::string_view Unquote(std::string_view value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

}  // namespace

std::optional<Color> ParseColor(std::string_view text)
{
    text = Unquote(text);
    if (!text.empty() && text.front() == '#') {
        const std::string_view hex = text.substr(1);
        if (hex.size() != 6 && hex.size() != 8) {
            return std::nullopt;
        }
        // With six digits the loop never reaches the fourth channel, so alpha stays 255: "#FF8000"
        // gives 255, 128, 0, 255.
        std::array<int, 4> channels{0, 0, 0, 255};
        for (std::size_t i = 0; i < hex.size() / 2; ++i) {
            const int high = HexDigit(hex[2 * i]);
            const int low = HexDigit(hex[2 * i + 1]);
            if (high < 0 || low < 0) {
                return std::nullopt;
            }
            channels[i] = high * 16 + low;
        }
        return Color::FromRgba8(static_cast<std::uint8_t>(channels[0]), static_cast<std::uint8_t>(channels[1]),
                                static_cast<std::uint8_t>(channels[2]), static_cast<std::uint8_t>(channels[3]));
    }
    // Names must match exactly, so "Red" fails although hex digits may be in either case.
    for (const auto& [name, color] : kNamedColors) {
        if (name == text) {
            return color;
        }
    }
    return std::nullopt;
}

std::vector<TextRun> ParseRichText(std::string_view source, Color baseColor, bool baseBold)
{
    std::vector<TextRun> runs;
    // The base colour at the bottom is never popped, so colors.back() stays valid after stray
    // closing tags.
    std::vector<Color> colors{baseColor};
    int boldDepth = 0;
    std::string current;

    auto flush = [&] {
        if (!current.empty()) {
            runs.push_back({std::move(current), colors.back(), baseBold || boldDepth > 0});
            // A moved-from string has an unspecified value, so it is emptied before being filled
            // again.
            current.clear();
        }
    };

    std::size_t i = 0;
    while (i < source.size()) {
        if (source[i] == '<') {
            const std::size_t close = source.find('>', i);
            if (close != std::string_view::npos) {
                const std::string_view tag = source.substr(i + 1, close - i - 1);
                bool understood = true;
                if (tag == "b") {
                    flush();
                    ++boldDepth;
                } else if (tag == "/b") {
                    flush();
                    // Stopping at zero keeps a stray closing tag from cancelling the next bold
                    // tag.
                    boldDepth = boldDepth > 0 ? boldDepth - 1 : 0;
                } else if (tag.starts_with("color=")) {
                    if (auto color = ParseColor(tag.substr(6))) {
                        // Must precede the push, because flush gives the gathered text the colour
                        // on top of the stack.
                        flush();
                        colors.push_back(*color);
                    } else {
                        understood = false;
                    }
                } else if (tag == "/color") {
                    flush();
                    if (colors.size() > 1) {
                        colors.pop_back();
                    }
                } else {
                    understood = false;
                }
                if (understood) {
                    i = close + 1;
                    continue;
                }
            }
        }
        // Takes one character even when a whole tag was not understood, so scanning resumes inside
        // it: a "<x" directly before a bold tag stays as text and the bold tag still works.
        current.push_back(source[i]);
        ++i;
    }
    flush();
    return runs;
}

std::string StripRichText(std::string_view source)
{
    std::string out;
    for (const TextRun& run : ParseRichText(source, Color::White(), false)) {
        out += run.text;
    }
    return out;
}

}  // namespace engine
