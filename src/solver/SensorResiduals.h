#pragma once
// How well each sensor of a shot agrees with the others, under the solver's own model: for each
// sensor, the point and common offset that the other three sensors' counts fix exactly (the
// forward model gives three counts for a point and an offset, three unknowns), and the difference
// between the sensor's measured count and the one that point predicts. A sensor whose sound
// arrives late by a constant delay shows that delay as its residual; with all four agreeing every
// residual stays within the board's rounding.
//
// Four counts hold one check beyond the point and the offset, so a single shot cannot say which
// sensor is off: a late sensor also spoils the point that each of the others is checked against,
// and their residuals grow with it. A missing sensor, by contrast, is always its own.
//
// A sensor that did not hear the shot reports a count that no point of the frame can give
// (negative, or beyond the longest difference the frame allows); it counts as missing, and the
// sensors whose three companions are not all present get no residual for that shot.

#include "solver/SensorForwardModel.h"

#include <array>
#include <optional>

namespace KestrionMath {

class SensorResiduals {
public:
    struct Shot {
        std::array<bool, 4> reported {};
        std::array<std::optional<double>, 4> residual {};  // board counts (microseconds)
    };

    // inch and subType are the solver's screen model and type A flag.
    SensorResiduals(const SensorForwardModel& model, int inch, int subType)
        : m_model(model), m_inch(inch), m_subType(subType)
    {
    }

    // counts are the solver's inputs (a, b, c, d), in the board's channel order.
    Shot Measure(const std::array<int, 4>& counts, double temp) const;

private:
    double LongestCount(double temp) const;
    std::optional<double> LeaveOneOut(int left, const std::array<int, 4>& counts, double temp) const;
    std::optional<double> LeaveOneOutFrom(Coords start, int left, const std::array<int, 3>& used,
                                          const std::array<int, 4>& counts, double temp) const;

    SensorForwardModel m_model;
    int m_inch;
    int m_subType;
};

}  // namespace KestrionMath
