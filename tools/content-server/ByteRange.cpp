/*
 * Decides from the header text alone, with no state between calls, which bytes of a file of known
 * size to send. Select first tests the unit and If-Range, then splits a single range at its dash
 * and reads the ends with Number. A header it cannot read falls back to the whole file, while a
 * readable range that covers no byte is unsatisfiable.
 */
#include "ByteRange.h"

#include <charconv>
#include <optional>

namespace contentserver {
namespace {

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// Decimal digits only: no sign, no blanks, no overflow.
std::optional<std::uint64_t> Number(std::string_view text)
{
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first non-digit without an error, so "12x" is caught only by
    // comparing end.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// An entity tag matches only strongly: a weak tag never allows a part to be spliced on.
bool IfRangeHolds(std::string_view ifRange, std::string_view etag, std::string_view lastModified)
{
    ifRange = Trim(ifRange);
    if (ifRange.empty()) {
        return true;
    }
    if (ifRange.front() == '"' || ifRange.rfind("W/", 0) == 0) {
        return ifRange == etag;
    }
    // A date is compared as text: the same moment written another way does not hold, and the whole
    // file is sent.
    return ifRange == lastModified;
}

}  // namespace

ByteRange ByteRange::Select(std::string_view range, std::string_view ifRange, std::uint64_t size,
                            std::string_view etag, std::string_view lastModified)
{
    ByteRange whole;
    // For an empty file size - 1 would wrap round to the largest number.
    whole.last = size == 0 ? 0 : size - 1;
    range = Trim(range);
    constexpr std::string_view unit = "bytes=";
    if (range.rfind(unit, 0) != 0 || !IfRangeHolds(ifRange, etag, lastModified)) {
        return whole;
    }
    const std::string_view rangeSet = Trim(range.substr(unit.size()));
    const std::size_t dash = rangeSet.find('-');
    if (rangeSet.find(',') != std::string_view::npos || dash == std::string_view::npos) {
        return whole;
    }
    const std::string_view from = Trim(rangeSet.substr(0, dash));
    const std::string_view to = Trim(rangeSet.substr(dash + 1));
    ByteRange part;
    part.kind = Kind::Part;
    if (from.empty()) {
        // The last N bytes; all of them when the file is shorter.
        const auto suffix = Number(to);
        if (!suffix) {
            return whole;
        }
        if (*suffix == 0 || size == 0) {
            return {Kind::Unsatisfiable, 0, 0};
        }
        // With 1000 bytes, "bytes=-200" gives 800 to 999 and "bytes=-5000" gives 0 to 999.
        part.first = *suffix >= size ? 0 : size - *suffix;
        part.last = size - 1;
        return part;
    }
    const auto first = Number(from);
    // An open end such as "bytes=500-" becomes the largest number and is cut to size - 1 below:
    // 500 to 999 of 1000 bytes.
    const auto last = to.empty() ? std::optional<std::uint64_t>(UINT64_MAX) : Number(to);
    if (!first || !last || *last < *first) {
        return whole;
    }
    if (*first >= size) {
        return {Kind::Unsatisfiable, 0, 0};
    }
    part.first = *first;
    part.last = std::min(*last, size - 1);
    return part;
}

}  // namespace contentserver
