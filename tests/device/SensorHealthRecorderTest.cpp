// Sensor health from shots made with the forward model: a sensor heard late by a known delay
// shows that delay as its mean residual, a sensor that misses a fifth of the shots shows 20 %
// missing, the pairs swapped by SB are put back on their channels, the board's faulty flags are
// counted per sensor, and shots on either side of local midnight go to two days. Also the whole
// road: shot messages through the device link end in the health document.

#include "DeviceTestSupport.h"

#include "device/SensorHealthRecorder.h"
#include "solver/SensorForwardModel.h"
#include "storage/SensorHealthLog.h"
#include "storage/UsageFixtureRuns.h"

#include <fmt/format.h>

namespace {

using devicetest::DeviceWorld;
using KestrionMath::Coords;
using KestrionMath::SensorForwardModel;

// 2026-12-30 00:00 in Seoul (UTC+9, no daylight saving) is 2026-12-29 15:00 UTC.
constexpr std::int64_t kSeoulMidnight = 1798556400;
constexpr std::int64_t kDec29 = 20816;  // days since 1970-01-01
constexpr std::int64_t kDec30 = 20817;

// Impacts spread over the 20-inch frame's middle, in frame mm.
std::vector<Coords> Impacts(const SensorForwardModel& model, int count)
{
    const Coords frame = model.Profile().sensorSizeMm;
    std::vector<Coords> impacts;
    for (int i = 0; i < count; ++i) {
        impacts.push_back({frame.x * (0.2 + 0.6 * ((i * 7) % count) / count), frame.y * (0.15 + 0.7 * i / count)});
    }
    return impacts;
}

class SensorHealthRecorderTest : public ::testing::Test {
protected:
    DeviceWorld world;
    usagefixture::LocalZone zone {"Asia/Seoul"};
    static constexpr int kInch = 2;  // the 20-inch screen (type 2) uses the base model

    void SetUp() override { world.SetScreen(2); }
    SensorForwardModel Model() const { return SensorForwardModel(*NewMath::Instance()->Profile()); }
    static SensorHealthLog::Loaded Stored() { return SensorHealthLog::Read(SensorHealthLog::DocumentPath()); }
};

TEST_F(SensorHealthRecorderTest, ALateSensorAndAMissingOneAcrossLocalMidnight)
{
    const SensorForwardModel model = Model();
    std::int64_t now = kSeoulMidnight - 50;
    {
        SensorHealthRecorder recorder([&] { return now; });
        const std::vector<Coords> impacts = Impacts(model, 100);
        for (std::size_t i = 0; i < impacts.size(); ++i) {
            now = kSeoulMidnight - 50 + static_cast<std::int64_t>(i);  // 50 shots before midnight, 50 after
            ZRSerialMsgSensor::SolverInput input;
            input.counts = model.CountsForImpact(impacts[i], 21, kInch, 0);
            input.counts[1] += 25;  // C2 is heard 25 us late in every shot
            if (i % 5 == 0) {
                input.counts[3] = 65535;  // C4 hears nothing in every fifth shot
            }
            input.temp = 21 + static_cast<double>(i) / 100;
            input.inch = kInch;
            recorder.Shot(input, true);
        }
        recorder.Status(0b1011);  // C3 flagged faulty
    }
    const SensorHealthLog::Loaded loaded = Stored();
    ASSERT_EQ(loaded.status, SensorHealthLog::Loaded::Status::Ok);
    ASSERT_EQ(loaded.days.size(), 2u);
    EXPECT_EQ(loaded.days[0].nDay, kDec29);
    EXPECT_EQ(loaded.days[1].nDay, kDec30);
    EXPECT_DOUBLE_EQ(*loaded.days[0].fTempMin, 21.0);
    EXPECT_DOUBLE_EQ(*loaded.days[0].fTempMax, 21.49);
    EXPECT_DOUBLE_EQ(*loaded.days[1].fTempMin, 21.5);
    for (const SensorHealthDay& day : loaded.days) {
        for (const SensorHealthFigures& sensor : day.sensors) {
            EXPECT_EQ(sensor.nShots, 50);
        }
        EXPECT_EQ(day.sensors[3].nMissing, 10) << "20 % of 50";
        EXPECT_EQ(*day.sensors[3].MissingRate(), 0.2);
        for (const int heard : {0, 1, 2}) {
            EXPECT_EQ(day.sensors[heard].nMissing, 0);
            // With C4 silent nothing is left to check the others against: 40 residuals a day.
            EXPECT_EQ(day.sensors[heard].nResiduals, 40);
        }
        EXPECT_NEAR(*day.sensors[1].MeanResidual(), 25, 1.0);
        EXPECT_NEAR(*day.sensors[1].P95Residual(), 25, 4.0);
    }
    EXPECT_EQ(loaded.days[1].sensors[2].nErrors, 1);
    EXPECT_EQ(loaded.days[1].sensors[0].nErrors + loaded.days[1].sensors[1].nErrors + loaded.days[1].sensors[3].nErrors,
              0);
}

TEST_F(SensorHealthRecorderTest, ShotMessagesThroughTheLinkWithThePairsSwapped)
{
    world.SetScreen(2, "N", true);
    const SensorForwardModel model = Model();
    world.Link().StartA();
    const std::vector<Coords> impacts = Impacts(model, 10);
    for (std::size_t i = 0; i < impacts.size(); ++i) {
        // The solver's a, b, c, d are C3, C4, C1, C2 with SB; C1 (the solver's c) misses two shots.
        const std::array<int, 4> abcd = model.CountsForImpact(impacts[i], 21, kInch, 0);
        const int c1 = i < 2 ? 65535 : abcd[2];
        world.Link().OnRecv(
            fmt::format(R"({{"C1":{},"C2":{},"C3":{},"C4":{},"T":21.0}})", c1, abcd[3], abcd[0], abcd[1]),
            static_cast<int>(ENUM_SERIAL_TYPE::Sensor));
    }
    world.Link().OnRecv(R"({"E1":14})", static_cast<int>(ENUM_SERIAL_TYPE::Sensor));  // C1 flagged
    world.Link().OnDestroy();  // writes what is pending
    const SensorHealthLog::Loaded loaded = Stored();
    ASSERT_EQ(loaded.days.size(), 1u);
    const SensorHealthDay& day = loaded.days[0];
    EXPECT_EQ(day.sensors[0].nMissing, 2) << "C1";
    EXPECT_EQ(day.sensors[0].nErrors, 1) << "C1";
    for (const int other : {1, 2, 3}) {
        EXPECT_EQ(day.sensors[other].nShots, 10) << "C" << other + 1;
        EXPECT_EQ(day.sensors[other].nMissing, 0) << "C" << other + 1;
        EXPECT_EQ(day.sensors[other].nErrors, 0) << "C" << other + 1;
        EXPECT_EQ(day.sensors[other].nResiduals, 8) << "C" << other + 1;
        EXPECT_LT(*day.sensors[other].P95Residual(), 4.5) << "on time: within the rounding";
    }
    EXPECT_DOUBLE_EQ(*day.fTempMin, 21.0);
}

}  // namespace
