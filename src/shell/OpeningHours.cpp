/*
 * Turns opening-hours text into ranges of seconds, then tells from them whether a time is open and
 * when the next opening comes. Parse refuses the whole text at the first bad range, so the queries
 * can rely on the ranges they hold. Times outside one day are folded back into it.
 */
#include "shell/OpeningHours.h"

#include "engine/TrimmedText.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

namespace {

// "HH:MM" with two digits each; 24:00 only where allowEnd is set.
std::optional<int> ParseTime(std::string_view text, bool allowEnd)
{
    if (text.size() != 5 || text[2] != ':') {
        return std::nullopt;
    }
    for (std::size_t i : {0U, 1U, 3U, 4U}) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            return std::nullopt;
        }
    }
    const int hours = (text[0] - '0') * 10 + (text[1] - '0');
    const int minutes = (text[3] - '0') * 10 + (text[4] - '0');
    // 24:00 passes only as the end of a range, so a start is at most 23:59.
    if (minutes > 59 || hours > 24 || (hours == 24 && (minutes != 0 || !allowEnd))) {
        return std::nullopt;
    }
    return hours * 3600 + minutes * 60;
}

}  // namespace

std::optional<OpeningHours> OpeningHours::Parse(std::string_view text, std::string& error)
{
    OpeningHours hours;
    if (engine::TrimSpace(text).empty()) {
        return hours;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        // An empty part, as after a trailing comma, has no dash and is refused below.
        const std::string_view part = engine::TrimSpace(text.substr(start, comma == std::string_view::npos ? text.npos : comma - start));
        const std::size_t dash = part.find('-');
        const std::optional<int> from = dash == part.npos ? std::nullopt : ParseTime(engine::TrimSpace(part.substr(0, dash)), false);
        const std::optional<int> to = dash == part.npos ? std::nullopt : ParseTime(engine::TrimSpace(part.substr(dash + 1)), true);
        if (!from || !to) {
            error = fmt::format("\"{}\" is not a range of local times such as \"09:00-22:00\"", part);
            return std::nullopt;
        }
        // IsOpen would take equal ends as open all day; a full day is written 00:00-24:00.
        if (*from == *to) {
            error = fmt::format("\"{}\" begins where it ends", part);
            return std::nullopt;
        }
        hours.m_ranges.push_back({*from, *to});
        if (comma == std::string_view::npos) {
            break;
        }
        start = comma + 1;
    }
    return hours;
}

bool OpeningHours::IsOpen(int secondOfDay) const
{
    if (AlwaysOpen()) {
        return true;
    }
    // % keeps the sign, so the second one is for negative input: -3600 becomes 82800, 23:00.
    const int t = ((secondOfDay % kDaySeconds) + kDaySeconds) % kDaySeconds;
    return std::any_of(m_ranges.begin(), m_ranges.end(), [t](const Range& r) {
        // The end is exclusive. For 18:00-02:00 (64800 to 7200), 01:00 (3600) passes by t < r.to.
        return r.from < r.to ? (t >= r.from && t < r.to) : (t >= r.from || t < r.to);
    });
}

int OpeningHours::NextOpening(int secondOfDay) const
{
    if (IsOpen(secondOfDay)) {
        return secondOfDay;
    }
    const int t = ((secondOfDay % kDaySeconds) + kDaySeconds) % kDaySeconds;
    int best = kDaySeconds;
    int at = t;
    for (const Range& r : m_ranges) {
        // The wait may cross midnight: from 23:00 to 09:00 it is 32400 - 82800 + 86400 = 36000
        // seconds.
        const int wait = ((r.from - t) % kDaySeconds + kDaySeconds) % kDaySeconds;
        if (wait < best) {
            best = wait;
            at = r.from;
        }
    }
    // A result below t means tomorrow.
    return at;
}

std::string OpeningHours::ClockText(int secondOfDay)
{
    const int t = ((secondOfDay % kDaySeconds) + kDaySeconds) % kDaySeconds;
    return fmt::format("{:02}:{:02}", t / 3600, t / 60 % 60);
}
