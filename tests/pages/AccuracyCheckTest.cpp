// The five-point accuracy check on the real main loop of a device run: the sensor board is the
// device simulator's forward model, whose shot messages reach the plugin's line, so every shot
// takes the whole road (parser, solver, rounding, the tap on the page). The figures are held
// against the solver's own round trip computed here with a fresh solver, and against the
// round-trip bound of the solver's tests.

#include "support/DrawnContrast.h"
#include "support/LauncherFixture.h"
#include "support/RecordingDevicePlugin.h"
#include "support/ScreenshotFolder.h"
#include "support/TempDir.h"

#include "DeviceSimulator.h"

#include "engine/GameObject.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "host/sdl/HeadlessFrontend.h"
#include "pages/LauncherUIAccuracyPage.h"
#include "pages/LauncherUISensorPage.h"
#include "shell/LauncherMainScript.h"
#include "solver/KestrionMath.h"
#include "solver/SensorForwardModel.h"
#include "storage/AccuracyResults.h"
#include "storage/ZRFileManager.h"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>

namespace {

using devsim::DeviceSimulator;
using Page = LauncherUIAccuracyPage;

// The worst distance the solver's round trip over the whole screen may show (its tests measured
// 3.5 mm near the frame's edges and hold it below 4 mm).
constexpr double kRoundTripBoundMm = 4.0;
constexpr double kTemperature = 22.0;
const std::string kPanel = "Canvas/AccuracyCheck Panel/";

// The 27-inch profile of a new device, as shipped.
const KestrionMath::SensorProfile& Profile27()
{
    static const KestrionMath::SensorProfile profile = [] {
        std::ifstream in(std::string(VLX_SOURCE_DIR) + "/resources/Config/warning_27.json");
        return *KestrionMath::SensorProfile::Parse(nlohmann::ordered_json::parse(in));
    }();
    return profile;
}

KestrionMath::Coords MmPerPixel()
{
    const auto& p = Profile27();
    return {p.monitorSizeMm.x / p.monitorSizePixel.x, p.monitorSizeMm.y / p.monitorSizePixel.y};
}

// The solver's round trip for one aimed point, as its own tests run it, with the whole-pixel
// rounding of the device link: the distance in mm between where a shot was aimed and where it is
// solved.
double RoundTripMm(engine::Vector2 shotAt, engine::Vector2 target)
{
    const KestrionMath::SensorForwardModel model(Profile27());
    const KestrionMath::Coords fromTop{shotAt.x, 1920.0 - shotAt.y};
    const auto counts = model.CountsForScreenPoint(fromTop, kTemperature, 4, 0);
    KestrionMath::NewMath solver;
    solver.SetSetting(Profile27());
    solver.NewFiguresStart(counts[0], counts[1], counts[2], counts[3], kTemperature, 4, 0);
    const KestrionMath::Coords solved = solver.ScreenPoint();
    const double x = std::nearbyint(solved.x);
    const double y = 1920.0 - std::nearbyint(solved.y);
    return std::hypot((x - target.x) * MmPerPixel().x, (y - target.y) * MmPerPixel().y);
}

// A device run with the simulated board, on the sensor check with the board connected.
struct CheckedDevice {
    explicit CheckedDevice(std::filesystem::path storage = {}) : launcher(DeviceRun(plugin, std::move(storage)))
    {
        DeviceSimulator::Options simOptions;
        simOptions.profileDir = std::filesystem::path(VLX_SOURCE_DIR) / "resources/Config";
        simOptions.temperature = kTemperature;
        sim = std::make_unique<DeviceSimulator>(simOptions);
        std::string error;
        EXPECT_TRUE(sim->SetScreenType(4, "N", error)) << error;
        launcher.Step(1);
        LauncherMainScript::eGAME_STATE = GAME_STATE::SENSORCHECK;
        launcher.OpenInputGate();
        Board(R"({"DEV":424})");
    }
    ~CheckedDevice() { Page::fToleranceMm = Page::kDefaultToleranceMm; }

    static LauncherFixture::Options DeviceRun(RecordingDevicePlugin& plugin, std::filesystem::path storage)
    {
        LauncherFixture::Options options;
        options.plugin = &plugin;
        options.existingSettings = storage.empty();
        options.storage = std::move(storage);
        return options;
    }

    void Board(const std::string& text)
    {
        plugin.usb.handlers.MsgReadData(text);
        launcher.Step(2);  // queued, then dispatched
    }
    void Tap(const std::string& path)
    {
        const engine::Vector2 at = launcher.ScreenPointOf(path);
        launcher.MainScript()->OnTouchesEnded(at.x, at.y);
        launcher.Step(1);
    }
    // From the sensor check, by its button, as an operator gets there.
    void OpenFromSensorCheck()
    {
        LauncherUISensorPage::Instance()->StartShow();
        Tap("Canvas/SensorCheck Panel/Accuracy Image");
        ASSERT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::ACCURACYCHECK);
    }
    void ShootAt(engine::Vector2 pixel) { Board(sim->ShotMessage(sim->CountsForPoint(pixel.x, pixel.y))); }
    // Every target, each shot offset by this many mm to the right.
    void ShootAllTargets(double offsetMm = 0)
    {
        for (const Page::Target& target : Page::kTargetPoints) {
            ShootAt({target.pixel.x + static_cast<float>(offsetMm / MmPerPixel().x), target.pixel.y});
        }
    }
    std::string TextOf(const std::string& path)
    {
        return launcher.World().FindPath(kPanel + path)->GetComponent<engine::Text>()->text;
    }
    bool Shown(const std::string& path) { return launcher.World().FindPath(kPanel + path)->ActiveInHierarchy(); }

    RecordingDevicePlugin plugin;
    LauncherFixture launcher;
    std::unique_ptr<DeviceSimulator> sim;
};

class AccuracyCheckTest : public ::testing::Test, protected CheckedDevice {};

TEST_F(AccuracyCheckTest, ExactAimGivesTheSolversRoundTripFiguresAndPasses)
{
    OpenFromSensorCheck();
    EXPECT_EQ(TextOf("Prompt Text"), "SHOOT THE TARGET   1 / 5\nCENTRE");
    ShootAllTargets();

    const AccuracyResults::Stored stored = AccuracyResults::Read();
    ASSERT_EQ(stored.status, LibAES256::Stored::Status::Ok) << stored.reason;
    ASSERT_EQ(stored.results.size(), 1U);
    const AccuracyResult& result = stored.results.front();
    double sum = 0;
    double worst = 0;
    for (std::size_t i = 0; i < Page::kTargets; ++i) {
        const engine::Vector2 target = Page::kTargetPoints[i].pixel;
        const double expected = RoundTripMm(target, target);
        EXPECT_NEAR(result.errorsMm[i], expected, 1e-9) << Page::kTargetPoints[i].name;
        EXPECT_LT(result.errorsMm[i], kRoundTripBoundMm) << Page::kTargetPoints[i].name;
        EXPECT_EQ(TextOf(fmt::format("Results/Row {}/Value", i + 1)), fmt::format("○ {:.1f} mm", expected));
        sum += expected;
        worst = std::max(worst, expected);
    }
    EXPECT_NEAR(result.meanMm, sum / 5, 1e-9);
    EXPECT_NEAR(result.maxMm, worst, 1e-9);
    EXPECT_TRUE(result.pass);
    EXPECT_EQ(result.toleranceMm, 10.0);
    EXPECT_EQ(TextOf("Summary/Verdict Text"), "PASS");
    EXPECT_EQ(TextOf("Summary/Figures Text"),
              fmt::format("MEAN  {:.1f} mm      MAX  {:.1f} mm\nTOLERANCE  10.0 mm", sum / 5, worst));
    EXPECT_FALSE(Shown("Target Image"));
    EXPECT_TRUE(Shown("Again Image"));
}

TEST_F(AccuracyCheckTest, AnAimOffBy15MmFailsAndTheSettingsToleranceDecides)
{
    OpenFromSensorCheck();
    ShootAllTargets(15.0);
    auto stored = AccuracyResults::Read();
    ASSERT_EQ(stored.results.size(), 1U);
    for (std::size_t i = 0; i < Page::kTargets; ++i) {
        const engine::Vector2 target = Page::kTargetPoints[i].pixel;
        const engine::Vector2 aimed{target.x + static_cast<float>(15.0 / MmPerPixel().x), target.y};
        EXPECT_NEAR(stored.results[0].errorsMm[i], RoundTripMm(aimed, target), 1e-9) << i;
        EXPECT_NEAR(stored.results[0].errorsMm[i], 15.0, kRoundTripBoundMm) << i;
        EXPECT_EQ(TextOf(fmt::format("Results/Row {}/Value", i + 1)),
                  fmt::format("✖ {:.1f} mm", stored.results[0].errorsMm[i]))
            << "a figure beyond the tolerance is marked, not only coloured";
    }
    EXPECT_FALSE(stored.results[0].pass);
    EXPECT_GT(stored.results[0].maxMm, 10.0);
    EXPECT_EQ(TextOf("Summary/Verdict Text"), "FAIL");

    // "S" starts over; with a tolerance of 20 mm the same aim passes.
    Page::fToleranceMm = 20.0;
    launcher.MainScript()->OnKeypadBegan("S");
    EXPECT_TRUE(Shown("Target Image"));
    EXPECT_FALSE(Shown("Summary"));
    ShootAllTargets(15.0);
    stored = AccuracyResults::Read();
    ASSERT_EQ(stored.results.size(), 2U);
    EXPECT_TRUE(stored.results[1].pass);
    EXPECT_EQ(stored.results[1].toleranceMm, 20.0);
    EXPECT_EQ(TextOf("Summary/Verdict Text"), "PASS");
}

// The figures and the verdict as the renderer draws them, read back from the frame: within and
// beyond the tolerance both readable (WCAG AA, 4.5:1) on what lies behind them.
TEST_F(AccuracyCheckTest, FiguresAndVerdictsAreReadableWhereTheyAreDrawn)
{
    OpenFromSensorCheck();
    struct Run {
        double offsetMm;
        const char* what;
        bool (*isKind)(drawncontrast::Rgb);
    };
    for (const Run& run : {Run{0, "within", drawncontrast::Greenish}, Run{15, "beyond", drawncontrast::Reddish}}) {
        if (run.offsetMm > 0) {
            launcher.MainScript()->OnKeypadBegan("S");  // again
        }
        ShootAllTargets(run.offsetMm);
        launcher.Step(2);
        const auto frame = launcher.Frontend().Capture(launcher.World());
        ASSERT_NE(frame, nullptr);
        std::vector<std::string> texts{"Summary/Verdict Text"};
        for (std::size_t i = 0; i < Page::kTargets; ++i) {
            texts.push_back(fmt::format("Results/Row {}/Value", i + 1));
        }
        for (const std::string& path : texts) {
            const drawncontrast::Measured measured =
                drawncontrast::Measure(*frame, *launcher.World().FindPath(kPanel + path), run.isKind);
            ASSERT_GT(measured.textPixels, 150U) << run.what << " " << path;
            EXPECT_GE(measured.WorstRatio(), 4.5) << run.what << " " << path << ": " << *measured.text << " gives "
                                                  << measured.WorstRatio() << ":1";
        }
    }
}

TEST_F(AccuracyCheckTest, TheKeypadAndTheBackButtonReturnToTheSensorCheck)
{
    OpenFromSensorCheck();
    ShootAt(Page::kTargetPoints[0].pixel);
    launcher.MainScript()->OnKeypadBegan("SM");
    launcher.Step(1);
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::SENSORCHECK);
    EXPECT_TRUE(launcher.World().FindPath("Canvas/SensorCheck Panel")->ActiveInHierarchy());
    EXPECT_FALSE(launcher.World().FindPath("Canvas/AccuracyCheck Panel")->ActiveInHierarchy());
    EXPECT_EQ(AccuracyResults::Read().status, LibAES256::Stored::Status::Missing) << "an unfinished check is not kept";

    // Opened again, it starts from the first target; the back button works by a shot too.
    OpenFromSensorCheck();
    EXPECT_EQ(TextOf("Prompt Text"), "SHOOT THE TARGET   1 / 5\nCENTRE");
    EXPECT_EQ(TextOf("Results/Row 1/Value"), "SHOOT");
    Tap(kPanel + "Back Image");
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::SENSORCHECK);
}

TEST_F(AccuracyCheckTest, TheLast20AreKeptOldestDropped)
{
    for (int i = 0; i < 20; ++i) {
        AccuracyResult seeded = AccuracyResult::FromErrors({}, {1, 1, 1, 1, 1}, 10);
        seeded.time = fmt::format("2026-01-01T00:00:{:02}Z", i);
        ASSERT_TRUE(AccuracyResults::Add(seeded));
    }
    OpenFromSensorCheck();
    ShootAllTargets();
    const AccuracyResults::Stored stored = AccuracyResults::Read();
    ASSERT_EQ(stored.results.size(), 20U);
    EXPECT_EQ(stored.results.front().time, "2026-01-01T00:00:01Z");
    EXPECT_EQ(stored.results[18].time, "2026-01-01T00:00:19Z");
    EXPECT_NE(stored.results.back().meanMm, 1.0) << "the newest is the page's";
}

// A check whose result cannot be stored says so on its summary instead of passing in silence.
TEST_F(AccuracyCheckTest, AResultThatCannotBeKeptIsSaidSo)
{
    std::filesystem::create_directories(ZRFileManager::AccuracyResultsPath() / "in the way");
    OpenFromSensorCheck();
    ShootAllTargets();
    EXPECT_EQ(TextOf("Summary/Verdict Text"), "PASS");
    EXPECT_NE(TextOf("Summary/Figures Text").find("THE RESULT COULD NOT BE SAVED."), std::string::npos)
        << TextOf("Summary/Figures Text");
}

class AccuracyAfterRestartTest : public ::testing::Test {
protected:
    TempDir storage;
};

TEST_F(AccuracyAfterRestartTest, TheResultsDecryptAfterARestart)
{
    std::optional<AccuracyResult> first;
    {
        CheckedDevice run(storage.Path());
        run.OpenFromSensorCheck();
        run.ShootAllTargets();
        first = AccuracyResults::Read().results.at(0);
    }
    LauncherFixture::Options options;
    options.storage = storage.Path();
    LauncherFixture restarted(options);
    const AccuracyResults::Stored stored = AccuracyResults::Read();
    ASSERT_EQ(stored.status, LibAES256::Stored::Status::Ok) << stored.reason;
    ASSERT_EQ(stored.results.size(), 1U);
    EXPECT_EQ(stored.results[0].time, first->time);
    EXPECT_EQ(stored.results[0].errorsMm, first->errorsMm);
    // The stored bytes are the cipher's, not the text.
    std::ifstream in(ZRFileManager::AccuracyResultsPath(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find("errors"), std::string::npos);
    EXPECT_EQ(bytes.size() % 16, 0U);
}

// An operator's hand is off by a few mm on both axes: each row is the distance the solver's round
// trip gives for that aim, and near the hand's own (within the rounding to whole pixels and the
// solver's error). The two pictures are a check under way and the summary of such a check.
TEST_F(AccuracyCheckTest, AScatterOnBothAxesIsMeasuredAsAimed)
{
    constexpr std::array<std::array<double, 2>, Page::kTargets> kScatterMm{
        {{1.5, -0.8}, {2.4, 1.9}, {-3.1, 0.6}, {0.9, -4.2}, {-1.7, -2.3}}};
    const auto aimedAt = [&](std::size_t i) {
        const engine::Vector2 target = Page::kTargetPoints[i].pixel;
        return engine::Vector2{target.x + static_cast<float>(kScatterMm[i][0] / MmPerPixel().x),
                               target.y + static_cast<float>(kScatterMm[i][1] / MmPerPixel().y)};
    };
    ScreenshotFolder camera(launcher);
    OpenFromSensorCheck();
    ShootAt(aimedAt(0));
    launcher.Step(2);
    camera.ShootAndCompare("accuracy-check-target.png");
    for (std::size_t i = 1; i < Page::kTargets; ++i) {
        ShootAt(aimedAt(i));
    }
    launcher.Step(2);
    for (std::size_t i = 0; i < Page::kTargets; ++i) {
        const double expected = RoundTripMm(aimedAt(i), Page::kTargetPoints[i].pixel);
        EXPECT_EQ(TextOf(fmt::format("Results/Row {}/Value", i + 1)), fmt::format("○ {:.1f} mm", expected));
        EXPECT_NEAR(expected, std::hypot(kScatterMm[i][0], kScatterMm[i][1]), 0.5) << i;
    }
    EXPECT_EQ(TextOf("Summary/Verdict Text"), "PASS");
    camera.ShootAndCompare("accuracy-summary.png");
}

}  // namespace
