/*
 * Turns a string into measured lines of styled runs and places them in a box. The text becomes
 * runs, the runs become tokens, and a LineBuilder appends each token to the last line of the
 * result; a second pass then trims blanks and adds up the sizes. LayOutText repeats all of this at
 * smaller font sizes while the widest line exceeds the box, and cuts lines with an ellipsis only
 * after that. LineTopLeft and DrawnBounds work on a finished layout, with y growing upwards.
 */
#include "engine/TextLayout.h"

#include "engine/RichText.h"

#include <algorithm>

namespace engine {
namespace {

// Takes the byte count of a UTF-8 sequence from its first byte alone: 0xE2 is below 0xF0, so 3.
// The bytes after it are not looked at.
std::size_t CodePointLength(unsigned char lead)
{
    return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// A piece that wrapping never splits (a word with its trailing blanks), or a line break.
struct Token {
    std::string text;
    Color color;
    bool bold;
    bool lineBreak;
};

// Ends a token after every space, so "a  b" becomes "a ", " " and "b". The end of a run ends a
// token too, so a word whose style changes midway may wrap at the change. Dropping '\r' makes a
// CRLF a single break.
std::vector<Token> Tokenize(const std::vector<TextRun>& runs)
{
    std::vector<Token> tokens;
    for (const TextRun& run : runs) {
        std::string word;
        auto push = [&] {
            if (!word.empty()) {
                tokens.push_back({std::move(word), run.color, run.bold, false});
                // A moved-from string has an unspecified value, so it is emptied explicitly before
                // the next word.
                word.clear();
            }
        };
        for (std::size_t i = 0; i < run.text.size(); ++i) {
            const char c = run.text[i];
            if (c == '\n') {
                push();
                tokens.push_back({{}, run.color, run.bold, true});
            } else if (c == '\r') {
                continue;
            } else {
                word.push_back(c);
                if (c == ' ') {
                    push();
                }
            }
        }
        push();
    }
    return tokens;
}

class LineBuilder {
public:
    LineBuilder(const TextLayoutOptions& options, const TextMetrics& metrics, TextLayoutResult& out)
        : m_options(options), m_metrics(metrics), m_out(out)
    {
        // Line() needs a line to return, and an empty text still gets the height of one line.
        m_out.lines.emplace_back();
    }

    void Add(const Token& token)
    {
        float width = Measure(token.text, token.bold);
        // The word is tested without its trailing blanks: with 60 of 100 used, a word of 44 that
        // is 38 without its blank stays, since 98 fits. An empty line never breaks here, or an
        // overlong word would leave a blank line above it.
        if (m_options.wrap && m_options.maxWidth > 0 && Line().width > 0 &&
            Line().width + TrimmedWidth(token) > m_options.maxWidth) {
            Break();
        }
        // Wrapping cannot help a token wider than a whole line, so it is spread over several lines
        // by code points.
        if (m_options.wrap && m_options.maxWidth > 0 && width > m_options.maxWidth) {
            AddByCharacters(token);
            return;
        }
        Append(token.text, token.color, token.bold, width);
    }

    void Break() { m_out.lines.emplace_back(); }

private:
    LaidOutLine& Line() { return m_out.lines.back(); }

    float Measure(std::string_view text, bool bold) const
    {
        return text.empty() ? 0 : m_metrics.LineWidth(text, m_options.fontSize, bold);
    }

    float TrimmedWidth(const Token& token) const
    {
        std::string_view text = token.text;
        while (!text.empty() && text.back() == ' ') {
            text.remove_suffix(1);
        }
        return Measure(text, token.bold);
    }

    void Append(const std::string& text, Color color, bool bold, float width)
    {
        LaidOutLine& line = Line();
        // Text of the same style joins the last run and is measured again as a whole, because
        // metrics may give joined text a width other than the sum of its parts. The width passed
        // in counts only for a new run.
        if (!line.runs.empty() && line.runs.back().color == color && line.runs.back().bold == bold) {
            line.runs.back().text += text;
            line.runs.back().width = Measure(line.runs.back().text, bold);
        } else {
            line.runs.push_back({text, color, bold, line.width, width});
        }
        line.width = line.runs.back().x + line.runs.back().width;
    }

    void AddByCharacters(const Token& token)
    {
        for (std::size_t i = 0; i < token.text.size();) {
            const std::size_t length = CodePointLength(static_cast<unsigned char>(token.text[i]));
            const std::string piece = token.text.substr(i, length);
            const float width = Measure(piece, token.bold);
            // Each line takes at least one code point, even one wider than maxWidth, so no empty
            // lines arise. With maxWidth 50 and pieces of 20, two fit and the third starts a new
            // line.
            if (Line().width > 0 && Line().width + width > m_options.maxWidth) {
                Break();
            }
            Append(piece, token.color, token.bold, width);
            i += length;
        }
    }

    const TextLayoutOptions& m_options;
    const TextMetrics& m_metrics;
    TextLayoutResult& m_out;
};

// One pass at exactly options.fontSize; minFontSize and ellipsis are left to LayOutText.
TextLayoutResult LayOutLines(std::string_view text, Color color, const TextLayoutOptions& options,
                             const TextMetrics& metrics)
{
    const std::vector<TextRun> runs =
        options.richText ? ParseRichText(text, color, options.bold)
                         : std::vector<TextRun>{{std::string(text), color, options.bold}};
    TextLayoutResult result;
    LineBuilder builder(options, metrics, result);
    for (const Token& token : Tokenize(runs)) {
        if (token.lineBreak) {
            builder.Break();
        } else {
            builder.Add(token);
        }
    }
    result.lineHeight = metrics.LineHeight(options.fontSize) * options.lineSpacing;
    for (LaidOutLine& line : result.lines) {
        // Blanks at the end of a line take no room.
        while (!line.runs.empty() && line.runs.back().text.ends_with(' ')) {
            LaidOutRun& last = line.runs.back();
            last.text.pop_back();
            last.width = last.text.empty() ? 0 : metrics.LineWidth(last.text, options.fontSize, last.bold);
            // Blanks may reach back over several runs, so an emptied run is removed and the loop
            // goes on with the one before it. A line of blanks alone ends with no runs and width
            // 0.
            if (last.text.empty()) {
                line.runs.pop_back();
            }
        }
        line.width = line.runs.empty() ? 0 : line.runs.back().x + line.runs.back().width;
        result.width = std::max(result.width, line.width);
    }
    // Empty lines count as well: three lines of height 48 make 144.
    result.height = result.lineHeight * static_cast<float>(result.lines.size());
    result.fontSize = options.fontSize;
    return result;
}

constexpr std::string_view kEllipsis = "\u2026";

// Cuts the line's last code points until it fits maxWidth with the ellipsis after it; the
// ellipsis takes the style of the run it ends.
void CutWithEllipsis(LaidOutLine& line, const TextLayoutOptions& options, const TextMetrics& metrics)
{
    auto measure = [&](const LaidOutRun& run) {
        return run.text.empty() ? 0.0f : metrics.LineWidth(run.text, options.fontSize, run.bold);
    };
    // Each turn finishes, drops an empty run or removes one code point, so the loop ends. If not
    // even the ellipsis fits, the line is left empty.
    while (!line.runs.empty()) {
        LaidOutRun& last = line.runs.back();
        const float ellipsisWidth = metrics.LineWidth(kEllipsis, options.fontSize, last.bold);
        if (last.x + measure(last) + ellipsisWidth <= options.maxWidth) {
            while (last.text.ends_with(' ')) {
                last.text.pop_back();
            }
            last.text += kEllipsis;
            last.width = measure(last);
            break;
        }
        if (last.text.empty()) {
            line.runs.pop_back();
            continue;
        }
        // Steps back over continuation bytes (10xxxxxx) to the start of the last code point, so a
        // two-byte character is erased whole and the text stays valid UTF-8.
        std::size_t cut = last.text.size() - 1;
        while (cut > 0 && (static_cast<unsigned char>(last.text[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        last.text.erase(cut);
    }
    line.width = line.runs.empty() ? 0 : line.runs.back().x + line.runs.back().width;
}

}  // namespace

TextLayoutResult LayOutText(std::string_view text, Color color, const TextLayoutOptions& options,
                            const TextMetrics& metrics)
{
    TextLayoutResult result = LayOutLines(text, color, options, metrics);
    const bool fits = options.maxWidth <= 0 || result.width <= options.maxWidth;
    // A text that allows neither shrinking nor cutting is returned too wide, as it is.
    if (fits || (options.minFontSize <= 0 && !options.ellipsis)) {
        return result;
    }
    TextLayoutOptions smaller = options;
    // Widths grow about in proportion to the size: start from the proportional size and step
    // down while the widest line is still too wide.
    const int lowest = options.minFontSize > 0 ? std::min(options.minFontSize, options.fontSize) : options.fontSize;
    // Size 40 with a widest line of 400 in a box of 300 starts at 30. The width is above maxWidth
    // here, hence not zero.
    const float proportional = static_cast<float>(options.fontSize) * options.maxWidth / result.width;
    // clamp needs its lower bound not to exceed the upper one, which the min in lowest ensures: a
    // minFontSize of 50 with a fontSize of 40 gives 40.
    smaller.fontSize = std::clamp(static_cast<int>(proportional), lowest, options.fontSize);
    result = LayOutLines(text, color, smaller, metrics);
    while (result.width > options.maxWidth && smaller.fontSize > lowest) {
        --smaller.fontSize;
        result = LayOutLines(text, color, smaller, metrics);
    }
    if (options.ellipsis && result.width > options.maxWidth) {
        // Cutting changes widths but not the number of lines, so the height stays valid and only
        // the widest line is worked out again.
        result.width = 0;
        for (LaidOutLine& line : result.lines) {
            if (line.width > options.maxWidth) {
                CutWithEllipsis(line, smaller, metrics);
            }
            result.width = std::max(result.width, line.width);
        }
    }
    return result;
}

Vector2 LineTopLeft(const TextLayoutResult& layout, const Rect& box, TextAnchor anchor, std::size_t line)
{
    // Relies on the enumerators' order, three to a row: MiddleCenter is 4, which gives column 1
    // and row 1.
    const auto value = static_cast<int>(anchor);
    const int column = value % 3;  // left, centre, right
    const int row = value / 3;     // upper, middle, lower
    // The top edge of the whole block of lines. In a box from 0 to 100, a middle block 60 high
    // starts at (100 + 60) / 2 = 80 and ends at 20.
    const float blockTop = row == 0   ? box.y + box.height
                           : row == 1 ? box.y + (box.height + layout.height) / 2
                                      : box.y + layout.height;
    // An index past the last line counts as a line of width 0.
    const float width = line < layout.lines.size() ? layout.lines[line].width : 0;
    const float left = column == 0   ? box.x
                       : column == 1 ? box.x + (box.width - width) / 2
                                     : box.x + box.width - width;
    return {left, blockTop - static_cast<float>(line) * layout.lineHeight};
}

Rect DrawnBounds(const TextLayoutResult& layout, const Rect& box, TextAnchor anchor)
{
    bool any = false;
    float left = 0, right = 0, top = 0, bottom = 0;
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
        // A line without width would still stretch the union to its own position.
        if (layout.lines[i].width <= 0) {
            continue;
        }
        const Vector2 corner = LineTopLeft(layout, box, anchor, i);
        const float lineRight = corner.x + layout.lines[i].width;
        const float lineBottom = corner.y - layout.lineHeight;
        // The first line with a width sets the bounds; starting from the zeros would pull the
        // origin into the union.
        left = any ? std::min(left, corner.x) : corner.x;
        right = any ? std::max(right, lineRight) : lineRight;
        top = any ? std::max(top, corner.y) : corner.y;
        bottom = any ? std::min(bottom, lineBottom) : lineBottom;
        any = true;
    }
    if (!any) {
        return {box.x + box.width / 2, box.y + box.height / 2, 0, 0};
    }
    return {left, bottom, right - left, top - bottom};
}

}  // namespace engine
