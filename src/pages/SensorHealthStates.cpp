/*
 * Turns the stored health days into one snapshot for display. Load fixes the local day, reads the
 * document and evaluates its days against the thresholds kept in a static, so other limits count
 * only if SetThresholds ran before Load. Worst condenses four sensor states into one, and DateText
 * prints day numbers.
 */
#include "pages/SensorHealthStates.h"

#include "storage/SensorHealthLog.h"
#include "storage/UsageStatistics.h"

#include <fmt/format.h>

#include <chrono>
#include <ctime>

void SensorHealthStates::SetThresholds(const SensorHealthRule::Thresholds& thresholds)
{
    s_thresholds = thresholds;
}

const SensorHealthRule::Thresholds& SensorHealthStates::Thresholds()
{
    return s_thresholds;
}

std::int64_t SensorHealthStates::NowSeconds()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

SensorHealthStates::Snapshot SensorHealthStates::Load(std::int64_t nowSeconds)
{
    Snapshot snapshot;
    snapshot.nToday = UsageStatistics::LocalDay(nowSeconds);
    SensorHealthLog::Loaded loaded = SensorHealthLog::Read(SensorHealthLog::DocumentPath());
    // Both cases return with days empty and states at their defaults, so error is what tells a
    // caller that nothing was evaluated.
    if (loaded.status == SensorHealthLog::Loaded::Status::Damaged ||
        loaded.status == SensorHealthLog::Loaded::Status::Unreadable) {
        snapshot.error = loaded.reason;
        return snapshot;
    }
    snapshot.days = std::move(loaded.days);
    snapshot.states = SensorHealthRule::Evaluate(snapshot.days, snapshot.nToday, s_thresholds);
    return snapshot;
}

SensorHealthRule::State SensorHealthStates::Worst(const std::array<SensorHealthRule::SensorState, 4>& states)
{
    SensorHealthRule::State worst = SensorHealthRule::State::Ok;
    for (const SensorHealthRule::SensorState& sensor : states) {
        if (sensor.state == SensorHealthRule::State::Faulty) {
            return sensor.state;
        }
        // Only remembered, since a later sensor may still be Faulty: Ok, Degrading, Faulty gives
        // Faulty.
        if (sensor.state == SensorHealthRule::State::Degrading) {
            worst = sensor.state;
        }
    }
    return worst;
}

std::string SensorHealthStates::DateText(std::int64_t day)
{
    // Day 0 is 1970-01-01, so day 59 gives 1970-03-01.
    const std::chrono::year_month_day date{std::chrono::sys_days(std::chrono::days(day))};
    return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                       static_cast<unsigned>(date.day()));
}
