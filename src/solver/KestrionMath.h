#pragma once
// The acoustic position solver of the math library KestrionMath (class KestrionMath::NewMath):
// four sensor counts and the air temperature in, the point of impact in frame millimetres and
// screen pixels out. It searches the common unknown distance e step by step until the circles
// around neighbouring sensors nearly meet, then takes the point from their intersections. One
// object is configured once per profile and reused for every shot; the per-slot speeds and the
// last points carry over between shots, and a solve allocates nothing.

#include "solver/Coords.h"
#include "solver/SensorPoint.h"
#include "solver/SensorProfile.h"

#include <nlohmann/json_fwd.hpp>

#include <array>

namespace KestrionMath {

class NewMath {
public:
    static constexpr int kMaxSearchSteps = 50;
    static constexpr double kDefaultSpeed = 346.0;  // m/s, every slot, when a profile is applied
    static constexpr double kSpreadDone = 0.5;      // mm: neighbouring nodal points this close end the search

    // Screen models (`inch` of NewFiguresStart).
    static constexpr int kModel32 = 0;
    static constexpr int kModel50 = 1;

    // Applies a profile (a JSON object). A profile that lacks a key or has a value that does not
    // parse is refused as a whole (logged, returns false) and the solver keeps its configuration.
    bool SetSetting(const nlohmann::ordered_json& jsonData);
    void SetSetting(const SensorProfile& profile);

    // Solves one shot. a..d are the board's counts in its channel order; inch is the screen model
    // (0 the 32-inch model, 1 the 50-inch model, any other the base model); subType 1 adds the
    // 24-inch type A correction to the base model. Does nothing before a profile is applied.
    void NewFiguresStart(int a, int b, int c, int d, double temp, int inch, int subType);
    // The base solve alone, with the speeds the solver holds now.
    void FiguresStart(int a, int b, int c, int d);

    // The impact in screen pixels, origin top left, y downward (convert_point - convert_offset).
    Coords ScreenPoint() const { return {convert_point.x - convert_offset.x, convert_point.y - convert_offset.y}; }

    bool IsConfigured() const { return _setcheck; }
    const Coords& ImpactMm() const { return _temp_hit_3; }
    const Coords& IntersectionMm() const { return _temp_hit; }
    const Coords& ConvertPoint() const { return convert_point; }
    const Coords& ConvertOffset() const { return convert_offset; }
    const Coords& PixelToMm() const { return _const_pixel2mm; }
    const Coords& MmToPixel() const { return _const_mm2pixel; }
    const Coords& SensorSizeMm() const { return _sensor_size_mm; }
    const Coords& MonitorOffsetMm() const { return _monitor_offset_mm; }
    const std::array<SensorPoint, 4>& Sensors() const { return _sensor; }
    const std::array<double, 4>& Speeds() const { return _dBcvs; }
    const std::array<Coords, 4>& StartNodal() const { return _target_nodal; }
    const std::array<Coords, 4>& Nodal() const { return nodal_point_revision; }
    const std::array<double, 4>& PointDistance() const { return point_distance; }
    const std::array<double, 4>& BackCalculationDistance() const { return backCalculationDistance; }
    double StartOffset() const { return radius_offset; }
    double FinalOffset() const { return radius_final; }
    int SearchSteps() const { return nSearchSteps; }

    // Intersection of segment a-b with segment c-d, or (-1, -1) when they do not cross.
    static Coords IntersectPoint2D(Coords a, Coords b, Coords c, Coords d);
    // The crossing point of the nodal quadrilateral: its diagonals, else the fallback pairs of
    // sides. When no pair crosses at all, the centre of the points' bounding box.
    static Coords QuadIntersection(const std::array<Coords, 4>& p);
    // Centre of the bounding box of the four points.
    static Coords BoundingCentre(const std::array<Coords, 4>& p);

    // The model formulas, shared with the forward model.
    // 32-inch back calculation: speed of sound (m/s) over a distance in mm.
    static double BackCalculationSpeed(double distanceMm);
    // 32-inch output offset (ex, ey) in mm for a temperature and an impact in mm.
    static Coords Inch32Offset(double temp, Coords hit);
    // 50-inch speeds by slot when count zeroIndex (0 = a ... 3 = d) is zero.
    static std::array<double, 4> Inch50Speeds(int zeroIndex, double temp);
    // 24-inch type A: the factor k of y' = y + k (y - H/2).
    static double TypeAFactor(double temp);
    // The board's counts (a, b, c, d) in slot order: slot 0..3 take b, a, d, c.
    static constexpr std::array<int, 4> kSlotOfCount {1, 0, 3, 2};

private:
    void DataInit(double w, double h);
    void SensorDataSet(int a, int b, int c, int d);
    void RadiusRevision();
    void InternalNodal4Point(double e, std::array<Coords, 4>& out) const;
    Coords NodalPoint(int pairIndex, double e) const;
    static void InternalPointsDistance(const std::array<Coords, 4>& p, std::array<double, 4>& out);
    void EstimatePoint();
    void Inch32Data(int a, int b, int c, int d);
    void Inch50Data(int a, int b, int c, int d);
    void TypeACorrection();

    Coords _monitor_size_mm;
    Coords _monitor_size_pixel;
    Coords _monitor_offset_mm;
    Coords _const_pixel2mm;
    Coords _const_mm2pixel;
    Coords _sensor_size_mm;
    Coords _target;
    std::array<SensorPoint, 4> _sensor {};
    Coords _cAPoint;
    Coords _cBPoint;
    Coords _cCPoint;
    Coords _cDPoint;
    double _sp = 0;
    std::array<double, 4> _dBcvs {kDefaultSpeed, kDefaultSpeed, kDefaultSpeed, kDefaultSpeed};
    double radius_offset = 0;
    double radius_offset_min = 0;
    double radius_final = 0;  // e where the search stopped
    int nSearchSteps = 0;     // steps the last search took
    std::array<Coords, 4> _target_nodal {};
    std::array<Coords, 4> nodal_point_revision {};
    std::array<double, 4> point_distance {};
    Coords _temp_hit;
    Coords _temp_hit_3;
    std::array<double, 4> backCalculationDistance {};
    Coords convert_point;
    Coords convert_offset;
    double temp = 0;
    bool _setcheck = false;

    // Read from the profile and kept without further use.
    double _v = 0;
    int type = 0;
    Coords _monitor_conter_pos;
    double _s1_v = 0;
    double _s2_v = 0;
    double _s3_v = 0;
    double _s4_v = 0;
};

}  // namespace KestrionMath
