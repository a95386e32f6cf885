/*
 * Turns a flat list of runs into the rows of a usage table. Compute maps each run to its age in
 * local days and gives it to two collectors, one for its content and one for all contents; each
 * collector sorts durations into windows and counts runs per day. FiguresOf then reduces each
 * window to a count, a total and a median. The text helpers format single values and share no
 * state with the computation.
 */
#include "storage/UsageStatistics.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>

namespace {

using Figures = UsageStatistics::Figures;

// Takes its own copy because the median needs a sorted list. Durations 100, 1000, 200 and 300 sort
// to 100, 200, 300, 1000, so middle is 2 and the median (200 + 300) / 2 = 250. An empty list keeps
// all figures at zero and never reaches the indexing.
Figures FiguresOf(std::vector<std::int64_t> durations)
{
    Figures figures;
    figures.nRuns = static_cast<int>(durations.size());
    for (const std::int64_t ms : durations) {
        figures.nTotalMs += ms;
    }
    if (!durations.empty()) {
        std::sort(durations.begin(), durations.end());
        const std::size_t middle = durations.size() / 2;
        figures.nMedianMs = durations.size() % 2 == 1 ? durations[middle]
                                                      : (durations[middle - 1] + durations[middle]) / 2;
    }
    return figures;
}

// The durations of one content (or of all) by window, and its runs per day.
struct Collected {
    std::array<std::vector<std::int64_t>, UsageStatistics::kWindowDays.size()> durations;
    std::array<int, UsageStatistics::kChartDays> runsPerDay{};

    // The windows overlap: a run of age 3 enters the 7 and 30 day windows but not today's. The age
    // must not be negative, since the chart index is 29 - age and -1 would give 30, one past the
    // end; Compute filters such runs out.
    void Add(std::int64_t age, std::int64_t ms)
    {
        for (std::size_t w = 0; w < durations.size(); ++w) {
            if (age < UsageStatistics::kWindowDays[w]) {
                durations[w].push_back(ms);
            }
        }
        if (age < UsageStatistics::kChartDays) {
            ++runsPerDay[static_cast<std::size_t>(UsageStatistics::kChartDays - 1 - age)];
        }
    }

    UsageStatistics::Row RowOf(std::string name) const
    {
        UsageStatistics::Row row;
        row.strContent = std::move(name);
        for (std::size_t w = 0; w < durations.size(); ++w) {
            row.windows[w] = FiguresOf(durations[w]);
        }
        row.runsPerDay = runsPerDay;
        return row;
    }
};

}  // namespace

// Counting calendar dates instead of dividing seconds keeps neighbouring days exactly one apart,
// even when a clock change makes a day 23 or 25 hours long. At UTC+1 the time 84600 is already
// 00:30 on 2 January 1970 and gives 1, where the division gives 0. The UTC division serves only
// when the local time cannot be worked out.
std::int64_t UsageStatistics::LocalDay(std::int64_t unixSeconds)
{
    const auto time = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    if (!localtime_r(&time, &local)) {
        return unixSeconds / 86400;
    }
    const std::chrono::year_month_day date{std::chrono::year(local.tm_year + 1900),
                                           std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)),
                                           std::chrono::day(static_cast<unsigned>(local.tm_mday))};
    return std::chrono::sys_days(date).time_since_epoch().count();
}

std::string UsageStatistics::DayText(std::int64_t day)
{
    // The number already stands for a local date, so no time zone is applied again: day 59 gives
    // "03-01".
    const std::chrono::year_month_day date{std::chrono::sys_days(std::chrono::days(day))};
    return fmt::format("{:02}-{:02}", static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
}

std::string UsageStatistics::DurationText(std::int64_t ms)
{
    // Adding half a second before the division rounds to the nearest second: 3599500 ms becomes
    // 3600 s, shown as "1:00:00". Hours are not wrapped at 24.
    const std::int64_t seconds = (ms + 500) / 1000;
    return fmt::format("{}:{:02}:{:02}", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

std::string UsageStatistics::WindowName(std::size_t window)
{
    // The index must be below kWindowDays.size(), as it is not checked.
    return window == 0 ? "TODAY" : fmt::format("{} DAYS", kWindowDays[window]);
}

UsageStatistics::Table UsageStatistics::Compute(const std::vector<UsageRun>& runs, std::int64_t nowSeconds)
{
    Table table;
    table.nToday = LocalDay(nowSeconds);
    std::map<std::string, Collected> byContent;
    Collected all;
    for (const UsageRun& run : runs) {
        if (run.nStart > nowSeconds) {
            continue;
        }
        const std::int64_t age = table.nToday - LocalDay(run.nStart);
        // Runs older than the chart are dropped before any window sees them, so a window longer
        // than kChartDays would be cut short here.
        if (age < 0 || age >= kChartDays) {
            continue;
        }
        byContent[run.strContent].Add(age, run.nDurationMs);
        all.Add(age, run.nDurationMs);
    }
    // The map yields names in ascending order, and the stable sort below keeps that order among
    // contents with equal counts.
    for (const auto& [name, collected] : byContent) {
        table.rows.push_back(collected.RowOf(name));
    }
    // The month's figures order the rows, so the order stays the same whichever window is shown.
    std::stable_sort(table.rows.begin(), table.rows.end(), [](const Row& a, const Row& b) {
        return a.windows.back().nRuns > b.windows.back().nRuns;
    });
    table.all = all.RowOf("ALL CONTENTS");
    return table;
}
