// The health rule on a made-up 20-day history, as of a fixed day: a sensor whose last 3 days'
// residuals spread clearly wider than in its first 14 days, or that misses more shots, is
// DEGRADING from the day the recent window turned; a small worsening is not; a sensor the board
// flags today, or that misses most shots, is FAULTY.

#include "storage/SensorHealthRule.h"

#include <gtest/gtest.h>

namespace {

constexpr std::int64_t kFirstDay = 20800;  // 2026-12-10
constexpr int kShots = 100;

// One sensor's day: 100 shots, `missing` of them unheard, the heard ones' residuals spread
// evenly over +-spread counts (so 95 % of them lie within 0.95 x spread).
SensorHealthFigures Figures(int missing, double spread)
{
    SensorHealthFigures figures;
    figures.nShots = kShots;
    figures.nMissing = missing;
    const int heard = kShots - missing;
    for (int i = 0; i < heard; ++i) {
        const double size = spread * (i + 0.5) / heard;
        figures.AddResidual(i % 2 == 0 ? size : -size);
    }
    return figures;
}

// Days 1..20. Sensor 1 stays as it was; sensor 2's spread goes from 4 to 6 counts on day 18 (half
// as much again: not clearly worse); sensor 3's from 4 to 40 counts on day 18; sensor 4 misses 1
// shot a day, then 12 from day 19.
std::vector<SensorHealthDay> History()
{
    std::vector<SensorHealthDay> days;
    for (int n = 1; n <= 20; ++n) {
        SensorHealthDay day;
        day.nDay = kFirstDay + n - 1;
        day.sensors[0] = Figures(1, 4);
        day.sensors[1] = Figures(1, n >= 18 ? 6 : 4);
        day.sensors[2] = Figures(1, n >= 18 ? 40 : 4);
        day.sensors[3] = Figures(n >= 19 ? 12 : 1, 4);
        days.push_back(day);
    }
    return days;
}

using State = SensorHealthRule::State;

TEST(SensorHealthRule, ClearlyWorseRecentDaysAreDegradingFromTheDayTheyTurned)
{
    const std::vector<SensorHealthDay> days = History();
    const std::int64_t today = kFirstDay + 19;
    const auto states = SensorHealthRule::Evaluate(days, today, SensorHealthRule::Thresholds{});
    struct Expected {
        State state;
        std::int64_t since;
    };
    const Expected expected[] = {
        {State::Ok, kFirstDay},
        {State::Ok, kFirstDay},
        // p95 goes from about 4 to 40 counts on day 18, at once for the pooled 3 days (a third
        // of their residuals is wide).
        {State::Degrading, kFirstDay + 17},
        // Missing 1 % then 12 %: day 19's window misses 1 + 1 + 12 of 300 (4.7 %, within 5
        // points of the first days' 1 %), day 20's 1 + 12 + 12 (8.3 %).
        {State::Degrading, kFirstDay + 19},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(states[i].state, expected[i].state) << "sensor " << i + 1;
        EXPECT_EQ(states[i].nSince, expected[i].since) << "sensor " << i + 1;
        EXPECT_TRUE(states[i].bKnown);
    }
    // As of day 17 nothing had happened yet.
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(SensorHealthRule::StateOn(days, i, kFirstDay + 16, {}), State::Ok) << "sensor " << i + 1;
    }
}

TEST(SensorHealthRule, FaultyWhenTheBoardFlagsItTodayOrItMissesMostShots)
{
    std::vector<SensorHealthDay> days = History();
    const std::int64_t today = kFirstDay + 19;
    days.back().sensors[0].nErrors = 1;
    for (int n = 17; n < 20; ++n) {
        days[n].sensors[1] = Figures(60, 4);
    }
    const auto states = SensorHealthRule::Evaluate(days, today, {});
    EXPECT_EQ(states[0].state, State::Faulty);
    EXPECT_EQ(states[0].nSince, today);
    // 60 % missed from day 18: the window is DEGRADING at 21 % and 40 %, FAULTY at 60 % today.
    EXPECT_EQ(SensorHealthRule::StateOn(days, 1, kFirstDay + 17, {}), State::Degrading);
    EXPECT_EQ(states[1].state, State::Faulty);
    EXPECT_EQ(states[1].nSince, today);

    // The next day, with no flag and no shots, sensor 1 is OK again; sensor 2's window still
    // holds two bad days.
    const auto tomorrow = SensorHealthRule::Evaluate(days, today + 1, {});
    EXPECT_EQ(tomorrow[0].state, State::Ok);
    EXPECT_EQ(tomorrow[0].nSince, today + 1);
    EXPECT_EQ(tomorrow[1].state, State::Faulty);
}

TEST(SensorHealthRule, TooFewDaysOrShotsTellNothing)
{
    std::vector<SensorHealthDay> days = History();
    // Only 16 days: the first 14 and the last 3 would overlap.
    days.resize(16);
    days[15].sensors[2] = Figures(1, 40);
    EXPECT_EQ(SensorHealthRule::Evaluate(days, kFirstDay + 15, {})[2].state, State::Ok);
    EXPECT_EQ(SensorHealthRule::Evaluate({}, kFirstDay, {})[0].bKnown, false);

    // Twenty days, but the recent ones hold fewer shots than the rule needs.
    days = History();
    for (int n = 17; n < 20; ++n) {
        days[n].sensors[2] = SensorHealthFigures{};
        days[n].sensors[2].nShots = 5;
        days[n].sensors[2].nMissing = 0;
        for (int i = 0; i < 5; ++i) {
            days[n].sensors[2].AddResidual(40);
        }
    }
    EXPECT_EQ(SensorHealthRule::Evaluate(days, kFirstDay + 19, {})[2].state, State::Ok) << "15 shots of 20 needed";
}

}  // namespace
