/*
 * Turns a text of timed inputs into a time-ordered queue and hands the entries out as the caller's
 * clock passes them. Load reads the file under a size cap and gives its bytes to Parse, which
 * checks the whole text first, so a script is accepted complete or not at all. The order Parse
 * leaves lets TakeDue get by with one index that only moves forward.
 */
#include "app/InputScript.h"

#include "engine/RegularFile.h"

#include <algorithm>
#include <sstream>

namespace {

// Scripts are a few lines to a few thousand: a file beyond this is not one.
constexpr std::size_t kMaxScriptBytes = 4 * 1024 * 1024;

}  // namespace

std::optional<InputScript> InputScript::Load(const std::filesystem::path& file, std::string& error)
{
    const engine::RegularFile::Result read = engine::RegularFile::Read(file, kMaxScriptBytes);
    if (!read.Ok()) {
        error = "cannot read the script: " + read.reason;
        return std::nullopt;
    }
    return Parse(read.bytes, file.string(), error);
}

std::optional<InputScript> InputScript::Parse(const std::string& text, const std::string& source, std::string& error)
{
    InputScript script;
    std::istringstream lines(text);
    std::string line;
    // Skipped lines are counted too, so the number in an error matches the line in the file.
    for (int number = 1; std::getline(lines, line); ++number) {
        // Including \r makes an empty line with a CRLF ending count as blank instead of failing as
        // a bad entry.
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') {
            continue;
        }
        std::istringstream words(line);
        InputScriptLine entry;
        std::string kind;
        const std::string where = source + ":" + std::to_string(number) + ": ";
        if (!(words >> entry.seconds >> kind) || entry.seconds < 0) {
            error = where + "expected \"<seconds> tap|key|screenshot ...\"";
            return std::nullopt;
        }
        if (kind == "tap") {
            entry.kind = InputScriptLine::Kind::Tap;
            if (!(words >> entry.x >> entry.y)) {
                error = where + "a tap needs x and y";
                return std::nullopt;
            }
        } else if (kind == "key" || kind == "screenshot") {
            entry.kind = kind == "key" ? InputScriptLine::Kind::Key : InputScriptLine::Kind::Screenshot;
            // Takes a single word: "2 key ab cd" stores "ab" and ignores the rest.
            if (!(words >> entry.text)) {
                error = where + (kind == "key" ? "a key line needs the key string" : "a screenshot needs a file");
                return std::nullopt;
            }
            // Writing into a FIFO would wait for a reader, into a device would feed it.
            if (entry.kind == InputScriptLine::Kind::Screenshot) {
                if (const auto reason = engine::RegularFile::NotWritable(entry.text)) {
                    error = where + "the screenshot " + *reason;
                    return std::nullopt;
                }
            }
        } else {
            error = where + "unknown input \"" + kind + "\"";
            return std::nullopt;
        }
        script.m_lines.push_back(std::move(entry));
    }
    // Lines may stand in any order in the file. Stability keeps equal times in file order: times
    // 2, 1, 2 become the second line, then the first, then the third.
    std::stable_sort(script.m_lines.begin(), script.m_lines.end(),
                     [](const InputScriptLine& a, const InputScriptLine& b) { return a.seconds < b.seconds; });
    return script;
}

// With entries at 0.5, 1 and 2, a call at 1 returns the first two and a call at 1.5 returns none.
std::vector<InputScriptLine> InputScript::TakeDue(double now)
{
    std::vector<InputScriptLine> due;
    // Frame times are sums of 1/60 s: allow their rounding error.
    while (m_next < m_lines.size() && m_lines[m_next].seconds <= now + 1e-6) {
        due.push_back(m_lines[m_next++]);
    }
    return due;
}
