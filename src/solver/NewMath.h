#pragma once
// The launcher's one acoustic solver, as a scene singleton: the device link applies the sensor
// profile with SetMathConfig and turns each shot's counts into a screen point with PositionXY.
// The math itself is KestrionMath::NewMath, which tools and tests use without a scene.
//
// The device link may parse shots on another thread than the one that applies a new profile, so
// the two operations take a lock; a solve is a few microseconds.

#include "engine/Singleton.h"
#include "solver/KestrionMath.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <mutex>
#include <optional>

class NewMath : public engine::Singleton<NewMath> {
public:
    // Applies a sensor profile; a null document (none) is ignored and the solver keeps its state.
    void SetMathConfig(const nlohmann::ordered_json& jObject);
    // Solves one shot and returns the impact in screen pixels, origin at the screen's top left,
    // y downward, before rounding. Before any profile it returns the previous point (zero at first).
    std::array<double, 2> PositionXY(int a, int b, int c, int d, double temp, int inch, int subType);

    // A copy of the solver's state, for diagnostics.
    KestrionMath::NewMath Snapshot() const;
    // The profile applied last, for the forward model that checks the sensors; none before one.
    std::optional<KestrionMath::SensorProfile> Profile() const;

private:
    mutable std::mutex m_lock;
    KestrionMath::NewMath m_solver;
    std::optional<KestrionMath::SensorProfile> m_profile;
};
