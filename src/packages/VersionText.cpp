/*
 * Splits a version text at its dots into numbers and compares two such lists from the left, so the
 * first differing part decides.
 */
#include "packages/VersionText.h"

#include <algorithm>
#include <charconv>
#include <string>

std::optional<VersionText> VersionText::Parse(std::string_view text, bool ignoreBlanks)
{
    std::string kept(text);
    if (ignoreBlanks) {
        std::erase(kept, ' ');
    }
    std::vector<std::uint64_t> parts;
    std::string_view rest(kept);
    for (;;) {
        const std::size_t dot = rest.find('.');
        const std::string_view part = rest.substr(0, dot);
        // An empty part catches "", "1." and "1..2". Eighteen digits always fit into 64 bits, so
        // the conversion below cannot overflow and its result needs no check.
        if (part.empty() || part.size() > 18 ||
            !std::all_of(part.begin(), part.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
            return std::nullopt;
        }
        std::uint64_t value = 0;
        std::from_chars(part.data(), part.data() + part.size(), value);
        parts.push_back(value);
        if (dot == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(dot + 1);
    }
    return VersionText(std::move(parts));
}

std::strong_ordering VersionText::operator<=>(const VersionText& other) const
{
    const std::size_t count = std::max(m_parts.size(), other.m_parts.size());
    for (std::size_t i = 0; i < count; ++i) {
        // The shorter version is filled up with zeros: 1.2 equals 1.2.0 and is older than 1.2.1.
        const std::uint64_t mine = i < m_parts.size() ? m_parts[i] : 0;
        const std::uint64_t theirs = i < other.m_parts.size() ? other.m_parts[i] : 0;
        if (mine != theirs) {
            return mine <=> theirs;
        }
    }
    return std::strong_ordering::equal;
}
