#include "solver/SensorForwardModel.h"

#include "solver/KestrionMath.h"

#include <algorithm>
#include <cmath>

namespace KestrionMath {

std::optional<SensorForwardModel> SensorForwardModel::FromJson(const nlohmann::ordered_json& profile,
                                                               std::string* error)
{
    auto parsed = SensorProfile::Parse(profile, error);
    if (!parsed) {
        return std::nullopt;
    }
    return SensorForwardModel(*parsed);
}

std::array<double, 4> SensorForwardModel::CountsWithSpeeds(Coords impactMm,
                                                           const std::array<double, 4>& speeds) const
{
    const double w = m_profile.sensorSizeMm.x;
    const double h = m_profile.sensorSizeMm.y;
    const std::array<Coords, 4> slots {{{0, 0}, {0, h}, {w, h}, {w, 0}}};
    std::array<double, 4> distance {};
    for (int slot = 0; slot < 4; ++slot) {
        distance[slot] = std::hypot(impactMm.x - slots[slot].x, impactMm.y - slots[slot].y);
    }
    const double nearest = *std::min_element(distance.begin(), distance.end());
    std::array<double, 4> counts {};
    for (int slot = 0; slot < 4; ++slot) {
        counts[NewMath::kSlotOfCount[slot]] = (distance[slot] - nearest) / (speeds[slot] * m_profile.sp);
    }
    return counts;
}

std::array<double, 4> SensorForwardModel::ExactCounts(Coords impactMm, double temp, int inch, int subType) const
{
    const double w = m_profile.sensorSizeMm.x;
    const double h = m_profile.sensorSizeMm.y;
    if (inch == NewMath::kModel32) {
        // The solver's second pass uses speeds back-calculated from each corner's distance.
        const std::array<Coords, 4> slots {{{0, 0}, {0, h}, {w, h}, {w, 0}}};
        std::array<double, 4> speeds {};
        for (int slot = 0; slot < 4; ++slot) {
            speeds[slot] =
                NewMath::BackCalculationSpeed(std::hypot(impactMm.x - slots[slot].x, impactMm.y - slots[slot].y));
        }
        return CountsWithSpeeds(impactMm, speeds);
    }
    std::array<double, 4> speeds;
    speeds.fill(NewMath::kDefaultSpeed);
    if (inch == NewMath::kModel50) {
        // The speeds follow the first count that reads zero, which is the nearest sensor's; the
        // row chosen can change which counts round to zero, so settle it in a few rounds.
        int row = -1;
        std::array<double, 4> counts = CountsWithSpeeds(impactMm, speeds);
        for (int round = 0; round < 4; ++round) {
            int zero = -1;
            for (int i = 0; i < 4; ++i) {
                if (std::nearbyint(counts[i]) == 0) {
                    zero = i;
                    break;
                }
            }
            if (zero == row) {
                break;
            }
            row = zero;
            speeds = NewMath::Inch50Speeds(row, temp);
            counts = CountsWithSpeeds(impactMm, speeds);
        }
        return counts;
    }
    if (subType == 1) {
        // The solver moves y away from the frame's middle by the factor k afterwards, so the counts
        // belong to the point before that correction.
        const double k = NewMath::TypeAFactor(temp);
        impactMm.y = h / 2 + (impactMm.y - h / 2) / (1 + k);
    }
    return CountsWithSpeeds(impactMm, speeds);
}

std::array<int, 4> SensorForwardModel::CountsForImpact(Coords impactMm, double temp, int inch, int subType) const
{
    const std::array<double, 4> exact = ExactCounts(impactMm, temp, inch, subType);
    std::array<int, 4> counts {};
    for (int i = 0; i < 4; ++i) {
        counts[i] = static_cast<int>(std::lround(exact[i]));
    }
    return counts;
}

Coords SensorForwardModel::ScreenPointForImpact(Coords impactMm, double temp, int inch) const
{
    const Coords offset =
        inch == NewMath::kModel32 ? NewMath::Inch32Offset(temp, impactMm) : m_profile.monitorOffsetMm;
    return {(impactMm.x - offset.x) * m_profile.monitorSizePixel.x / m_profile.monitorSizeMm.x,
            (impactMm.y - offset.y) * m_profile.monitorSizePixel.y / m_profile.monitorSizeMm.y};
}

Coords SensorForwardModel::ImpactForScreenPoint(Coords pixel, double temp, int inch) const
{
    const Coords mm {pixel.x * m_profile.monitorSizeMm.x / m_profile.monitorSizePixel.x,
                     pixel.y * m_profile.monitorSizeMm.y / m_profile.monitorSizePixel.y};
    if (inch != NewMath::kModel32) {
        return {mm.x + m_profile.monitorOffsetMm.x, mm.y + m_profile.monitorOffsetMm.y};
    }
    // The 32-inch offset depends on the impact itself; it changes slowly with the impact (and by
    // steps at its limits), so a few fixed-point rounds settle it.
    Coords impact {mm.x + 7.5, mm.y + 17};
    for (int round = 0; round < 8; ++round) {
        const Coords offset = NewMath::Inch32Offset(temp, impact);
        impact = {mm.x + offset.x, mm.y + offset.y};
    }
    return impact;
}

std::array<int, 4> SensorForwardModel::CountsForScreenPoint(Coords pixel, double temp, int inch, int subType) const
{
    return CountsForImpact(ImpactForScreenPoint(pixel, temp, inch), temp, inch, subType);
}

}  // namespace KestrionMath
