#pragma once
// The sensors' health as the pages show it: the stored days of the health document and each
// sensor's state under the deployment's [health] thresholds. Both the HEALTH view and the command
// post's mark read it at a moment of their own choosing (on opening, once a day), never per frame.

#include "storage/SensorHealthDay.h"
#include "storage/SensorHealthRule.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class SensorHealthStates {
public:
    struct Snapshot {
        std::int64_t nToday = 0;
        std::vector<SensorHealthDay> days;  // oldest first
        std::array<SensorHealthRule::SensorState, 4> states{};
        std::string error;  // set when the document exists but cannot be read
    };

    static void SetThresholds(const SensorHealthRule::Thresholds& thresholds);
    static const SensorHealthRule::Thresholds& Thresholds();

    // Reads the health document and works the states out as of the local day of nowSeconds.
    static Snapshot Load(std::int64_t nowSeconds);
    static std::int64_t NowSeconds();

    // The worst of the four states: the one the command post marks.
    static SensorHealthRule::State Worst(const std::array<SensorHealthRule::SensorState, 4>& states);
    // A local day number as "YYYY-MM-DD".
    static std::string DateText(std::int64_t day);

private:
    inline static SensorHealthRule::Thresholds s_thresholds{};
};
