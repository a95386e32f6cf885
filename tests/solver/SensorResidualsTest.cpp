// Residuals of shots made with the forward model: all four sensors agreeing stay within the
// board's rounding, a sensor heard late by a known delay shows that delay, and a sensor that did
// not hear the shot is missing.

#include "solver/SensorForwardModel.h"
#include "solver/SensorResiduals.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <string>

namespace {

using KestrionMath::Coords;
using KestrionMath::SensorForwardModel;
using KestrionMath::SensorResiduals;
using Json = nlohmann::ordered_json;

SensorForwardModel PackagedModel(const std::string& name)
{
    std::ifstream in(std::string(VLX_SOURCE_DIR) + "/resources/Config/" + name + ".json");
    return *SensorForwardModel::FromJson(Json::parse(in));
}

// Impacts spread over the 24-inch frame (320 x 551 mm), away from the sensors themselves.
const Coords kImpacts[] = {{160, 275}, {40, 60}, {280, 500}, {70, 420}, {250, 120}, {150, 30}, {300, 300}};

struct ModelCase {
    const char* profile;
    int inch;
    int subType;
};
// The base model, the type A correction and the 32-inch back calculation.
const ModelCase kModels[] = {{"warning_24", 2, 0}, {"warning_24A", 2, 1}, {"warning_32", 0, 0}};

TEST(SensorResiduals, AgreeingSensorsStayWithinTheBoardsRounding)
{
    for (const ModelCase& m : kModels) {
        const SensorForwardModel model = PackagedModel(m.profile);
        const SensorResiduals residuals(model, m.inch, m.subType);
        const Coords frame = model.Profile().sensorSizeMm;
        for (const Coords impact : kImpacts) {
            const Coords inFrame {impact.x * frame.x / 320, impact.y * frame.y / 551};
            const auto shot = residuals.Measure(model.CountsForImpact(inFrame, 22, m.inch, m.subType), 22);
            for (int i = 0; i < 4; ++i) {
                ASSERT_TRUE(shot.reported[i]) << m.profile;
                ASSERT_TRUE(shot.residual[i]) << m.profile << " sensor " << i << " at " << impact.x << "," << impact.y;
                // Each count is rounded by up to half a count; near a corner the geometry of the
                // other three enlarges that several times (the 32-inch speeds most), but 4 counts
                // are 1.4 mm of path, far below the solver's 10 mm accuracy.
                EXPECT_LT(std::abs(*shot.residual[i]), 4.0) << m.profile << " sensor " << i;
            }
        }
    }
}

TEST(SensorResiduals, ASensorHeardLateShowsItsDelay)
{
    const SensorForwardModel model = PackagedModel("warning_24");
    const SensorResiduals residuals(model, 2, 0);
    for (const int late : {0, 1, 2, 3}) {
        for (const double delay : {8.0, 40.0}) {
            for (const Coords impact : kImpacts) {
                std::array<int, 4> counts = model.CountsForImpact(impact, 22, 2, 0);
                const auto onTime = residuals.Measure(counts, 22);
                counts[late] += static_cast<int>(delay);
                const auto shot = residuals.Measure(counts, 22);
                ASSERT_TRUE(shot.residual[late] && onTime.residual[late]) << "sensor " << late;
                // The other three still fix the same point, so the whole delay, and only it, is
                // added to what the board's rounding left.
                EXPECT_NEAR(*shot.residual[late] - *onTime.residual[late], delay, 1e-6)
                    << "sensor " << late << " at " << impact.x << "," << impact.y;
                EXPECT_NEAR(*shot.residual[late], delay, 4.0);
            }
        }
    }
}

TEST(SensorResiduals, ACountNoPointCanGiveIsMissingAndLeavesTheOthersWithoutResidual)
{
    const SensorForwardModel model = PackagedModel("warning_24");
    const SensorResiduals residuals(model, 2, 0);
    // The frame's diagonal is 637 mm, about 1841 counts at 346 m/s; the board's time-outs lie far
    // beyond, and a negative count is no arrival.
    for (const int silent : {-1, 60000}) {
        std::array<int, 4> counts = model.CountsForImpact({160, 275}, 22, 2, 0);
        counts[2] = silent;
        const auto shot = residuals.Measure(counts, 22);
        EXPECT_EQ(shot.reported, (std::array<bool, 4> {true, true, false, true})) << silent;
        // Three sensors fix a point exactly, so with one silent there is nothing left to check.
        for (const auto& residual : shot.residual) {
            EXPECT_FALSE(residual) << silent;
        }
    }
}

}  // namespace
