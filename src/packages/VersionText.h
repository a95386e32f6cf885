#pragma once
// Version texts ("1.2.10") compared part by part as numbers: "1.3" is newer than "1.2.10" and
// "1.0.10" newer than "1.0.9"; a missing part counts 0. Reading the digits as one integer would
// get those wrong and overflow on long versions.

#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

class VersionText {
public:
    // nullopt unless the text is numbers separated by single dots (at most 18 digits a part).
    // Blanks are left out first when asked, as the device's own version texts may hold them.
    static std::optional<VersionText> Parse(std::string_view text, bool ignoreBlanks = false);
    // A version of one part, for the device's versions that are not numbers (counted as 1000).
    static VersionText Single(std::uint64_t part) { return VersionText({part}); }

    std::strong_ordering operator<=>(const VersionText& other) const;
    bool operator==(const VersionText& other) const { return (*this <=> other) == 0; }

private:
    explicit VersionText(std::vector<std::uint64_t> parts) : m_parts(std::move(parts)) {}
    std::vector<std::uint64_t> m_parts;
};
