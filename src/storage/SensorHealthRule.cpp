#include "storage/SensorHealthRule.h"

#include <algorithm>

namespace {

constexpr std::int64_t kLongestWalk = 366;

}  // namespace

const char* SensorHealthRule::StateText(State state)
{
    switch (state) {
    case State::Ok: return "OK";
    case State::Degrading: return "DEGRADING";
    case State::Faulty: return "FAULTY";
    }
    return "OK";
}

SensorHealthFigures SensorHealthRule::Pooled(const std::vector<SensorHealthDay>& days, std::size_t sensor,
                                             std::int64_t first, std::int64_t last)
{
    SensorHealthFigures pooled;
    for (const SensorHealthDay& day : days) {
        if (day.nDay >= first && day.nDay <= last) {
            pooled.Merge(day.sensors[sensor]);
        }
    }
    return pooled;
}

SensorHealthRule::State SensorHealthRule::StateOn(const std::vector<SensorHealthDay>& days, std::size_t sensor,
                                                  std::int64_t day, const Thresholds& limits)
{
    const std::int64_t recentFirst = day - (kRecentDays - 1);
    const SensorHealthFigures recent = Pooled(days, sensor, recentFirst, day);
    for (const SensorHealthDay& stored : days) {
        if (stored.nDay == day && stored.sensors[sensor].nErrors > 0) {
            return State::Faulty;
        }
    }
    if (recent.nShots >= limits.nMinShots && *recent.MissingRate() >= limits.fFaultyMissingRate) {
        return State::Faulty;
    }
    // The sensor's own first days: from its first day with shots, 14 days, all before the recent window.
    std::int64_t firstDay = -1;
    for (const SensorHealthDay& stored : days) {
        if (stored.sensors[sensor].nShots > 0) {
            firstDay = stored.nDay;
            break;
        }
    }
    if (firstDay < 0 || firstDay + kBaselineDays - 1 >= recentFirst) {
        return State::Ok;
    }
    const SensorHealthFigures baseline = Pooled(days, sensor, firstDay, firstDay + kBaselineDays - 1);
    if (baseline.nShots < limits.nMinShots || recent.nShots < limits.nMinShots) {
        return State::Ok;
    }
    if (*recent.MissingRate() > *baseline.MissingRate() + limits.fMissingMargin) {
        return State::Degrading;
    }
    const auto recentP95 = recent.P95Residual();
    const auto baselineP95 = baseline.P95Residual();
    if (recentP95 && baselineP95 && recent.nResiduals >= limits.nMinShots && baseline.nResiduals >= limits.nMinShots &&
        *recentP95 > *baselineP95 * limits.fResidualFactor &&
        *recentP95 > *baselineP95 + limits.fResidualMarginCounts) {
        return State::Degrading;
    }
    return State::Ok;
}

std::array<SensorHealthRule::SensorState, 4> SensorHealthRule::Evaluate(const std::vector<SensorHealthDay>& days,
                                                                       std::int64_t today, const Thresholds& limits)
{
    std::array<SensorState, 4> states {};
    if (days.empty()) {
        return states;
    }
    for (std::size_t sensor = 0; sensor < states.size(); ++sensor) {
        SensorState& current = states[sensor];
        current = {State::Ok, days.front().nDay, true};
        // The state can only change on a day with figures or on the days after one, as the
        // recent window moves on; walking every day from the first covers both. A clock set far
        // ahead would make that walk long, and the stored days span at most a few months.
        for (std::int64_t day = std::max(days.front().nDay, today - kLongestWalk); day <= today; ++day) {
            const State state = StateOn(days, sensor, day, limits);
            if (state != current.state) {
                current.state = state;
                current.nSince = day;
            }
        }
    }
    return states;
}
