/*
 * Turns four sensor counts into an impact point on the screen. Counts become circle radii around
 * the frame's corners, the radii are enlarged together until two neighbouring crossings lie close
 * to each other, and the quadrilateral of the four crossings gives the point. SetSetting must come
 * first, since the start methods return without doing anything until then. NewFiguresStart picks
 * the speeds or correction for the model around FiguresStart, and the results stay in members:
 * millimetres in _temp_hit_3, pixels in convert_point.
 */
#include "solver/KestrionMath.h"

#include "engine/Log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace KestrionMath {
namespace {

// The sensor pairs of the four frame edges, in nodal point order: left, bottom, right, top.
constexpr std::array<std::array<int, 2>, 4> kPairs {{{0, 1}, {1, 2}, {2, 3}, {3, 0}}};

double Distance(Coords a, Coords b)
{
    return std::hypot(b.x - a.x, b.y - a.y);
}

bool IsNoIntersection(Coords p)
{
    return p.x == -1.0 && p.y == -1.0;
}

}  // namespace

bool NewMath::SetSetting(const nlohmann::ordered_json& jsonData)
{
    std::string error;
    const auto profile = SensorProfile::Parse(jsonData, &error);
    if (!profile) {
        engine::Log::Error("Sensor profile not applied: {}", error);
        return false;
    }
    SetSetting(*profile);
    return true;
}

void NewMath::SetSetting(const SensorProfile& profile)
{
    _setcheck = true;
    // Drops speeds left by earlier shots, which the two model-specific routes write here.
    _dBcvs.fill(kDefaultSpeed);

    _v = profile.v;
    _sp = profile.sp;
    type = profile.type;
    _monitor_size_mm = profile.monitorSizeMm;
    _sensor_size_mm = profile.sensorSizeMm;
    _monitor_offset_mm = profile.monitorOffsetMm;
    _monitor_size_pixel = profile.monitorSizePixel;
    _monitor_conter_pos = profile.monitorCenterPos;
    _s1_v = profile.sensorOffsets[0];
    _s2_v = profile.sensorOffsets[1];
    _s3_v = profile.sensorOffsets[2];
    _s4_v = profile.sensorOffsets[3];

    _const_mm2pixel = {_monitor_size_pixel.x / _monitor_size_mm.x, _monitor_size_pixel.y / _monitor_size_mm.y};
    _const_pixel2mm = {_monitor_size_mm.x / _monitor_size_pixel.x, _monitor_size_mm.y / _monitor_size_pixel.y};
    convert_offset = {_monitor_offset_mm.x / _const_pixel2mm.x, _monitor_offset_mm.y / _const_pixel2mm.y};

    DataInit(_sensor_size_mm.x, _sensor_size_mm.y);
}

void NewMath::DataInit(double w, double h)
{
    _target = {w, h};
    // Neighbouring slots are neighbouring corners, which kPairs relies on, and the corner points
    // below follow the same order for Inch32Data. The bottom edge lies at y = h, so y grows
    // downwards.
    _sensor[0] = {0, 0, 0, 0};
    _sensor[1] = {0, h, 0, 0};
    _sensor[2] = {w, h, 0, 0};
    _sensor[3] = {w, 0, 0, 0};
    _cAPoint = {0, 0};
    _cBPoint = {0, h};
    _cCPoint = {w, h};
    _cDPoint = {w, 0};
    radius_offset_min = 0;
}

void NewMath::NewFiguresStart(int a, int b, int c, int d, double temperature, int inch, int subType)
{
    if (!_setcheck) {
        return;
    }
    // Stored before the branch because the model routes and TypeACorrection read it.
    temp = temperature;
    if (inch == kModel50) {
        Inch50Data(a, b, c, d);
    } else if (inch == kModel32) {
        Inch32Data(a, b, c, d);
    } else {
        FiguresStart(a, b, c, d);
        if (subType == 1) {
            TypeACorrection();
        }
    }
}

void NewMath::FiguresStart(int a, int b, int c, int d)
{
    if (!_setcheck) {
        return;
    }
    SensorDataSet(a, b, c, d);
    RadiusRevision();

    double e = radius_offset;
    InternalNodal4Point(e, _target_nodal);
    InternalPointsDistance(_target_nodal, point_distance);
    nodal_point_revision = _target_nodal;
    nSearchSteps = 0;
    while (nSearchSteps < kMaxSearchSteps) {
        // The shortest side decides, not the longest. The step shrinks with it: 8 gives 1.6, 4
        // gives 1.5, 2.5 gives 1.0, 1.5 gives 0.5, and smaller values 0.1. The step limit ends a
        // search that never gets close enough.
        const double f = *std::min_element(point_distance.begin(), point_distance.end());
        if (f <= kSpreadDone) {
            break;
        }
        double step = 0.1;
        if (f > 5) {
            step = f / 5;
        } else if (f > 3) {
            step = 1.5;
        } else if (f > 2) {
            step = 1.0;
        } else if (f > 1) {
            step = 0.5;
        }
        e += step;
        InternalNodal4Point(e, nodal_point_revision);
        InternalPointsDistance(nodal_point_revision, point_distance);
        ++nSearchSteps;
    }
    radius_final = e;
    EstimatePoint();
}

void NewMath::SensorDataSet(int a, int b, int c, int d)
{
    const std::array<int, 4> counts {a, b, c, d};
    for (int slot = 0; slot < 4; ++slot) {
        SensorPoint& sensor = _sensor[slot];
        // tick is the distance covered per count at the slot's current speed, so the speeds must
        // be in place before this runs.
        sensor.tick = _dBcvs[slot] * _sp;
        sensor.r = sensor.tick * counts[kSlotOfCount[slot]];
    }
}

void NewMath::RadiusRevision()
{
    const double r0 = _sensor[0].r;
    const double r1 = _sensor[1].r;
    const double r2 = _sensor[2].r;
    const double r3 = _sensor[3].r;
    const double w = _target.x;
    const double h = _target.y;
    // Each edge term is the gap left between two neighbouring circles. Half the largest gap is
    // added to every radius, with 0.01 more to make them overlap: an edge of 300 with radii 100
    // and 150 leaves 50, so the offset is 25.01 and the radii sum to 300.02.
    const double m = std::max({h - (r0 + r1), h - (r2 + r3), w - (r1 + r2), w - (r0 + r3),
                               radius_offset_min - (r0 + r2), radius_offset_min - (r1 + r3)});
    radius_offset = m > 0 ? 0.01 + 0.5 * m : 0;
}

Coords NewMath::NodalPoint(int pairIndex, double e) const
{
    const SensorPoint& a = _sensor[kPairs[pairIndex][0]];
    const SensorPoint& b = _sensor[kPairs[pairIndex][1]];
    const double ra = a.r + e;
    const double rb = b.r + e;
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double dist = std::sqrt(dx * dx + dy * dy);
    // p runs along the edge from sensor a to the line through both crossings, and h is the
    // distance from there to either one. Radii 3 and 4 on an edge of 5 give p = 1.8 and h = 2.4.
    // The sensors must stand apart, as dist is a divisor.
    const double p = (ra * ra + dist * dist - rb * rb) / (2 * dist);
    // The absolute value keeps a point when the circles do not meet.
    const double h = std::sqrt(std::fabs(ra * ra - p * p));
    const double mx = a.x + dx * p / dist;
    const double my = a.y + dy * p / dist;
    const Coords s1 {mx + h * dy / dist, my - h * dx / dist};
    const Coords s2 {mx - h * dy / dist, my + h * dx / dist};
    // Keep the solution on the inner side of the edge.
    switch (pairIndex) {
    case 0:  // left edge: larger x, S1 on a tie
        return s2.x > s1.x ? s2 : s1;
    case 1:  // bottom edge: smaller y, S2 on a tie
        return s1.y < s2.y ? s1 : s2;
    case 2:  // right edge: smaller x, S2 on a tie
        return s1.x < s2.x ? s1 : s2;
    default:  // top edge: larger y, S1 on a tie
        return s2.y > s1.y ? s2 : s1;
    }
}

void NewMath::InternalNodal4Point(double e, std::array<Coords, 4>& out) const
{
    for (int i = 0; i < 4; ++i) {
        out[i] = NodalPoint(i, e);
    }
}

void NewMath::InternalPointsDistance(const std::array<Coords, 4>& p, std::array<double, 4>& out)
{
    out = {Distance(p[0], p[1]), Distance(p[1], p[2]), Distance(p[2], p[3]), Distance(p[3], p[0])};
}

Coords NewMath::IntersectPoint2D(Coords a, Coords b, Coords c, Coords d)
{
    constexpr Coords none {-1, -1};
    const double den = (b.x - a.x) * (d.y - c.y) - (b.y - a.y) * (d.x - c.x);
    if (den == 0) {
        return none;
    }
    // t is the position along a-b and s along c-d, and both must lie within 0 to 1. For (0, 0)-(4,
    // 4) against (0, 4)-(4, 0), den is -32 and both numerators are -16, so both are 0.5 and the
    // result is (2, 2).
    const double numS = (b.x - a.x) * (a.y - c.y) - (b.y - a.y) * (a.x - c.x);
    const double numT = (a.y - c.y) * (d.x - c.x) - (a.x - c.x) * (d.y - c.y);
    const double s = numS / den;
    if (s > 1 || s < 0) {
        return none;
    }
    const double t = numT / den;
    if (t < 0 || t > 1) {
        return none;
    }
    // Both are zero only when a and c coincide, so segments sharing their start count as not
    // crossing.
    if (numS == 0 && numT == 0) {
        return none;
    }
    return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
}

Coords NewMath::BoundingCentre(const std::array<Coords, 4>& p)
{
    const auto [minX, maxX] = std::minmax({p[0].x, p[1].x, p[2].x, p[3].x});
    const auto [minY, maxY] = std::minmax({p[0].y, p[1].y, p[2].y, p[3].y});
    return {(minX + maxX) / 2, (minY + maxY) / 2};
}

Coords NewMath::QuadIntersection(const std::array<Coords, 4>& p)
{
    // The diagonals come first; when they do not cross, the points may form a twisted outline, so
    // the two pairs of opposite sides are tried.
    Coords t = IntersectPoint2D(p[0], p[2], p[1], p[3]);
    if (IsNoIntersection(t)) {
        t = IntersectPoint2D(p[0], p[1], p[2], p[3]);
        if (t.x < 0 || t.y < 0) {
            t = IntersectPoint2D(p[0], p[3], p[2], p[1]);
        }
    }
    // (-1, -1) is a marker, not a point: averaging it in would pull the impact towards the
    // frame's corner by half the frame, so a quadrilateral with no crossing uses its centre.
    if (IsNoIntersection(t)) {
        t = BoundingCentre(p);
    }
    return t;
}

void NewMath::EstimatePoint()
{
    _temp_hit = QuadIntersection(nodal_point_revision);
    const Coords centre = BoundingCentre(nodal_point_revision);
    // Halfway between crossing and box centre: (100, 80) and (104, 84) give (102, 82).
    // convert_offset is not added here.
    _temp_hit_3 = {(_temp_hit.x + centre.x) / 2, (_temp_hit.y + centre.y) / 2};
    convert_point = {_temp_hit_3.x / _const_pixel2mm.x, _temp_hit_3.y / _const_pixel2mm.y};
}

double NewMath::BackCalculationSpeed(double distanceMm)
{
    // Rises slowly with distance: 334.63 at 1 and about 343.1 at 100. A distance of 0 gives speed
    // 0.
    return 334.63 * std::pow(distanceMm, 0.0054);
}

Coords NewMath::Inch32Offset(double t, Coords hit)
{
    const double hx = hit.x;
    const double hy = hit.y;
    // Temperature picks the band: below 28, below 30, up to and including 33, or above. The hit
    // position then picks the formula; temperature 25 and hit (100, 100) give (7.5, 16.132).
    if (t < 28) {
        const double ey = hy > 264 ? 0.00001 * hy * hy - 0.0271 * hy + 20.162 : 17.432 - 0.013 * hy;
        const double ex = hx < 31 ? 3 : (hx > 373 ? 8 : 7.5);
        return {ex, ey};
    }
    if (t < 30) {
        const double ey = hy > 264 ? 0.00003 * hy * hy - 0.043 * hy + 24.172 : 18.178 - 0.0141 * hy;
        const double ex = hx < 31 ? 2.5 : (hx > 373 ? 3.5 : 3);
        return {ex, ey};
    }
    if (t <= 33) {
        const double ey = hy > 314 ? 0.00003 * hy * hy - 0.0463 * hy + 26.185 : 24.055 - 0.0221 * hy;
        const double ex = hx < 31 ? 6 : (hx > 373 ? 0.03 * hx - 3.59 : 7);
        return {ex, ey};
    }
    const double ey = hy > 314 ? 0.00003 * hy * hy - 0.0492 * hy + 28.196 : 27.029 - 0.029 * hy;
    const double ex = hx < 31 ? 4.5 : (hx > 373 ? 0.03 * hx - 2.59 : 8);
    return {ex, ey};
}

void NewMath::Inch32Data(int a, int b, int c, int d)
{
    // The first pass only locates the hit; its distance to each corner sets that sensor's speed
    // for the second pass. The speeds remain, so the next shot's first pass starts from them.
    FiguresStart(a, b, c, d);
    const std::array<Coords, 4> corners {_cAPoint, _cBPoint, _cCPoint, _cDPoint};
    for (int slot = 0; slot < 4; ++slot) {
        backCalculationDistance[slot] = Distance(corners[slot], _temp_hit_3);
        _dBcvs[slot] = BackCalculationSpeed(backCalculationDistance[slot]);
    }
    FiguresStart(a, b, c, d);
    const Coords offset = Inch32Offset(temp, _temp_hit_3);
    convert_offset = {offset.x / _const_pixel2mm.x, offset.y / _const_pixel2mm.y};
}

std::array<double, 4> NewMath::Inch50Speeds(int zeroIndex, double t)
{
    const double t2 = t * t;
    switch (zeroIndex) {
    case 0:
        return {-0.0061 * t2 + 0.783 * t + 332.56, 355, 348, -0.0256 * t2 + 2.0768 * t + 312.34};
    case 1:
        return {355, -0.0083 * t2 + 0.7377 * t + 340.96, -0.0174 * t2 + 1.449 * t + 326.66,
                -0.0063 * t2 + 0.624 * t + 340.62};
    case 2:
        return {353, -0.0214 * t2 + 1.6685 * t + 323.46, -0.0214 * t2 + 1.7077 * t + 322.95, 355};
    default: {
        const double q = 0.0461 * t2 - 2.2376 * t + 373.62;
        return {q, q, 355, q};
    }
    }
}

void NewMath::Inch50Data(int a, int b, int c, int d)
{
    const std::array<int, 4> counts {a, b, c, d};
    for (int i = 0; i < 4; ++i) {
        // Only the first zero count matters; without one the present speeds stay in use.
        if (counts[i] == 0) {
            _dBcvs = Inch50Speeds(i, temp);
            break;
        }
    }
    FiguresStart(a, b, c, d);
}

double NewMath::TypeAFactor(double t)
{
    return t > 37 ? 0.003 * t - 0.064 : 0.000171 * t * t - 0.007862 * t + 0.102445;
}

void NewMath::TypeACorrection()
{
    // Must follow FiguresStart, and once only, since it rewrites convert_point.y. The factor is
    // positive, so points move away from mid-height: at temperature 40 it is 0.056, and y = 200 in
    // a frame 300 high becomes 202.8.
    const double k = TypeAFactor(temp);
    const double y = convert_point.y * _const_pixel2mm.y;
    const double corrected = y + k * (y - _target.y / 2);
    convert_point.y = corrected / _const_pixel2mm.y;
}

}  // namespace KestrionMath
