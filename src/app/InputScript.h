#pragma once
// A script of timed inputs for headless runs: lines "<seconds> tap <x> <y>", "<seconds> key
// <keys>" and "<seconds> screenshot <file>"; blank lines and lines starting with "#" are skipped.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct InputScriptLine {
    enum class Kind { Tap, Key, Screenshot };
    double seconds = 0;
    Kind kind = Kind::Tap;
    float x = 0;
    float y = 0;
    std::string text;  // the keys, or the screenshot file
};

class InputScript {
public:
    // Reads and checks the whole script, a regular file of at most a few MB; on a bad line (a
    // screenshot into something that is not a regular file included) returns nullopt and names
    // file and line.
    static std::optional<InputScript> Load(const std::filesystem::path& file, std::string& error);
    static std::optional<InputScript> Parse(const std::string& text, const std::string& source, std::string& error);

    // The lines due at this time that were not taken yet, in time order.
    std::vector<InputScriptLine> TakeDue(double now);
    bool Done() const { return m_next >= m_lines.size(); }

private:
    std::vector<InputScriptLine> m_lines;
    std::size_t m_next = 0;
};
