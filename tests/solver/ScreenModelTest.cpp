// The screen models: the 32-inch back calculation and offset table, the 50-inch zero-count speeds,
// the 24-inch type A correction, state carried between shots, and the round trip through the
// forward model for every packaged profile.

#include "solver/KestrionMath.h"
#include "solver/SensorForwardModel.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <string>

namespace {

using KestrionMath::Coords;
using KestrionMath::NewMath;
using KestrionMath::SensorForwardModel;
using KestrionMath::SensorProfile;
using Json = nlohmann::ordered_json;

Json PackagedProfile(const std::string& name)
{
    std::ifstream in(std::string(VLX_SOURCE_DIR) + "/resources/Config/" + name + ".json");
    return Json::parse(in);
}

TEST(Inch32Model, OffsetTableRowsByTemperature)
{
    struct Case {
        double temp, hx, hy;
        double ex, ey;
    };
    // Values worked out by hand from the table; limits are exclusive ("above", "<", ">").
    const Case cases[] = {
        {20, 20, 300, 3, 12.932},        // T < 28, hy above 264, hx < 31
        {27.99, 200, 264, 7.5, 14.0},    // T < 28, hy at the limit, middle
        {28, 380, 400, 3.5, 11.772},     // 28 <= T < 30: the second row at 28
        {29.9, 31, 100, 3, 16.768},      // hx at 31 counts as the middle
        {30, 380, 314, 7.81, 17.1156},   // 30 <= T <= 33, hy at its limit 314, right: 0.03 hx - 3.59
        {33, 10, 500, 6, 10.535},        // the third row at 33
        {33.5, 400, 600, 9.41, 9.476},   // the fourth row above 33, right: 0.03 hx - 2.59
        {40, 200, 200, 8, 21.229},
    };
    for (const Case& c : cases) {
        const Coords offset = NewMath::Inch32Offset(c.temp, {c.hx, c.hy});
        EXPECT_NEAR(offset.x, c.ex, 1e-9) << "T " << c.temp;
        EXPECT_NEAR(offset.y, c.ey, 1e-9) << "T " << c.temp;
    }
    EXPECT_NEAR(NewMath::BackCalculationSpeed(300), 345.0971, 1e-4);
}

TEST(Inch32Model, SecondPassUsesBackCalculatedSpeedsAndTheTableOffset)
{
    const Json profile = PackagedProfile("warning_32");
    NewMath solver;
    ASSERT_TRUE(solver.SetSetting(profile));
    SensorForwardModel model(*SensorProfile::Parse(profile));
    const auto counts = model.CountsForImpact({150, 500}, 28, NewMath::kModel32, 0);
    solver.NewFiguresStart(counts[0], counts[1], counts[2], counts[3], 28, NewMath::kModel32, 0);

    // The speeds come from the first pass's impact and stay for the next shot.
    const double w = solver.SensorSizeMm().x;
    const double h = solver.SensorSizeMm().y;
    const std::array<Coords, 4> corners {{{0, 0}, {0, h}, {w, h}, {w, 0}}};
    for (int slot = 0; slot < 4; ++slot) {
        EXPECT_NEAR(solver.Speeds()[slot], NewMath::BackCalculationSpeed(solver.BackCalculationDistance()[slot]), 1e-9);
        EXPECT_NEAR(solver.BackCalculationDistance()[slot],
                    std::hypot(corners[slot].x - 150, corners[slot].y - 500), 5);
    }
    // The profile's "o_mm" is replaced by the 28-degree row for the final impact.
    const Coords hit = solver.ImpactMm();
    EXPECT_NEAR(solver.ConvertOffset().x * solver.PixelToMm().x, 3, 1e-9);
    EXPECT_NEAR(solver.ConvertOffset().y * solver.PixelToMm().y, 0.00003 * hit.y * hit.y - 0.043 * hit.y + 24.172, 1e-9);
    EXPECT_NEAR(hit.x, 150, 1);
    EXPECT_NEAR(hit.y, 500, 1);

    // Applying a profile again restores the default speeds.
    ASSERT_TRUE(solver.SetSetting(profile));
    for (double speed : solver.Speeds()) {
        EXPECT_EQ(speed, NewMath::kDefaultSpeed);
    }
}

TEST(Inch50Model, TheFirstZeroCountPicksTheSpeedRow)
{
    struct Case {
        std::array<int, 4> counts;
        std::array<double, 4> speeds;  // at 20 degrees, worked out by hand
    };
    const Case cases[] = {
        {{0, 0, 900, 1200}, {345.78, 355, 348, 343.636}},        // a and b zero: C1 only
        {{400, 0, 900, 1200}, {355, 352.394, 348.68, 350.58}},    // C2
        {{400, 700, 0, 1200}, {353, 348.27, 348.544, 355}},       // C3
        {{400, 700, 900, 0}, {347.308, 347.308, 355, 347.308}},   // C4
    };
    const Json profile = PackagedProfile("warning_49");
    for (const Case& c : cases) {
        NewMath solver;
        ASSERT_TRUE(solver.SetSetting(profile));
        solver.NewFiguresStart(c.counts[0], c.counts[1], c.counts[2], c.counts[3], 20, NewMath::kModel50, 0);
        for (int slot = 0; slot < 4; ++slot) {
            EXPECT_NEAR(solver.Speeds()[slot], c.speeds[slot], 1e-9) << "slot " << slot;
        }
    }
}

TEST(Inch50Model, AShotWithoutAZeroCountKeepsTheLastSpeeds)
{
    NewMath solver;
    ASSERT_TRUE(solver.SetSetting(PackagedProfile("warning_49")));
    solver.NewFiguresStart(400, 0, 900, 1200, 20, NewMath::kModel50, 0);
    const auto speeds = solver.Speeds();
    solver.NewFiguresStart(400, 100, 900, 1200, 35, NewMath::kModel50, 0);
    EXPECT_EQ(solver.Speeds(), speeds);
}

TEST(TypeACorrection, MovesYAwayFromTheFrameMiddleByK)
{
    const Json profile = PackagedProfile("warning_24A");
    const double h = SensorProfile::Parse(profile)->sensorSizeMm.y;
    struct Case {
        double temp, k;  // k worked out by hand
    };
    for (const Case c : {Case {20, 0.013605}, Case {37, 0.04565}, Case {40, 0.056}}) {
        EXPECT_NEAR(NewMath::TypeAFactor(c.temp), c.k, 1e-3) << c.temp;
        NewMath plain;
        NewMath typeA;
        ASSERT_TRUE(plain.SetSetting(profile));
        ASSERT_TRUE(typeA.SetSetting(profile));
        plain.NewFiguresStart(300, 0, 500, 800, c.temp, 2, 0);
        typeA.NewFiguresStart(300, 0, 500, 800, c.temp, 2, 1);
        const double y = plain.ConvertPoint().y * plain.PixelToMm().y;
        const double expected = y + NewMath::TypeAFactor(c.temp) * (y - h / 2);
        EXPECT_NEAR(typeA.ConvertPoint().y * typeA.PixelToMm().y, expected, 1e-9);
        EXPECT_EQ(typeA.ConvertPoint().x, plain.ConvertPoint().x);
        EXPECT_NE(typeA.ConvertPoint().y, plain.ConvertPoint().y);
    }
    // Only the base model with subtype 1 is corrected.
    NewMath solver;
    ASSERT_TRUE(solver.SetSetting(profile));
    solver.NewFiguresStart(300, 0, 500, 800, 20, 4, 0);
    const double y = solver.ConvertPoint().y;
    solver.NewFiguresStart(300, 0, 500, 800, 20, 4, 2);
    EXPECT_EQ(solver.ConvertPoint().y, y);
}

// Every screen model against the forward model over a grid of screen points and temperatures, on
// one solver so that carried-over speeds apply. The step search itself is off by up to a few
// millimetres near the frame's edges (measured worst 3.5 mm, mean 0.36 to 0.64 mm).
struct RoundTrip {
    const char* profile;
    int inch;
    int subType;
};

void PrintTo(const RoundTrip& row, std::ostream* out)
{
    *out << row.profile;
}

class RoundTripTest : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(RoundTripTest, SolverFindsTheForwardModelsPoint)
{
    const RoundTrip param = GetParam();
    const Json profile = PackagedProfile(param.profile);
    NewMath solver;
    ASSERT_TRUE(solver.SetSetting(profile));
    const SensorForwardModel model(*SensorProfile::Parse(profile));
    double worst = 0;
    double sum = 0;
    int count = 0;
    for (double temp : {15.0, 25.0, 29.0, 31.0, 36.0, 40.0}) {
        for (int gx = 0; gx <= 20; ++gx) {
            for (int gy = 0; gy <= 20; ++gy) {
                const Coords pixel {1080.0 * gx / 20, 1920.0 * gy / 20};
                const auto counts = model.CountsForScreenPoint(pixel, temp, param.inch, param.subType);
                solver.NewFiguresStart(counts[0], counts[1], counts[2], counts[3], temp, param.inch, param.subType);
                const Coords point = solver.ScreenPoint();
                const double error = std::hypot((point.x - pixel.x) * solver.PixelToMm().x,
                                                (point.y - pixel.y) * solver.PixelToMm().y);
                worst = std::max(worst, error);
                sum += error;
                ++count;
            }
        }
    }
    EXPECT_LT(worst, 4.0);
    EXPECT_LT(sum / count, 0.8);
}

INSTANTIATE_TEST_SUITE_P(Profiles, RoundTripTest,
                         ::testing::Values(RoundTrip {"warning_20", 2, 0}, RoundTrip {"warning_24", 2, 0},
                                           RoundTrip {"warning_24A", 2, 1}, RoundTrip {"warning_27", 4, 0},
                                           RoundTrip {"warning_32", 0, 0}, RoundTrip {"warning_49", 1, 0}),
                         [](const auto& test) { return std::string(test.param.profile); });

TEST(ForwardModel, ScreenPointsAndImpactsAreInverse)
{
    for (const char* name : {"warning_27", "warning_32"}) {
        const SensorForwardModel model(*SensorProfile::Parse(PackagedProfile(name)));
        const int inch = std::string(name) == "warning_32" ? 0 : 4;
        for (const Coords pixel : {Coords {0, 0}, Coords {540, 960}, Coords {1079, 1919}}) {
            const Coords impact = model.ImpactForScreenPoint(pixel, 25, inch);
            const Coords back = model.ScreenPointForImpact(impact, 25, inch);
            EXPECT_NEAR(back.x, pixel.x, 1e-6) << name;
            EXPECT_NEAR(back.y, pixel.y, 1e-6) << name;
        }
        // The nearest sensor reads zero.
        const auto counts = model.CountsForImpact({5, 5}, 25, inch, 0);
        EXPECT_EQ(counts[1], 0);  // b is slot 0, the top left sensor
    }
}

}  // namespace
