// The sensors' health on the real main loop: the sensor check's HEALTH view opened by its chord
// and by its button over a health record with one DEGRADING sensor, and the command post's mark
// for a DEGRADING sensor (and none when every sensor is OK).

#include "ContentsTestSupport.h"
#include "support/LauncherFixture.h"
#include "support/ScreenshotFolder.h"

#include "engine/GameObject.h"
#include "engine/Text.h"
#include "pages/LauncherUISensorPage.h"
#include "shell/LauncherMainScript.h"
#include "storage/SensorHealthLog.h"
#include "storage/UsageStatistics.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <ctime>

namespace {

using contentstest::StepUntil;

const std::string kPanel = "Canvas/SensorCheck Panel/";
const std::string kView = kPanel + "Health View/";

std::int64_t Today()
{
    return UsageStatistics::LocalDay(static_cast<std::int64_t>(std::time(nullptr)));
}

std::string Date(std::int64_t day)
{
    const std::chrono::year_month_day date{std::chrono::sys_days(std::chrono::days(day))};
    return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                       static_cast<unsigned>(date.day()));
}

// 20 days up to today, 10 shots a day for each sensor, none missed and residuals of 2.2 counts.
// With degrading set, sensor 2 misses 2 shots on each of the last 3 days (20 %, against 0 % in its
// first 14 days), and today its 8 residuals are 2.2 four times and 4.2 four times: mean 3.20 and
// a 95th percentile in the half-count bin 4.0 to 4.5, shown as 4.5. Its missing rate over 3 days
// first passes the 5-point margin on the day 2 days ago (2 of 30 shots).
void WriteHistory(bool degrading)
{
    std::vector<SensorHealthDay> days;
    const std::int64_t today = Today();
    for (std::int64_t day = today - 19; day <= today; ++day) {
        SensorHealthDay record;
        record.nDay = day;
        record.AddTemperature(21.5);
        record.AddTemperature(24.0);
        for (std::size_t sensor = 0; sensor < 4; ++sensor) {
            SensorHealthFigures& f = record.sensors[sensor];
            f.nShots = 10;
            const bool late = degrading && sensor == 1 && day > today - 3;
            f.nMissing = late ? 2 : 0;
            for (int shot = 0; shot < f.nShots - f.nMissing; ++shot) {
                f.AddResidual(late && day == today && shot % 2 ? 4.2 : 2.2);
            }
        }
        days.push_back(record);
    }
    ASSERT_TRUE(SensorHealthLog::Write(SensorHealthLog::DocumentPath(), days));
}

LauncherFixture::Options SecondRun()
{
    LauncherFixture::Options options;
    options.existingSettings = true;
    return options;
}

std::string TextOf(LauncherFixture& launcher, const std::string& path)
{
    const engine::GameObject* object = launcher.World().FindPath(path);
    const engine::Text* text = object ? object->GetComponent<engine::Text>() : nullptr;
    return text ? text->text : "(none)";
}

bool Active(LauncherFixture& launcher, const std::string& path)
{
    const engine::GameObject* object = launcher.World().FindPath(path);
    return object && object->ActiveInHierarchy();
}

class SensorHealthViewTest : public ::testing::Test {
protected:
    SensorHealthViewTest() : launcher(SecondRun())
    {
        launcher.Step(1);
        WriteHistory(true);
        LauncherMainScript::eGAME_STATE = GAME_STATE::SENSORCHECK;
        LauncherUISensorPage::Instance()->StartShow();
        launcher.OpenInputGate();
        launcher.Step(1);
        // No sensor board on a desktop run: the page says so first, and "S" closes the notice.
        if (LauncherMainScript::eGAME_STATE == GAME_STATE::NOTICE) {
            launcher.MainScript()->OnKeypadBegan("S");
            launcher.Step(1);
        }
        EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::SENSORCHECK);
    }
    void Tap(const std::string& path)
    {
        const engine::Vector2 at = launcher.ScreenPointOf(path);
        launcher.MainScript()->OnTouchesEnded(at.x, at.y);
        launcher.Step(1);
    }
    void ExpectDegradingFigures()
    {
        const std::int64_t today = Today();
        EXPECT_EQ(TextOf(launcher, kView + "Summary Text"),
                  fmt::format("LAST 30 DAYS, {} TO {}\nTEMPERATURE TODAY 21.5 TO 24.0 °C", Date(today - 29),
                              Date(today)));
        EXPECT_EQ(TextOf(launcher, kView + "Sensor 2/State Text"),
                  fmt::format("SENSOR 2   DEGRADING SINCE {}", Date(today - 2)));
        EXPECT_EQ(TextOf(launcher, kView + "Sensor 2/Figures Text"),
                  "TODAY   SHOTS 10   MISSING 20.0 %   MEAN 3.20   P95 4.5");
        for (const int sensor : {1, 3, 4}) {
            EXPECT_EQ(TextOf(launcher, fmt::format("{}Sensor {}/State Text", kView, sensor)),
                      fmt::format("SENSOR {}   OK SINCE {}", sensor, Date(today - 19)));
            EXPECT_EQ(TextOf(launcher, fmt::format("{}Sensor {}/Figures Text", kView, sensor)),
                      "TODAY   SHOTS 10   MISSING 0.0 %   MEAN 2.20   P95 2.5");
        }
        // 20 of the 30 days have figures; sensor 2's missing bars stand only on its last 3 days,
        // at a fifth of the plot's 60 px.
        int residualBars = 0;
        for (int i = 0; i < 30; ++i) {
            residualBars += Active(launcher, fmt::format("{}Sensor 2/Residual Plot/Bars/Bar {}", kView, i));
        }
        EXPECT_EQ(residualBars, 20);
        const engine::GameObject* todayMissing = launcher.World().FindPath(kView + "Sensor 2/Missing Plot/Bars/Bar 29");
        ASSERT_NE(todayMissing, nullptr);
        EXPECT_NEAR(todayMissing->Size().y, 12.0f, 0.01f);
    }

    LauncherFixture launcher;
};

TEST_F(SensorHealthViewTest, TheChordOpensTheViewWithTheDayFiguresAndTheCircleGoesBack)
{
    EXPECT_FALSE(Active(launcher, kPanel + "Health View"));
    launcher.MainScript()->OnKeypadBegan("SU");
    launcher.Step(1);
    ASSERT_TRUE(Active(launcher, kPanel + "Health View"));
    ExpectDegradingFigures();
    ScreenshotFolder(launcher).Shoot("sensor-health-degrading.png");

    // A button pressed over the view checks nothing; the circle closes it and leaves the page open.
    launcher.MainScript()->OnKeypadBegan("U");
    launcher.Step(1);
    EXPECT_TRUE(Active(launcher, kPanel + "Health View"));
    launcher.MainScript()->OnKeypadBegan("S");
    launcher.Step(1);
    EXPECT_FALSE(Active(launcher, kPanel + "Health View"));
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::SENSORCHECK);
    EXPECT_EQ(LauncherUISensorPage::Instance()->Proc(), 0);
}

TEST_F(SensorHealthViewTest, TheButtonOpensTheViewAndItsBackReturnsToTheCheck)
{
    Tap(kPanel + "Health Image");
    ASSERT_TRUE(Active(launcher, kPanel + "Health View"));
    ExpectDegradingFigures();
    // The page's own controls lie under the view (its back under the view's back, in the same
    // place): a tap on one must not leave the page.
    Tap(kPanel + "Accuracy Image");
    EXPECT_TRUE(Active(launcher, kPanel + "Health View"));
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::SENSORCHECK);
    Tap(kView + "Health Back Image");
    EXPECT_FALSE(Active(launcher, kPanel + "Health View"));
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::SENSORCHECK);
}

TEST(SensorHealthMarkTest, TheCommandPostMarksADegradingSensorAndNotAHealthyOne)
{
    const std::string mark = "Canvas/CommandPostUIPanel/Header/Status Marks/Health Mark";
    for (const bool degrading : {true, false}) {
        SCOPED_TRACE(degrading ? "degrading" : "healthy");
        LauncherFixture launcher(SecondRun());
        launcher.Step(1);
        WriteHistory(degrading);
        ASSERT_TRUE(StepUntil(launcher, [] { return LauncherMainScript::eGAME_STATE == GAME_STATE::WARNING; }, 2000));
        ASSERT_TRUE(StepUntil(launcher, [&] { return Active(launcher, "Canvas/WarningPanel/Warning_BTN/Agree"); }, 1000));
        launcher.QueueKeys({engine::Key::Return});
        ASSERT_TRUE(StepUntil(launcher, [] { return LauncherMainScript::eGAME_STATE == GAME_STATE::COMMANDPOST; }, 200));
        // The record is read off the main thread: give it time, then look.
        StepUntil(launcher, [&] { return Active(launcher, mark); }, 400);
        EXPECT_EQ(Active(launcher, mark), degrading);
        if (degrading) {
            EXPECT_EQ(TextOf(launcher, mark + "/Label"), "DEGRADING");
            ScreenshotFolder(launcher).Shoot("command-post-health-mark.png");
        }
    }
}

}  // namespace
