#pragma once
// One run of a content as the usage document keeps it: which content (its display name, the key
// by which the launcher knows its contents), when it took the screen and how long it kept it.

#include <cstdint>
#include <string>

struct UsageRun {
    std::string strContent;
    // Wall-clock time of the start, in seconds since 1970-01-01 UTC (days are made local only
    // when the figures are computed).
    std::int64_t nStart = 0;
    // From losing the screen to the content until getting it back, in milliseconds.
    std::int64_t nDurationMs = 0;

    bool operator==(const UsageRun&) const = default;
};
