// The usage figures against a month of runs worked out by hand: local calendar days, the 7- and
// 30-day windows at their edges, a run across midnight, a start after now, the median of an even
// count, the order of the rows and the runs per day of the chart.

#include "UsageFixtureRuns.h"

#include "storage/UsageStatistics.h"

#include <gtest/gtest.h>

namespace {

using Figures = UsageStatistics::Figures;
using usagefixture::LocalZone;

constexpr std::size_t kToday = 0;
constexpr std::size_t kWeek = 1;
constexpr std::size_t kMonth = 2;

TEST(UsageStatisticsTest, TheFixtureMonthGivesTheHandWorkedFigures)
{
    LocalZone zone(usagefixture::kZone);
    const UsageStatistics::Table table = UsageStatistics::Compute(usagefixture::Runs(), usagefixture::kNow);

    ASSERT_EQ(table.rows.size(), 2u);
    const auto& sniper = table.rows[0];
    const auto& duck = table.rows[1];
    EXPECT_EQ(sniper.strContent, "SNIPER RANGE") << "5 runs in 30 days before 3";
    EXPECT_EQ(duck.strContent, "DUCK HUNT");
    EXPECT_EQ(table.all.strContent, "ALL CONTENTS");

    // Today: 08:00 and 09:00 (an even count: the median is the mean of 60 s and 120 s); the run
    // that began at 23:50 yesterday is not today's, the one at 00:00:00 is.
    EXPECT_EQ(sniper.windows[kToday], (Figures{2, 180000, 90000}));
    EXPECT_EQ(duck.windows[kToday], (Figures{1, 45000, 45000}));
    EXPECT_EQ(table.all.windows[kToday], (Figures{3, 225000, 60000}));
    // 7 days, 12-19 to 12-25: 60, 120, 300, 1800 s; 10, 45 s (median 27.5 s).
    EXPECT_EQ(sniper.windows[kWeek], (Figures{4, 2280000, 210000}));
    EXPECT_EQ(duck.windows[kWeek], (Figures{2, 55000, 27500}));
    EXPECT_EQ(table.all.windows[kWeek], (Figures{6, 2335000, 90000}));
    // 30 days, 11-26 to 12-25: the run 30 days ago and the one after now are left out.
    EXPECT_EQ(sniper.windows[kMonth], (Figures{5, 2370000, 120000}));
    EXPECT_EQ(duck.windows[kMonth], (Figures{3, 75000, 20000}));
    EXPECT_EQ(table.all.windows[kMonth], (Figures{8, 2445000, 75000}));

    // Runs per day, 11-26 first: 11-26 one, 12-18 one, 12-19 one, 12-24 two, 12-25 three.
    std::array<int, UsageStatistics::kChartDays> expected{};
    expected[0] = 1;
    expected[22] = 1;
    expected[23] = 1;
    expected[28] = 2;
    expected[29] = 3;
    EXPECT_EQ(table.all.runsPerDay, expected);
    std::array<int, UsageStatistics::kChartDays> duckDays{};
    duckDays[0] = 1;
    duckDays[28] = 1;
    duckDays[29] = 1;
    EXPECT_EQ(duck.runsPerDay, duckDays);
    EXPECT_EQ(UsageStatistics::DayText(table.nToday), "12-25");
    EXPECT_EQ(UsageStatistics::DayText(table.nToday - 29), "11-26");
}

// The same instant is a different day in another zone: at 10:00 in UTC+9 it is 01:00 UTC, and
// in UTC the 00:00:00 run (15:00 UTC the day before) is yesterday's.
TEST(UsageStatisticsTest, DaysAreTheLocalZonesDays)
{
    const std::vector<UsageRun> runs{{"A", 1798124400, 45000}, {"A", 1798153200, 60000}};
    {
        LocalZone zone("KST-9");
        EXPECT_EQ(UsageStatistics::Compute(runs, usagefixture::kNow).all.windows[kToday].nRuns, 2);
    }
    {
        LocalZone zone("UTC0");
        const auto table = UsageStatistics::Compute(runs, usagefixture::kNow);
        EXPECT_EQ(table.all.windows[kToday].nRuns, 0);
        EXPECT_EQ(table.all.windows[kWeek].nRuns, 2);
        EXPECT_EQ(UsageStatistics::DayText(table.nToday), "12-25");
    }
}

TEST(UsageStatisticsTest, NoRunsIsAnEmptyTableAndTimesReadAsHoursMinutesSeconds)
{
    const auto table = UsageStatistics::Compute({}, usagefixture::kNow);
    EXPECT_TRUE(table.rows.empty());
    EXPECT_EQ(table.all.windows[kMonth], (Figures{0, 0, 0}));

    const struct {
        std::int64_t ms;
        const char* text;
    } cases[] = {{0, "0:00:00"}, {499, "0:00:00"}, {500, "0:00:01"}, {27500, "0:00:28"},
                 {3599499, "0:59:59"}, {3600000, "1:00:00"}, {90061000, "25:01:01"}};
    for (const auto& c : cases) {
        EXPECT_EQ(UsageStatistics::DurationText(c.ms), c.text) << c.ms;
    }
}

}  // namespace
