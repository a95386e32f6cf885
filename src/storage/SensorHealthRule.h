#pragma once
// The state of each sensor from its stored days: OK, DEGRADING when its last 3 days are clearly
// worse than its own first 14 days (the 95th percentile of its residual grown by a factor and a
// margin, or its missing rate up by a margin), FAULTY when it misses most shots or the board
// flags it faulty. Each sensor is compared with itself, so a frame that is simply less precise
// than another does not count as failing.
//
// The state is worked out as of every stored day, so the date it last changed is known too.

#include "storage/SensorHealthDay.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class SensorHealthRule {
public:
    static constexpr int kBaselineDays = 14;
    static constexpr int kRecentDays = 3;

    enum class State { Ok, Degrading, Faulty };
    static const char* StateText(State state);  // "OK", "DEGRADING", "FAULTY"

    // Defaults chosen from the solver's accuracy; [health] in the deployment settings.
    struct Thresholds {
        double fResidualFactor = 2.0;       // recent p95 above baseline p95 times this ...
        double fResidualMarginCounts = 15;  // ... and above it by at least this many counts
        double fMissingMargin = 0.05;       // recent missing rate above baseline by this
        double fFaultyMissingRate = 0.5;    // recent missing rate from which the sensor is FAULTY
        int nMinShots = 20;                 // fewer shots in either window tell nothing
    };

    struct SensorState {
        State state = State::Ok;
        std::int64_t nSince = 0;  // the local day the state began (the first stored day for OK)
        bool bKnown = false;      // false while there are no days at all
    };

    // days sorted oldest first; today is a local day number.
    static std::array<SensorState, 4> Evaluate(const std::vector<SensorHealthDay>& days, std::int64_t today,
                                               const Thresholds& thresholds);
    // One sensor's state as of one day.
    static State StateOn(const std::vector<SensorHealthDay>& days, std::size_t sensor, std::int64_t day,
                         const Thresholds& thresholds);
    // The figures of one sensor over the days first..last, both included.
    static SensorHealthFigures Pooled(const std::vector<SensorHealthDay>& days, std::size_t sensor,
                                      std::int64_t first, std::int64_t last);
};
