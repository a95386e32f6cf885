/*
 * Runs a launcher inside LauncherFixture frame by frame and checks how its main loop reacts to
 * page codes, overlays, focus changes, taps, keys and the joystick. A typical test writes the
 * static LauncherMainScript::eGAME_STATE, opens a page through its Instance(), lets some frames
 * pass and then reads the state, the active flag of panels or the number of tap marks. State and
 * pages are reached through statics, so the order of opening, entering and stepping matters: a
 * frame in between may already move the state. The larger tables of cases run as parameterized
 * tests, and device calls are counted by a RecordingDevicePlugin.
 */
#include "support/LauncherFixture.h"
#include "support/RecordingDevicePlugin.h"

#include "device/ZRSerialInterface.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "host/sdl/HeadlessFrontend.h"
#include "pages/GameSettingPage.h"
#include "pages/LauncherUIAnnouncementPage.h"
#include "pages/LauncherUIBootPage.h"
#include "pages/LauncherUICommandPost.h"
#include "pages/LauncherUIMasterCommand.h"
#include "pages/LauncherUINoticePage.h"
#include "pages/LauncherUIPackageManagerPage.h"
#include "pages/LauncherUISensorPage.h"
#include "pages/LauncherUISettingPage.h"
#include "pages/LauncherUIUpdatePage.h"
#include "pages/LauncherUIWarningPage.h"
#include "shell/InputDisplay.h"
#include "shell/LauncherMainScript.h"
#include "storage/Config.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using engine::Key;

// A tap on any page leaves a mark, on a control or not; this one is on the screen.
constexpr engine::Vector2 kTapSpot{540, 400};

// Options for a start with settings already stored, which has the shorter input gate of 3 s
// instead of 5 s. The plugin is passed as a bare pointer, so the caller must keep it alive as long
// as the launcher.
LauncherFixture::Options SecondRun(RecordingDevicePlugin* plugin = nullptr)
{
    LauncherFixture::Options options;
    options.existingSettings = true;
    options.plugin = plugin;
    return options;
}

// GoogleTest builds a new object of this class for each test, so each one gets its own launcher
// that has already run one frame when the body starts.
class MainLoopTest : public ::testing::Test {
protected:
    explicit MainLoopTest(LauncherFixture::Options options = SecondRun()) : launcher(std::move(options))
    {
        launcher.Step(1);  // the scene start
    }

    LauncherMainScript& Script() { return *launcher.MainScript(); }
    // Also works for closed panels, since the lookup finds inactive objects too. The result is
    // dereferenced unchecked, so the name must exist in the scene.
    bool Shown(const char* panel) { return launcher.World().FindByName(panel)->ActiveSelf(); }
    // An accepted tap adds one child to the display layer, so this count tells whether a page
    // reacted.
    std::size_t Marks() { return InputDisplay::Instance()->Layer()->ChildCount(); }
    // Steps until the script itself reports the gate open, so tests need not know how long that
    // takes. Call it before Enter(): the frames it runs also run the state machine, which could
    // move an entered state on.
    void OpenGate()
    {
        while (!Script().bIsInstallBootCheck) {
            launcher.Step(1);
        }
    }
    // The main loop reads the state from the next frame on.
    void Enter(GAME_STATE state) { LauncherMainScript::eGAME_STATE = state; }

    LauncherFixture launcher;
};

TEST_F(MainLoopTest, StartUpClosesEveryPageThenBootsToTheWarningPages)
{
    // Every page found every object it looks up in the scene.
    for (const auto& line : launcher.Log().Lines()) {
        // Only error lines that mention one of these parts fail the test; errors from elsewhere in
        // the log are let through.
        for (const char* part : {"LauncherUI", "GameSettingPage", "LauncherMainScript", "AudioPlayer", "InputDisplay"}) {
            EXPECT_FALSE(line.level == engine::LogLevel::Error && line.text.find(part) != std::string::npos) << line.text;
        }
    }
    // The state is already PORTOPEN after the first frame, but no panel is open yet; the boot
    // panel follows within the next two frames.
    for (const char* panel : {"BootPanel", "WarningPanel", "CommandPostUIPanel", "AnnouncementUIPanel", "Setting Panel",
                              "SensorCheck Panel", "UpdateUIPanel", "NoticeUIPanel", "PackageManagerUIPanel",
                              "Network Packages", "Cursor"}) {
        EXPECT_FALSE(Shown(panel)) << panel;
    }
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::PORTOPEN);
    EXPECT_TRUE(Script().bIsRunLauncher);
    EXPECT_EQ(LauncherMainScript::strOS, "0");

    launcher.Step(2);
    EXPECT_TRUE(Shown("BootPanel")) << "PORTOPEN shows the boot panel at once";
    EXPECT_TRUE(launcher.World().FindByName("Ver Text")->GetComponent<engine::Text>()->text.starts_with("VER : 1."));
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::PORTOPEN);
    launcher.RunFor(1.0);
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::BOOT);
    EXPECT_EQ(launcher.PlayedClips(), std::vector<std::string>{"Opening_BGM"});

    // The two runs bracket the end of the boot page: 14.0 s after the check above it is still up,
    // and at 14.3 s the warning page has replaced it.
    launcher.RunFor(14.0);
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::BOOT);
    launcher.RunFor(0.3);
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::WARNING);
    EXPECT_TRUE(Shown("WarningPanel"));
    EXPECT_FALSE(Shown("BootPanel"));
}

// The sensor check opens its popup over the page when no sensor board is connected.
void BoardConnected()
{
    ZRSerialInterface::Instance()->bIsConnectSensor = true;
}

// One row of the state machine: the page of the state is open and reports a code.
struct Transition {
    const char* name;
    // Written straight into the static state, so a row needs no walk through the states before it.
    GAME_STATE from;
    std::function<void()> open;
    // Runs between two frames; the single frame after it must read the code and switch the pages.
    std::function<void()> report;
    GAME_STATE to;
    // Panel names that must be open after the change. An empty list here or in hidden means that
    // nothing is checked on that side.
    std::vector<const char*> shown;
    std::vector<const char*> hidden;
    bool actsAtOnce = false;  // the state's action needs no code
};

// The rows are built when GoogleTest registers the tests, before any launcher exists. That is why
// the page calls sit in lambdas: Instance() is then looked up while the test runs, on the pages of
// that test's launcher.
const std::vector<Transition>& Transitions()
{
    using G = GAME_STATE;
    // Most rows write m_nRet directly, while the settings page reports through SetProc() and the
    // master command row through MasterSlaveShow(true), which leaves code 10 in the command post.
    // Rows whose target equals their start check that a code without a meaning in that state
    // changes nothing.
    static const std::vector<Transition> rows{
        {"BootEnds", G::BOOT, [] { LauncherUIBootPage::Instance()->StartShow(); },
         [] { LauncherUIBootPage::Instance()->m_nRet = 1; }, G::WARNING, {"WarningPanel"}, {"BootPanel"}},
        {"CommandPostToSettings", G::COMMANDPOST, [] { LauncherUICommandPost::Instance()->StartShow(); },
         [] { LauncherUICommandPost::Instance()->m_nRet = 1; }, G::SETTING, {"Setting Panel", "GameSettingPanel"},
         {"CommandPostUIPanel"}},
        {"CommandPostQuits", G::COMMANDPOST, [] { LauncherUICommandPost::Instance()->StartShow(); },
         [] { LauncherUICommandPost::Instance()->m_nRet = 2; }, G::END, {"CommandPostUIPanel"}, {}},
        {"CommandPostToAnnouncements", G::COMMANDPOST, [] { LauncherUICommandPost::Instance()->StartShow(); },
         [] { LauncherUICommandPost::Instance()->m_nRet = 3; }, G::ANNOUNCEMENT, {"AnnouncementUIPanel"},
         {"CommandPostUIPanel"}},
        {"CommandPostToMasterCommand", G::COMMANDPOST, [] { LauncherUICommandPost::Instance()->StartShow(); },
         [] { LauncherUICommandPost::Instance()->MasterSlaveShow(true); }, G::MASTERCOMMAND, {},
         {"CommandPostUIPanel"}},
        {"CommandPostOtherCodeStays", G::COMMANDPOST, [] { LauncherUICommandPost::Instance()->StartShow(); },
         [] { LauncherUICommandPost::Instance()->m_nRet = 5; }, G::COMMANDPOST, {"CommandPostUIPanel"}, {}},
        {"AnnouncementsBack", G::ANNOUNCEMENT, [] { LauncherUIAnnouncementPage::Instance()->StartShow(); },
         [] { LauncherUIAnnouncementPage::Instance()->m_nRet = 2; }, G::COMMANDPOST, {"CommandPostUIPanel"},
         {"AnnouncementUIPanel"}},
        {"AnnouncementsOtherCodeStays", G::ANNOUNCEMENT, [] { LauncherUIAnnouncementPage::Instance()->StartShow(); },
         [] { LauncherUIAnnouncementPage::Instance()->m_nRet = 1; }, G::ANNOUNCEMENT, {"AnnouncementUIPanel"}, {}},
        {"SettingsBack", G::SETTING, [] { LauncherUISettingPage::Instance()->StartShow(); },
         [] { LauncherUISettingPage::Instance()->SetProc(1); }, G::COMMANDPOST, {"CommandPostUIPanel"},
         {"Setting Panel", "GameSettingPanel"}},
        {"SettingsToSensorCheck", G::SETTING,
         [] {
             // Must come before the report: the sensor page opens within the one frame that
             // follows it, and without a board its popup would come up as well.
             BoardConnected();
             LauncherUISettingPage::Instance()->StartShow();
         },
         [] { LauncherUISettingPage::Instance()->SetProc(3); }, G::SENSORCHECK, {"SensorCheck Panel"},
         {"Setting Panel"}},
        {"SettingsToPackageManager", G::SETTING, [] { LauncherUISettingPage::Instance()->StartShow(); },
         [] { LauncherUISettingPage::Instance()->SetProc(13); }, G::PACKAGEMANAGER, {"PackageManagerUIPanel"},
         {"Setting Panel"}},
        {"SensorCheckBack", G::SENSORCHECK,
         [] {
             BoardConnected();
             LauncherUISensorPage::Instance()->StartShow();
         },
         [] { LauncherUISensorPage::Instance()->m_nRet = 1; }, G::SETTING, {"Setting Panel", "GameSettingPanel"},
         {"SensorCheck Panel"}},
        {"MasterCommandBack", G::MASTERCOMMAND, [] { LauncherUIMasterCommand::Instance()->StartShow(); },
         [] { LauncherUIMasterCommand::Instance()->m_nRet = 2; }, G::COMMANDPOST, {"CommandPostUIPanel"},
         {"Network Packages"}},
        {"PackageManagerBack", G::PACKAGEMANAGER, [] { LauncherUIPackageManagerPage::Instance()->StartShow(); },
         [] { LauncherUIPackageManagerPage::Instance()->m_nRet = 1; }, G::SETTING,
         {"Setting Panel", "GameSettingPanel"}, {"PackageManagerUIPanel"}},
        {"RunAppWaits", G::RUNAPP, [] {}, [] {}, G::WAITING, {}, {}, true},
        {"WaitingStays", G::WAITING, [] { LauncherUICommandPost::Instance()->StartShow(); },
         [] { LauncherUICommandPost::Instance()->m_nRet = 1; }, G::WAITING, {"CommandPostUIPanel"}, {}},
        {"NoticeLeavesTheStateToThePopup", G::NOTICE, [] { LauncherUICommandPost::Instance()->StartShow(); },
         [] { LauncherUICommandPost::Instance()->m_nRet = 1; }, G::NOTICE, {"CommandPostUIPanel"}, {}},
    };
    return rows;
}

// MainLoopTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class StateMachineTest : public MainLoopTest, public ::testing::WithParamInterface<Transition> {};

TEST_P(StateMachineTest, PageCodeMovesTheStateAndSwitchesPages)
{
    const Transition& row = GetParam();
    Enter(row.from);
    row.open();
    // A frame without a code must leave the state alone. The RUNAPP row skips this, because that
    // frame would already take it to WAITING and the assertion would fail.
    if (!row.actsAtOnce) {
        launcher.Step(1);
        ASSERT_EQ(LauncherMainScript::eGAME_STATE, row.from) << "code 0 stays";
    }
    row.report();
    // Exactly one frame: the state change and the switch of panels have to happen together, with
    // no frame in between showing the wrong page.
    launcher.Step(1);
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, row.to);
    for (const char* panel : row.shown) {
        EXPECT_TRUE(Shown(panel)) << panel;
    }
    for (const char* panel : row.hidden) {
        EXPECT_FALSE(Shown(panel)) << panel;
    }
}

// Rows print by name in test output.
void PrintTo(const Transition& row, std::ostream* out)
{
    *out << row.name;
}

// The row name becomes part of the test name, so it must be unique and made of letters and digits,
// without spaces.
INSTANTIATE_TEST_SUITE_P(Rows, StateMachineTest, ::testing::ValuesIn(Transitions()),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(MainLoopTest, AgreeingShowsTheCommandPostOneSecondLaterAndNothingElseMeanwhile)
{
    Enter(GAME_STATE::WARNING);
    LauncherUIWarningPage::Instance()->StartShow();
    launcher.Step(1);
    LauncherUIWarningPage::Instance()->m_nRet = 1;
    // This frame reads the code and starts the wait. The checks below bracket it: 0.9 s later the
    // warning page is still up, and at 1.05 s the command post has taken over.
    launcher.Step(1);
    LauncherUICommandPost::Instance()->m_nRet = 1;  // read by nobody during the wait
    launcher.RunFor(0.9);
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::WARNING);
    EXPECT_TRUE(Shown("WarningPanel"));
    launcher.RunFor(0.15);
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::COMMANDPOST);
    EXPECT_TRUE(Shown("CommandPostUIPanel"));
    EXPECT_FALSE(Shown("WarningPanel"));
    // If the code 1 written during the wait had survived, the command post would have moved on to
    // SETTING within this second.
    launcher.RunFor(1.0);
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::COMMANDPOST) << "entering the page cleared its code";
}

TEST_F(MainLoopTest, MasterCommandCodeIsClearedOnlyWhenTheChooserCloses)
{
    Enter(GAME_STATE::COMMANDPOST);
    LauncherUICommandPost::Instance()->StartShow();
    LauncherUICommandPost::Instance()->MasterSlaveShow(true);
    // MasterSlaveShow(true) has set code 10, which takes the state to MASTERCOMMAND. Unlike other
    // changes of page, this one leaves the code standing.
    launcher.Step(2);
    ASSERT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::MASTERCOMMAND);
    LauncherUIMasterCommand::Instance()->StartShow();
    launcher.Step(3);
    EXPECT_EQ(LauncherUICommandPost::Instance()->m_nRet, 10) << "the command post is only hidden";

    LauncherUIMasterCommand::Instance()->m_nRet = 2;
    launcher.Step(1);
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::COMMANDPOST);
    EXPECT_EQ(LauncherUICommandPost::Instance()->m_nRet, 0);
    // A code 10 left behind would send the state back to MASTERCOMMAND in the next frame; several
    // frames show that it is really gone.
    launcher.Step(3);
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::COMMANDPOST) << "the chooser does not reopen by itself";
}

// Each overlay gives back the state it covered, also when a popup opens over the PIN page and
// when the popup is opened again for the next message; the popup's opener may name another one.
TEST_F(MainLoopTest, OverlaysGiveBackTheStateTheyCovered)
{
    Enter(GAME_STATE::SETTING);
    // No frames are run here: entering and leaving an overlay change the static state at once.
    LauncherMainScript::EnterOverlay(GAME_STATE::OPERATORLOCK);
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::OPERATORLOCK);
    LauncherMainScript::EnterOverlay(GAME_STATE::NOTICE);
    // Opening the popup a second time must not record NOTICE as the covered state. A single
    // LeaveOverlay() then leads back to OPERATORLOCK, and the next one to SETTING.
    LauncherMainScript::EnterOverlay(GAME_STATE::NOTICE);
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::NOTICE);
    LauncherMainScript::LeaveOverlay(GAME_STATE::NOTICE);
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::OPERATORLOCK);
    LauncherMainScript::LeaveOverlay(GAME_STATE::OPERATORLOCK);
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::SETTING);

    LauncherMainScript::EnterOverlay(GAME_STATE::NOTICE);
    // The second argument wins over the remembered state: SETTING was covered, yet COMMANDPOST
    // follows.
    LauncherMainScript::LeaveOverlay(GAME_STATE::NOTICE, GAME_STATE::COMMANDPOST);
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::COMMANDPOST);
}

// Stands apart from MainLoopTest because that constructor already runs a frame, at which point a
// plugin held as a member of a derived class would not exist yet.
class PluginMainLoopTest : public ::testing::Test {
protected:
    // Must stay declared before the launcher: members are built in order and destroyed in reverse,
    // so the plugin exists when its address is handed over and outlives the launcher that uses it.
    RecordingDevicePlugin plugin;
    LauncherFixture launcher{SecondRun(&plugin)};

    PluginMainLoopTest() { launcher.Step(1); }
    LauncherMainScript& Script() { return *launcher.MainScript(); }
};

TEST_F(PluginMainLoopTest, EndQuitsOnceAndShutsTheDeviceDown)
{
    LauncherMainScript::eGAME_STATE = GAME_STATE::COMMANDPOST;
    LauncherUICommandPost::Instance()->StartShow();
    launcher.Step(1);
    LauncherUICommandPost::Instance()->m_nRet = 2;
    // Code 2 only changes the state to END. The quit request comes from END's own action one frame
    // later, which also moves on to WAITING.
    launcher.Step(1);
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::END);
    EXPECT_FALSE(launcher.World().QuitRequested());
    launcher.Step(1);
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::WAITING);
    EXPECT_TRUE(launcher.World().QuitRequested());
    // WAITING must not repeat the shutdown, so both counters still stand at 1 after ten more
    // frames.
    launcher.Step(10);
    EXPECT_EQ(plugin.shutdowns, 1);
    EXPECT_EQ(plugin.powerOffs, 1);

    const std::size_t marks = InputDisplay::Instance()->Layer()->ChildCount();
    Script().OnTouchesEnded(kTapSpot.x, kTapSpot.y);
    Script().OnKeypadBegan("SLR");
    EXPECT_EQ(InputDisplay::Instance()->Layer()->ChildCount(), marks) << "no page reacts any more";
}

TEST_F(PluginMainLoopTest, MemoryIsFreedAtStartAndEveryHour)
{
    EXPECT_EQ(plugin.packages.cleanRams, 1);
    // Puts the counter just below the hour of 3600 s: 0.05 s later it is at about 3599.95 and
    // nothing happens, and another 0.1 s carries it over. It then starts again near zero, which
    // the last check confirms.
    Script().cleanTime = 3599.9f;
    launcher.RunFor(0.05);
    EXPECT_EQ(plugin.packages.cleanRams, 1);
    launcher.RunFor(0.1);
    EXPECT_EQ(plugin.packages.cleanRams, 2);
    EXPECT_LT(Script().cleanTime, 0.2f);
}

TEST_F(PluginMainLoopTest, FocusLossReleasesTheLinesAndRegainingItReturnsToTheCommandPost)
{
    LauncherMainScript::eGAME_STATE = GAME_STATE::MASTERCOMMAND;
    LauncherUIMasterCommand::Instance()->StartShow();
    LauncherUICommandPost::Instance()->PackageCheck(true, "RUNNING");
    launcher.Step(1);
    // Leaves a mark on the screen, so that the check for an empty layer after regaining focus
    // proves something.
    InputDisplay::Instance()->Display(100, 100);

    // The change is only queued here and takes effect in the following step.
    launcher.Frontend().QueueFocusChange(false);
    launcher.Step(1);
    EXPECT_EQ(plugin.internal.disconnects, 1);
    EXPECT_EQ(plugin.usb.disconnects, 1);
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::MASTERCOMMAND);

    // Start-up may have connected before, so the reconnect is counted relative to this value.
    const int connectsBefore = plugin.internal.connects;
    launcher.Frontend().QueueFocusChange(true);
    launcher.Step(2);
    EXPECT_EQ(plugin.internal.connects, connectsBefore + 1);
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::COMMANDPOST);
    EXPECT_TRUE(launcher.World().FindByName("CommandPostUIPanel")->ActiveSelf());
    EXPECT_EQ(InputDisplay::Instance()->Layer()->ChildCount(), 0U);

    EXPECT_TRUE(LauncherUICommandPost::Instance()->BusyOverlayShown());
    launcher.RunFor(3.1);
    EXPECT_FALSE(LauncherUICommandPost::Instance()->BusyOverlayShown()) << "released 3 s after regaining focus";
}

// The input gate: 3 s after start, 5 s on a first run (which also answers the full-screen prompt).
struct GateCase {
    const char* name;
    bool existingSettings;
    // Seconds from the start until the gate opens. The test looks 0.1 s to either side, so 3.0
    // means closed at 2.9 s and open at 3.1 s.
    double openAfter;
    // Expected number of full-screen checks once the gate is open: none with stored settings, one
    // on a first run.
    int fullScreenChecks;
};

class GateTest : public ::testing::TestWithParam<GateCase> {};

// Builds its own launcher instead of using a fixture class, because the options depend on the
// parameter.
TEST_P(GateTest, TapsAndKeysReachPagesOnlyOnceTheGateIsOpen)
{
    const GateCase& gate = GetParam();
    RecordingDevicePlugin plugin;
    LauncherFixture::Options options = SecondRun(&plugin);
    options.existingSettings = gate.existingSettings;
    LauncherFixture launcher(options);
    launcher.Step(1);
    LauncherMainScript& script = *launcher.MainScript();
    LauncherMainScript::eGAME_STATE = GAME_STATE::COMMANDPOST;
    LauncherUICommandPost* commandPost = LauncherUICommandPost::Instance();
    commandPost->StartShow();
    engine::GameObject* layer = InputDisplay::Instance()->Layer();

    launcher.RunFor(gate.openAfter - 0.1);
    script.OnTouchesEnded(kTapSpot.x, kTapSpot.y);
    // With the gate open this key string sets the command post's code to 2, as the last lines of
    // the test show, so a code of 0 proves that the key was dropped.
    script.OnKeypadBegan("SLR");
    EXPECT_EQ(layer->ChildCount(), 0U);
    EXPECT_EQ(commandPost->m_nRet, 0);

    launcher.RunFor(0.2);
    EXPECT_EQ(plugin.fullScreenChecks, gate.fullScreenChecks);
    script.OnTouchesEnded(kTapSpot.x, kTapSpot.y);
    EXPECT_EQ(layer->ChildCount(), 1U);

    // While the progress page is shown every tap and key is dropped.
    LauncherUIUpdatePage::Instance()->StartShow();
    // The marks are counted after a full frame, so that those removed by opening the progress page
    // are gone from the layer.
    launcher.Step(1);
    ASSERT_EQ(layer->ChildCount(), 0U) << "showing the progress page clears the marks";
    script.OnTouchesEnded(kTapSpot.x, kTapSpot.y);
    script.OnKeypadBegan("SLR");
    EXPECT_EQ(layer->ChildCount(), 0U);
    EXPECT_EQ(commandPost->m_nRet, 0);
    LauncherUIUpdatePage::Instance()->Close();
    // Closing the progress page lets keys through at once, without a frame in between. No step
    // follows either, so the quit code stays readable in m_nRet.
    script.OnKeypadBegan("SLR");
    EXPECT_EQ(commandPost->m_nRet, 2);
}

// Rows print by name in test output.
void PrintTo(const GateCase& row, std::ostream* out)
{
    *out << row.name;
}

INSTANTIATE_TEST_SUITE_P(Runs, GateTest,
                         ::testing::Values(GateCase{"SecondRun", true, 3.0, 0}, GateCase{"FirstRun", false, 5.0, 1}),
                         [](const auto& row) { return std::string(row.param.name); });

// Which page a tap reaches, by state: with only that page shown, a routed tap leaves a mark.
struct Route {
    const char* name;
    GAME_STATE state;
    std::function<void()> open;
    // True if the tap must leave one mark, false if it must leave none.
    bool routed;
};

class RoutingTest : public MainLoopTest, public ::testing::WithParamInterface<Route> {};

TEST_P(RoutingTest, TapGoesToThePageOfTheState)
{
    OpenGate();
    const Route& route = GetParam();
    // The page is opened first and the state written afterwards, with no frame run before the tap,
    // so the state machine cannot change the pairing under test.
    route.open();
    Enter(route.state);
    InputDisplay::Instance()->Clear();
    // Cleared marks leave the layer only when destroyed objects are flushed. Doing that by hand
    // starts the count at zero without running a frame.
    launcher.World().FlushDestroyed();
    Script().OnTouchesEnded(kTapSpot.x, kTapSpot.y);
    EXPECT_EQ(Marks(), route.routed ? 1U : 0U);
}

const std::vector<Route>& Routes()
{
    using G = GAME_STATE;
    static const std::vector<Route> rows{
        {"Warning", G::WARNING, [] { LauncherUIWarningPage::Instance()->StartShow(); }, true},
        {"CommandPost", G::COMMANDPOST, [] { LauncherUICommandPost::Instance()->StartShow(); }, true},
        {"Announcement", G::ANNOUNCEMENT, [] { LauncherUIAnnouncementPage::Instance()->StartShow(); }, true},
        {"Setting", G::SETTING, [] { LauncherUISettingPage::Instance()->StartShow(); }, true},
        {"SettingOnAnotherPage", G::SETTING,
         [] {
             LauncherUISettingPage::Instance()->StartShow();
             // The state remains SETTING and the settings are still open, but on another of their
             // pages, where the tap leaves no mark.
             LauncherUISettingPage::Instance()->ChangePage(1);
         },
         false},
        {"SensorCheck", G::SENSORCHECK, [] { LauncherUISensorPage::Instance()->StartShow(); }, true},
        {"Notice", G::NOTICE, [] { LauncherUINoticePage::Instance()->StartShow(false); }, true},
        {"MasterCommand", G::MASTERCOMMAND, [] { LauncherUIMasterCommand::Instance()->StartShow(); }, true},
        {"PackageManager", G::PACKAGEMANAGER, [] { LauncherUIPackageManagerPage::Instance()->StartShow(); }, true},
        {"BootGetsNothing", G::BOOT, [] { LauncherUIBootPage::Instance()->StartShow(); }, false},
        {"PortOpenGetsNothing", G::PORTOPEN, [] { LauncherUIBootPage::Instance()->SetActive(true); }, false},
        {"WaitingGetsNothing", G::WAITING, [] { LauncherUICommandPost::Instance()->StartShow(); }, false},
        {"NotTheStatesPage", G::ANNOUNCEMENT, [] { LauncherUICommandPost::Instance()->StartShow(); }, false},
    };
    return rows;
}

// Rows print by name in test output.
void PrintTo(const Route& row, std::ostream* out)
{
    *out << row.name;
}

INSTANTIATE_TEST_SUITE_P(Rows, RoutingTest, ::testing::ValuesIn(Routes()),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(MainLoopTest, KeyStringsGoToThePageOfTheState)
{
    OpenGate();
    Enter(GAME_STATE::SENSORCHECK);
    // Set before the page opens, or its popup for a missing board would take the keys.
    BoardConnected();
    LauncherUISensorPage::Instance()->StartShow();
    Script().OnKeypadBegan("SM");
    EXPECT_EQ(LauncherUISensorPage::Instance()->m_nRet, 1);

    LauncherUINoticePage* notice = LauncherUINoticePage::Instance();
    // Names the state that closing the popup must return to; the last check of the test relies on
    // it.
    notice->SetLastState(GAME_STATE::SENSORCHECK);
    notice->StartShow(false);
    notice->SetNoticeButton(0);
    // The first "SM" left a 1 here and no frame has run to consume it, so it is reset to make a
    // second delivery visible.
    LauncherUISensorPage::Instance()->m_nRet = 0;
    Script().OnKeypadBegan("SM");
    EXPECT_EQ(LauncherUISensorPage::Instance()->m_nRet, 0) << "only the popup gets keys while it is open";
    Script().OnKeypadBegan("S");
    EXPECT_FALSE(Shown("NoticeUIPanel"));
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::SENSORCHECK);
}

TEST_F(MainLoopTest, ShotsFromTheDeviceLinkBecomeScreenTaps)
{
    OpenGate();
    Enter(GAME_STATE::COMMANDPOST);
    LauncherUICommandPost::Instance()->StartShow();
    engine::GameObject* layer = InputDisplay::Instance()->Layer();
    // The link gives y as the negated distance from the top edge.
    const std::vector<std::pair<float, float>> cases{{0, 960}, {-1920, -960}, {-960, 0}};
    // The mark's y is the link's y plus 960, measured from the middle of a screen 1920 high: 0 at
    // the top edge gives 960, -960 gives 0 and -1920 at the bottom gives -960. Marks pile up, so
    // the newest is the last child.
    for (const auto& [linkY, markY] : cases) {
        Script().OnTouchesEndedPort(540, linkY);
        EXPECT_FLOAT_EQ(layer->Child(layer->ChildCount() - 1)->LocalPosition().y, markY) << linkY;
    }
}

TEST_F(MainLoopTest, MouseMovesTheCursorAndClicksTap)
{
    OpenGate();
    Enter(GAME_STATE::COMMANDPOST);
    LauncherUICommandPost::Instance()->StartShow();
    const engine::Vector2 settingsButton = launcher.ScreenPointOf("Canvas/CommandPostUIPanel/Setting Image");
    // The click spans two frames. The first moves the cursor onto the button and presses without
    // any effect on the state; the second releases, which taps the button and changes the state in
    // that same frame.
    launcher.QueueClick(settingsButton);
    launcher.Step(1);
    engine::GameObject* cursor = launcher.World().FindByName("Cursor");
    EXPECT_TRUE(cursor->ActiveSelf());
    EXPECT_EQ(cursor->WorldPosition(), launcher.World().FindPath("Canvas/CommandPostUIPanel/Setting Image")->WorldPosition());
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::COMMANDPOST);
    launcher.Step(1);
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::SETTING) << "the release is the tap";
    launcher.RunFor(0.9);
    EXPECT_TRUE(cursor->ActiveSelf());
    launcher.RunFor(0.2);
    EXPECT_FALSE(cursor->ActiveSelf()) << "hidden 1 s after the mouse last moved";
}

// Builds one frame of keyboard input in which the keys of the first list go down now and those of
// the second were down already.
engine::Input Pressed(std::vector<Key> pressed, std::vector<Key> heldBefore = {})
{
    engine::Input input;
    for (Key key : heldBefore) {
        input.SetKey(key, true);
    }
    // Separates the two groups: a key set before this call counts as held, one set after it as
    // newly pressed.
    input.BeginFrame();
    for (Key key : pressed) {
        input.SetKey(key, true);
    }
    return input;
}

TEST(KeyboardTest, KeysAndCombinations)
{
    struct Case {
        std::vector<Key> pressed;
        std::vector<Key> held;
        const char* keys;
    };
    // Something must go down in this frame, so keys that are merely held give an empty string. One
    // string is reported at a time: Up wins over Control, and Right over Return. Alt turns Up into
    // "SU" whichever of the two went down last, but leaves Down as "D". Control gives "M", with
    // Alt "SM", and with Alt and Shift "SLR"; Shift alone adds nothing.
    const std::vector<Case> cases{
        {{Key::UpArrow}, {}, "U"},
        {{Key::DownArrow}, {}, "D"},
        {{Key::LeftArrow}, {}, "L"},
        {{Key::RightArrow}, {}, "R"},
        {{Key::Return}, {}, "S"},
        {{Key::LeftControl}, {}, "M"},
        {{Key::LeftControl}, {Key::LeftAlt}, "SM"},
        {{Key::LeftControl}, {Key::LeftAlt, Key::LeftShift}, "SLR"},
        {{Key::LeftControl}, {Key::LeftShift}, "M"},
        {{Key::LeftControl, Key::LeftAlt, Key::LeftShift}, {}, "SLR"},
        {{Key::UpArrow, Key::LeftControl}, {}, "U"},
        {{Key::UpArrow}, {Key::LeftAlt}, "SU"},
        {{Key::UpArrow, Key::LeftAlt}, {}, "SU"},
        {{}, {Key::UpArrow, Key::LeftAlt}, ""},
        {{Key::DownArrow}, {Key::LeftAlt}, "D"},
        {{Key::RightArrow, Key::Return}, {}, "R"},
        {{}, {Key::UpArrow, Key::LeftControl}, ""},
        {{Key::LeftAlt}, {}, ""},
        {{Key::Escape}, {}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LauncherMainScript::KeyboardKeys(Pressed(c.pressed, c.held)), c.keys) << "expected " << c.keys;
    }
}

engine::Input Joystick(float horizontal, float vertical, bool fire2, bool fire3, bool connected = true)
{
    engine::Input input;
    input.SetAxis("Horizontal", horizontal);
    input.SetAxis("Vertical", vertical);
    input.SetButton("Fire2", fire2);
    input.SetButton("Fire3", fire3);
    // An empty list of names is how an unplugged joystick looks to the script.
    input.SetJoystickNames(connected ? std::vector<std::string>{"Pad"} : std::vector<std::string>{});
    input.SetKey(Key::UpArrow, true);  // never read while the joystick is in use
    return input;
}

// PollKeys() is called directly with made-up input and no frames are run, so the time it sees is
// exactly the sum of the kFrame values passed in.
TEST_F(MainLoopTest, JoystickReportsHeldInputsWithARepeatDelay)
{
    constexpr double kFrame = 1.0 / 60.0;
    LauncherMainScript& script = Script();
    Config::Instance()->CheckUsingJoystick(true);

    EXPECT_EQ(script.PollKeys(Joystick(0, 0, false, false, false), kFrame), "") << "no joystick: nothing at all";
    // The input is already held here but is not reported: the first poll that finds a joystick
    // only records the connection.
    EXPECT_EQ(script.PollKeys(Joystick(-1, 0, false, true), kFrame), "") << "the frame that notices it";
    std::vector<int> reports;
    // 70 frames are about 1.17 s. With a gap of 19 to 21 frames, reports fall at 0, about 20, 40
    // and 60, and the fifth comes after frame 69 at the earliest, so there must be four.
    for (int frame = 0; frame < 70; ++frame) {
        const std::string keys = script.PollKeys(Joystick(-1, 0, false, true), kFrame);
        if (!keys.empty()) {
            EXPECT_EQ(keys, "SL");
            reports.push_back(frame);
        }
    }
    ASSERT_EQ(reports.size(), 4U);
    EXPECT_EQ(reports[0], 0);
    for (std::size_t i = 1; i < reports.size(); ++i) {
        // The delay of 0.3 s is 18 frames at 60 per second. The bounds allow for the frames by
        // which the repeat comes late.
        const int gap = reports[i] - reports[i - 1];
        EXPECT_GE(gap, 19) << "a little more than 0.3 s";
        EXPECT_LE(gap, 21);
    }

    // All six inputs at once come in the fixed order; unplugging costs a frame, and so does
    // plugging in again.
    while (script.bIsJoystickKeyDown) {
        // Polls with everything released until the repeat delay has run out; otherwise it would
        // swallow the next report.
        script.PollKeys(Joystick(0, 0, false, false), kFrame);
    }
    // Fire3 gives "S", the horizontal axis at 1 "R", the vertical axis at -1 "D" and Fire2 "M",
    // joined in that order into one string.
    EXPECT_EQ(script.PollKeys(Joystick(1, -1, true, true), kFrame), "SRDM");
    EXPECT_EQ(script.PollKeys(Joystick(0, 0, false, false, false), kFrame), "");
    EXPECT_FALSE(script.bIsJoystickConnected);
    EXPECT_EQ(script.PollKeys(Joystick(0, 1, false, false), kFrame), "");
    EXPECT_TRUE(script.bIsJoystickConnected);

    // With the switch off, the same script reads the keyboard again, although the joystick was
    // still marked as connected a moment ago.
    Config::Instance()->CheckUsingJoystick(false);
    EXPECT_EQ(script.PollKeys(Pressed({Key::UpArrow}), kFrame), "U") << "the keyboard again once the switch is off";
}

}  // namespace
