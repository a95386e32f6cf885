#pragma once
// The figures of the usage page and of `vlx-tool usage`, computed from the usage document's runs
// so that both show the same: per content the number of runs and the total and median playing
// time for today, the last 7 days and the last 30 days, and the runs of each of the last 30
// days for the chart.
//
// Days are local calendar days of the wall clock (the system clock, in the time zone the system
// is set to, TZ or /etc/localtime); "the last 7 days" is today and the six days before it. A run
// counts on the day it started, also when it ended after midnight. A run that started after now
// (the clock was set back) counts in no window.

#include "storage/UsageRun.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class UsageStatistics {
public:
    static constexpr std::array<int, 3> kWindowDays{1, 7, 30};
    static constexpr int kChartDays = 30;

    struct Figures {
        int nRuns = 0;
        std::int64_t nTotalMs = 0;
        // Of an even count, the mean of the two middle runs.
        std::int64_t nMedianMs = 0;
        bool operator==(const Figures&) const = default;
    };
    struct Row {
        std::string strContent;
        std::array<Figures, kWindowDays.size()> windows{};
        // Runs per day, the oldest first: entry kChartDays - 1 is today.
        std::array<int, kChartDays> runsPerDay{};
    };
    struct Table {
        // Every content with a run in the last 30 days, most runs in 30 days first, then by name.
        std::vector<Row> rows;
        Row all;  // every content together
        std::int64_t nToday = 0;  // the local day number of now
    };

    static Table Compute(const std::vector<UsageRun>& runs, std::int64_t nowSeconds);

    // The local calendar day of a time, as days since 1970-01-01.
    static std::int64_t LocalDay(std::int64_t unixSeconds);
    // The local date of a day number, "MM-DD".
    static std::string DayText(std::int64_t day);
    // A playing time rounded to whole seconds, "H:MM:SS".
    static std::string DurationText(std::int64_t ms);
    static std::string WindowName(std::size_t window);  // "TODAY", "7 DAYS", "30 DAYS"
};
