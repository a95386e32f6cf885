/*
 * Turns a string into positioned lines. The text becomes styled runs, the runs are cut into
 * tokens, and a line builder puts each token on the last line of the result, opening a new line
 * when needed. Trailing blanks are trimmed in a last pass, because only then is it known where
 * each line ends. The result has at least one line, so an empty text is still one line high.
 */
#include "engine/TextLayout.h"

#include "engine/RichText.h"

#include <algorithm>

namespace engine {
namespace {

// Reads the length of a UTF-8 sequence off its first byte: 0x41 gives 1, 0xC3 gives 2, 0xE2 gives
// 3 and 0xF0 gives 4.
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

// Cuts after each blank, so "ab  c" becomes "ab ", " " and "c". The end of a run also ends a
// token, so a word that changes colour halfway may wrap at that point. Carriage returns are
// dropped, which makes CRLF a single break.
std::vector<Token> Tokenize(const std::vector<TextRun>& runs)
{
    std::vector<Token> tokens;
    for (const TextRun& run : runs) {
        std::string word;
        auto push = [&] {
            if (!word.empty()) {
                tokens.push_back({std::move(word), run.color, run.bold, false});
                // A moved-from string has no specified content, so it is cleared before it
                // collects the next word.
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
        // Line() takes the last line, so one must exist before the first token arrives.
        m_out.lines.emplace_back();
    }

    void Add(const Token& token)
    {
        float width = Measure(token.text, token.bold);
        // Blanks at the token's end don't count here. With a limit of 100 and a line at 80, a word
        // of 20 plus a blank of 5 still fits; the line is 105 wide until the final trim brings it
        // back to 100.
        if (m_options.wrap && m_options.maxWidth > 0 && Line().width > 0 &&
            Line().width + TrimmedWidth(token) > m_options.maxWidth) {
            Break();
        }
        // Too wide even for a line of its own, so this is the one case where a token is split.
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

    // Text of the same style joins the run before it, and the joined text is measured as a whole,
    // because with a real font its width need not be the sum of its parts. The width passed in is
    // used only when a new run starts.
    void Append(const std::string& text, Color color, bool bold, float width)
    {
        LaidOutLine& line = Line();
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
            // An empty line takes a character even if it is wider than the limit; otherwise each
            // such character would leave an empty line before it.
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

}  // namespace

TextLayoutResult LayOutText(std::string_view text, Color color, const TextLayoutOptions& options,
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
            // Removing the emptied run lets the loop go on into the run before it, which may end
            // in blanks too.
            if (last.text.empty()) {
                line.runs.pop_back();
            }
        }
        line.width = line.runs.empty() ? 0 : line.runs.back().x + line.runs.back().width;
        result.width = std::max(result.width, line.width);
    }
    // With a line height of 48 and a spacing of 1, three lines give 144. Empty lines count as
    // well.
    result.height = result.lineHeight * static_cast<float>(result.lines.size());
    return result;
}

}  // namespace engine
