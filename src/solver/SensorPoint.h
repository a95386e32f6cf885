#pragma once
// One acoustic sensor of the frame: where it sits (mm, frame coordinates), the shot's count
// converted to millimetres, and the millimetres per count that conversion used.

namespace KestrionMath {

struct SensorPoint {
    double x = 0;
    double y = 0;
    double r = 0;
    double tick = 0;
};

}  // namespace KestrionMath
