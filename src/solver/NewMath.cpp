/*
 * Puts one lock around a shared solver, so a solve never runs against a half-applied profile and a
 * snapshot never catches a shot midway.
 */
#include "solver/NewMath.h"

#include <nlohmann/json.hpp>

void NewMath::SetMathConfig(const nlohmann::ordered_json& jObject)
{
    if (jObject.is_null()) {
        return;
    }
    std::lock_guard lock(m_lock);
    if (m_solver.SetSetting(jObject)) {
        // Reached only after the solver accepts the document, so a refused one leaves the earlier
        // m_profile in step with it.
        m_profile = KestrionMath::SensorProfile::Parse(jObject);
    }
}

std::array<double, 2> NewMath::PositionXY(int a, int b, int c, int d, double temp, int inch, int subType)
{
    std::lock_guard lock(m_lock);
    m_solver.NewFiguresStart(a, b, c, d, temp, inch, subType);
    const KestrionMath::Coords point = m_solver.ScreenPoint();
    return {point.x, point.y};
}

KestrionMath::NewMath NewMath::Snapshot() const
{
    std::lock_guard lock(m_lock);
    return m_solver;
}

std::optional<KestrionMath::SensorProfile> NewMath::Profile() const
{
    std::lock_guard lock(m_lock);
    return m_profile;
}
