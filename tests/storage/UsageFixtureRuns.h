#pragma once
// A small month of runs for the usage figures, in a time zone nine hours ahead of UTC (so local
// days and UTC days differ), worked out by hand in UsageStatisticsTest and in the comparison of
// the usage page with vlx-tool. Now is 2026-12-25 10:00 local time.

#include "storage/UsageRun.h"

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace usagefixture {

inline constexpr const char* kZone = "KST-9";  // a POSIX zone: UTC+9, no summer time
inline constexpr std::int64_t kNow = 1798160400;  // 2026-12-25 10:00:00 local

inline std::vector<UsageRun> Runs()
{
    return {
        {"SNIPER RANGE", 1797562800, 90000},     // 12-18 12:00, 7 days ago: in 30 days only
        {"SNIPER RANGE", 1797649200, 300000},    // 12-19 12:00, 6 days ago: in 7 days
        {"DUCK HUNT", 1795618799, 1000000},      // 11-25 23:59:59, 30 days ago: in no window
        {"DUCK HUNT", 1795618800, 20000},        // 11-26 00:00:00, 29 days ago: the chart's first day
        {"SNIPER RANGE", 1798123800, 1800000},   // 12-24 23:50, ends after midnight: counts for 12-24
        {"DUCK HUNT", 1798124399, 10000},        // 12-24 23:59:59
        {"DUCK HUNT", 1798124400, 45000},        // 12-25 00:00:00, the first second of today
        {"SNIPER RANGE", 1798153200, 60000},     // 12-25 08:00
        {"SNIPER RANGE", 1798156800, 120000},    // 12-25 09:00
        {"DUCK HUNT", 1798160401, 5000},         // one second after now (the clock was set back)
    };
}

// Sets TZ for the life of the object and puts the old value back after.
class LocalZone {
public:
    explicit LocalZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ")) {
            m_old = old;
        }
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~LocalZone()
    {
        if (m_old) {
            ::setenv("TZ", m_old->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    LocalZone(const LocalZone&) = delete;
    LocalZone& operator=(const LocalZone&) = delete;

private:
    std::optional<std::string> m_old;
};

}  // namespace usagefixture
