#pragma once
// A point or a size in the plane, in millimetres or pixels as the solver's field says; a plain
// value copied by value.

namespace KestrionMath {

struct Coords {
    double x = 0;
    double y = 0;
};

}  // namespace KestrionMath
