#pragma once
// The inverse of the solver's geometry: the four counts that the sensor board would report for an
// impact at a given point, under the same model the solver assumes (distance(i) = r(i) + e with
// r(i) = speed(i) x sp x count(i), the nearest sensor reading zero). It includes the model's
// per-screen extras: the 32-inch back-calculated speeds and output offset, the 50-inch speeds
// chosen by the zero count, and the 24-inch type A vertical correction. The device simulator
// turns clicks into shots with it, and the tests check the solver's round trip against it.

#include "solver/Coords.h"
#include "solver/SensorProfile.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <optional>
#include <string>

namespace KestrionMath {

class SensorForwardModel {
public:
    explicit SensorForwardModel(const SensorProfile& profile) : m_profile(profile) {}
    static std::optional<SensorForwardModel> FromJson(const nlohmann::ordered_json& profile,
                                                      std::string* error = nullptr);

    const SensorProfile& Profile() const { return m_profile; }

    // Counts (a, b, c, d), in the board's channel order, for an impact at a frame point (mm).
    // inch and subType are the solver's screen model and type A flag.
    std::array<int, 4> CountsForImpact(Coords impactMm, double temp, int inch, int subType) const;
    // The same before rounding to whole counts.
    std::array<double, 4> ExactCounts(Coords impactMm, double temp, int inch, int subType) const;

    // The frame point (mm) at which the solver places a screen pixel (origin top left, y down).
    Coords ImpactForScreenPoint(Coords pixel, double temp, int inch) const;
    // The screen pixel that the solver gives for an impact at a frame point (mm).
    Coords ScreenPointForImpact(Coords impactMm, double temp, int inch) const;
    std::array<int, 4> CountsForScreenPoint(Coords pixel, double temp, int inch, int subType) const;

private:
    std::array<double, 4> CountsWithSpeeds(Coords impactMm, const std::array<double, 4>& speeds) const;

    SensorProfile m_profile;
};

}  // namespace KestrionMath
