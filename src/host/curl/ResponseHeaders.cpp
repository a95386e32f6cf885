/*
 * Keeps three headers of an answer as trimmed text while its lines come in. Names match in either
 * case, and a header that repeats replaces the earlier value. A Content-Range is parsed only when
 * asked for, and one that does not parse cleanly counts as none.
 */
#include "host/curl/ResponseHeaders.h"

#include "engine/TrimmedText.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace host::curl {
namespace {

bool SameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Takes whole numbers only: from_chars stops at the first character that does not fit, so "12x"
// fails the end check, while "-5" parses and is turned down as negative.
std::optional<std::int64_t> Number(std::string_view text)
{
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < 0) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

void ResponseHeaders::Add(std::string_view line)
{
    if (line.rfind("HTTP/", 0) == 0) {
        *this = ResponseHeaders{};
        return;
    }
    // Only the first colon splits, so the time in a Last-Modified value keeps its own.
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
        return;
    }
    const std::string_view name = engine::TrimSpace(line.substr(0, colon));
    const std::string value(engine::TrimSpace(line.substr(colon + 1)));
    if (SameName(name, "ETag")) {
        m_etag = value;
    } else if (SameName(name, "Last-Modified")) {
        m_lastModified = value;
    } else if (SameName(name, "Content-Range")) {
        m_contentRange = value;
    }
}

std::string ResponseHeaders::Validator() const
{
    // A weak tag begins with W/ rather than a quote, so it falls through to the date.
    if (!m_etag.empty() && m_etag.front() == '"') {
        return m_etag;
    }
    return m_lastModified;
}

std::optional<ResponseHeaders::ContentRange> ResponseHeaders::Range() const
{
    return ParseContentRange(m_contentRange);
}

std::optional<ResponseHeaders::ContentRange> ResponseHeaders::ParseContentRange(std::string_view value)
{
    value = engine::TrimSpace(value);
    constexpr std::string_view unit = "bytes ";
    if (value.rfind(unit, 0) != 0) {
        return std::nullopt;
    }
    value = engine::TrimSpace(value.substr(unit.size()));
    const std::size_t dash = value.find('-');
    const std::size_t slash = value.find('/');
    // A slash before the dash would make the unsigned length below wrap round.
    if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash) {
        return std::nullopt;
    }
    const auto first = Number(value.substr(0, dash));
    const auto last = Number(value.substr(dash + 1, slash - dash - 1));
    const auto size = Number(value.substr(slash + 1));
    // last is inclusive, so 0-999/1000 passes and 0-1000/1000 does not.
    if (!first || !last || !size || *last < *first || *last >= *size) {
        return std::nullopt;
    }
    return ContentRange{*first, *last, *size};
}

}  // namespace host::curl
