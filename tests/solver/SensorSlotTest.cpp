// Which channel belongs to which sensor, checked without the code's own tables: the four counts
// of each shot are worked out here from the frame's geometry (channel C1 is the bottom-left
// sensor, C2 top left, C3 top right, C4 bottom right) and the speed of sound of each screen
// model, and the solver must put the impact back where it was aimed. A swapped slot table puts
// the shots near the wrong corner.

#include "solver/KestrionMath.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

namespace {

using KestrionMath::Coords;
using KestrionMath::NewMath;
using Json = nlohmann::ordered_json;

constexpr double kTemperature = 20;

Json Profile(const std::string& name)
{
    std::ifstream in(std::string(VLX_SOURCE_DIR) + "/resources/Config/" + name + ".json");
    return Json::parse(in);
}

// The sensors by channel: C1 bottom left, C2 top left, C3 top right, C4 bottom right, in a frame
// W x H mm with its origin at the top-left sensor and y downward.
std::array<Coords, 4> SensorsByChannel(double w, double h)
{
    return {{{0, h}, {0, 0}, {w, 0}, {w, h}}};
}

// The speed of sound (m/s) towards each channel's sensor, by screen model, as the board's
// calibration gives it: 346 m/s on the base model; on the 32-inch model 334.63 m/s times the
// distance in mm to the power 0.0054; on the 50-inch model the row of the sensor that hears the
// shot first (at 20 degrees).
std::array<double, 4> Speeds(int model, const std::array<double, 4>& distance)
{
    if (model == 0) {
        std::array<double, 4> speeds {};
        for (int c = 0; c < 4; ++c) {
            speeds[c] = 334.63 * std::pow(distance[c], 0.0054);
        }
        return speeds;
    }
    if (model == 1) {
        const double t = kTemperature;
        const int nearest = static_cast<int>(std::min_element(distance.begin(), distance.end()) - distance.begin());
        // Rows by the channel that reads zero; entries by channel C1..C4.
        switch (nearest) {
        case 0: return {355, -0.0061 * t * t + 0.783 * t + 332.56, -0.0256 * t * t + 2.0768 * t + 312.34, 348};
        case 1:
            return {-0.0083 * t * t + 0.7377 * t + 340.96, 355, -0.0063 * t * t + 0.624 * t + 340.62,
                    -0.0174 * t * t + 1.449 * t + 326.66};
        case 2: return {-0.0214 * t * t + 1.6685 * t + 323.46, 353, 355, -0.0214 * t * t + 1.7077 * t + 322.95};
        default: {
            const double s = 0.0461 * t * t - 2.2376 * t + 373.62;
            return {s, s, s, 355};
        }
        }
    }
    return {346, 346, 346, 346};
}

// The board's four counts (microseconds after the first sensor heard the shot) for an impact.
std::array<int, 4> CountsFor(Coords impact, double w, double h, int model)
{
    const auto sensors = SensorsByChannel(w, h);
    std::array<double, 4> distance {};
    for (int c = 0; c < 4; ++c) {
        distance[c] = std::hypot(impact.x - sensors[c].x, impact.y - sensors[c].y);
    }
    const double nearest = *std::min_element(distance.begin(), distance.end());
    const auto speeds = Speeds(model, distance);
    std::array<int, 4> counts {};
    for (int c = 0; c < 4; ++c) {
        // A count of 1 µs is speed x 0.001 mm.
        counts[c] = static_cast<int>(std::lround((distance[c] - nearest) / (speeds[c] * 0.001)));
    }
    return counts;
}

struct Screen {
    const char* profile;
    int model;
};

void PrintTo(const Screen& screen, std::ostream* out)
{
    *out << screen.profile;
}

class SensorSlotTest : public ::testing::TestWithParam<Screen> {};

TEST_P(SensorSlotTest, ShotsNearEachCornerComeBackWhereTheyWereAimed)
{
    const Json profile = Profile(GetParam().profile);
    NewMath solver;
    ASSERT_TRUE(solver.SetSetting(profile));
    const double w = profile["s_mm"][0];
    const double h = profile["s_mm"][1];
    const struct {
        const char* where;
        double fx;
        double fy;
    } shots[] = {
        {"near the top left", 0.15, 0.1},     {"near the top right", 0.85, 0.1},
        {"near the bottom left", 0.15, 0.9},  {"near the bottom right", 0.85, 0.9},
        {"left of the middle", 0.3, 0.55},    {"the middle", 0.5, 0.5},
    };
    for (const auto& shot : shots) {
        const Coords aimed {w * shot.fx, h * shot.fy};
        const auto c = CountsFor(aimed, w, h, GetParam().model);
        solver.NewFiguresStart(c[0], c[1], c[2], c[3], kTemperature, GetParam().model, 0);
        const Coords hit = solver.ImpactMm();
        EXPECT_LT(std::hypot(hit.x - aimed.x, hit.y - aimed.y), 4.0)
            << shot.where << ": counts " << c[0] << " " << c[1] << " " << c[2] << " " << c[3] << " gave (" << hit.x
            << ", " << hit.y << ") for (" << aimed.x << ", " << aimed.y << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, SensorSlotTest,
                         ::testing::Values(Screen {"warning_20", 2}, Screen {"warning_24", 2},
                                           Screen {"warning_24A", 2}, Screen {"warning_27", 4},
                                           Screen {"warning_32", 0}, Screen {"warning_49", 1}),
                         [](const auto& test) { return std::string(test.param.profile); });

// Worked by hand on the 27-inch profile (frame 362 x 624 mm, the screen's top-left pixel at
// (12.85, 13.05) mm): the shot at pixel (0, 0) is 18.314 mm from the top-left sensor (C2),
// 611.085 mm from the bottom-left one (C1), 349.394 mm from the top-right one (C3) and 703.677 mm
// from the bottom-right one (C4). At 0.346 mm per count: C1 = 592.771 / 0.346 = 1713,
// C2 = 0, C3 = 331.080 / 0.346 = 957, C4 = 685.363 / 0.346 = 1981.
TEST(SensorSlotByHand, TheTopLeftPixelOfThe27InchScreen)
{
    NewMath solver;
    ASSERT_TRUE(solver.SetSetting(Profile("warning_27")));
    solver.NewFiguresStart(1713, 0, 957, 1981, kTemperature, 4, 0);
    EXPECT_NEAR(solver.ImpactMm().x, 12.85, 2.0);
    EXPECT_NEAR(solver.ImpactMm().y, 13.05, 2.0);
    EXPECT_NEAR(solver.ScreenPoint().x, 0, 7);
    EXPECT_NEAR(solver.ScreenPoint().y, 0, 7);
}

}  // namespace
