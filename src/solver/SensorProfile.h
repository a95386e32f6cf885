#pragma once
// The geometry of one screen type's sensor frame, as a sensor profile document gives it: the
// visible screen in mm and pixels, the sensor frame in mm, where the screen sits in the frame, and
// the scale from (speed of sound x count) to mm. The solver and the forward model both read it.
//
// Count unit of the packaged profiles: the sensor board counts in microseconds, so a count times
// a speed in m/s is 1e-3 mm and "sp" is 0.001 (see resources/Config/README.md).

#include "solver/Coords.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <optional>
#include <string>

namespace KestrionMath {

struct SensorProfile {
    double v = 0;            // "v", kept without use
    double sp = 0;           // "sp": mm per (m/s x count)
    int type = 0;            // "type", kept without use
    Coords monitorSizeMm;    // "m_mm": visible screen, mm
    Coords sensorSizeMm;     // "s_mm": sensor frame W x H, mm
    Coords monitorOffsetMm;  // "o_mm": the screen's top left pixel in the frame, mm
    Coords monitorSizePixel; // "m_p"
    Coords monitorCenterPos; // "m_ctp", kept without use
    std::array<double, 4> sensorOffsets {};  // "s_ofs", kept without use

    // Reads every key in the profile's order. Numbers may be JSON numbers or numeric texts with a
    // decimal point. Returns nullopt, with error naming the key, when a key is missing, a value
    // does not parse, or a size is not positive (the pixel scale divides by the sizes).
    static std::optional<SensorProfile> Parse(const nlohmann::ordered_json& profile, std::string* error = nullptr);
};

}  // namespace KestrionMath
