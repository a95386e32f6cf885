#include "solver/SensorResiduals.h"

#include <algorithm>
#include <cmath>

namespace KestrionMath {

namespace {

// A count this much beyond what the frame's corners give is still taken as heard: the speed of
// sound changes with the temperature and the 32- and 50-inch models bend it with the distance.
constexpr double kReachMargin = 1.25;
constexpr int kMaxRounds = 40;
constexpr double kStepDoneMm = 1e-6;
constexpr double kDerivativeStepMm = 1e-3;
// The three equations are met within this many counts, else the other three sensors fix no
// point (they disagree among themselves, or the search left the frame).
constexpr double kFitDone = 0.05;

double Determinant(const std::array<std::array<double, 3>, 3>& m)
{
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// Cramer's rule for the 3 x 3 step; none when the sensors' geometry gives no unique step.
std::optional<std::array<double, 3>> SolveStep(const std::array<std::array<double, 3>, 3>& m,
                                               const std::array<double, 3>& rhs)
{
    const double det = Determinant(m);
    if (!std::isfinite(det) || std::abs(det) < 1e-12) {
        return std::nullopt;
    }
    std::array<double, 3> step {};
    for (int column = 0; column < 3; ++column) {
        auto replaced = m;
        for (int row = 0; row < 3; ++row) {
            replaced[row][column] = rhs[row];
        }
        step[column] = Determinant(replaced) / det;
    }
    return step;
}

}  // namespace

double SensorResiduals::LongestCount(double temp) const
{
    const Coords frame = m_model.Profile().sensorSizeMm;
    double longest = 0;
    for (const Coords corner : {Coords {0, 0}, Coords {0, frame.y}, Coords {frame.x, frame.y}, Coords {frame.x, 0}}) {
        const std::array<double, 4> counts = m_model.ExactCounts(corner, temp, m_inch, m_subType);
        longest = std::max(longest, *std::max_element(counts.begin(), counts.end()));
    }
    return longest * kReachMargin;
}

std::optional<double> SensorResiduals::LeaveOneOut(int left, const std::array<int, 4>& counts, double temp) const
{
    std::array<int, 3> used {};
    for (int i = 0, n = 0; i < 4; ++i) {
        if (i != left) {
            used[n++] = i;
        }
    }
    const Coords frame = m_model.Profile().sensorSizeMm;
    // Three differences of distance can be met by a second point outside the frame, and the
    // search may head there from a start far from the impact: start in each quarter and in the
    // middle, and keep the first point inside the frame.
    for (const Coords start : {Coords {0.5, 0.5}, Coords {0.25, 0.25}, Coords {0.25, 0.75}, Coords {0.75, 0.75},
                               Coords {0.75, 0.25}}) {
        if (const auto residual = LeaveOneOutFrom({start.x * frame.x, start.y * frame.y}, left, used, counts, temp)) {
            return residual;
        }
    }
    return std::nullopt;
}

std::optional<double> SensorResiduals::LeaveOneOutFrom(Coords start, int left, const std::array<int, 3>& used,
                                                       const std::array<int, 4>& counts, double temp) const
{
    const Coords frame = m_model.Profile().sensorSizeMm;
    // Unknowns: the impact (x, y) in frame mm and the offset o between the model's counts (the
    // nearest sensor reading zero) and the board's.
    double x = start.x;
    double y = start.y;
    double offset = 0;
    const auto misfit = [&](double px, double py, std::array<double, 3>& out) {
        const std::array<double, 4> model = m_model.ExactCounts({px, py}, temp, m_inch, m_subType);
        for (int n = 0; n < 3; ++n) {
            out[n] = model[used[n]] + offset - counts[used[n]];
        }
    };
    std::array<double, 3> f {};
    for (int round = 0; round < kMaxRounds; ++round) {
        std::array<double, 3> fx {};
        std::array<double, 3> fy {};
        misfit(x, y, f);
        misfit(x + kDerivativeStepMm, y, fx);
        misfit(x, y + kDerivativeStepMm, fy);
        std::array<std::array<double, 3>, 3> jacobian {};
        std::array<double, 3> rhs {};
        for (int n = 0; n < 3; ++n) {
            jacobian[n] = {(fx[n] - f[n]) / kDerivativeStepMm, (fy[n] - f[n]) / kDerivativeStepMm, 1.0};
            rhs[n] = -f[n];
        }
        const std::optional<std::array<double, 3>> step = SolveStep(jacobian, rhs);
        if (!step) {
            return std::nullopt;
        }
        x += (*step)[0];
        y += (*step)[1];
        offset += (*step)[2];
        // A point far outside the frame is no impact; the search has lost its way.
        if (!std::isfinite(x) || !std::isfinite(y) || std::abs(x - frame.x / 2) > 2 * frame.x ||
            std::abs(y - frame.y / 2) > 2 * frame.y || !std::isfinite(offset)) {
            return std::nullopt;
        }
        if (std::hypot((*step)[0], (*step)[1]) < kStepDoneMm) {
            break;
        }
    }
    if (x < 0 || x > frame.x || y < 0 || y > frame.y) {
        return std::nullopt;
    }
    misfit(x, y, f);
    for (const double value : f) {
        if (std::abs(value) > kFitDone) {
            return std::nullopt;
        }
    }
    const std::array<double, 4> model = m_model.ExactCounts({x, y}, temp, m_inch, m_subType);
    return counts[left] - (model[left] + offset);
}

SensorResiduals::Shot SensorResiduals::Measure(const std::array<int, 4>& counts, double temp) const
{
    Shot shot;
    const double longest = LongestCount(temp);
    for (int i = 0; i < 4; ++i) {
        shot.reported[i] = counts[i] >= 0 && counts[i] <= longest;
    }
    for (int i = 0; i < 4; ++i) {
        bool othersReported = true;
        for (int j = 0; j < 4; ++j) {
            othersReported = othersReported && (j == i || shot.reported[j]);
        }
        if (shot.reported[i] && othersReported) {
            shot.residual[i] = LeaveOneOut(i, counts, temp);
        }
    }
    return shot;
}

}  // namespace KestrionMath
