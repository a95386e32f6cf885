// The sensor check on the real main loop of a device run: the board's "E1" statuses arrive on the
// plugin's line and go through the link to the page, keys and taps through the main script, and
// the notice popup for faulty sensors and a missing board.

#include "support/DrawnContrast.h"
#include "support/LauncherFixture.h"
#include "support/RecordingDevicePlugin.h"

#include "device/ZRSerialInterface.h"
#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/RichText.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "host/sdl/HeadlessFrontend.h"
#include "pages/LauncherUINoticePage.h"
#include "pages/LauncherUISensorPage.h"
#include "shell/LauncherMainScript.h"
#include "storage/Config.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace {

// Drives the sensor check page through a running launcher and compares its texts, colours and
// popup with results worked out here. Board lines enter through the plugin's read handler and need
// main loop steps to reach the page, while keys and taps go straight into the main script. A
// status with a faulty sensor moves the global game state to NOTICE, and the tests close that
// popup before going on. That state, the Config value "SB" and the link's flags are shared through
// statics, so the fixture and the tests set what they depend on.
const std::string kPanel = "Canvas/SensorCheck Panel/";
const std::string kNoticeText = "Canvas/NoticeUIPanel/Short Notice/Background Image Mask/Short InfoText";
// The page's own words, as the operator reads them.
const std::string kDefaultResult = "SHOOT TOWARDS\nTHE SCREEN\n\nOR\n\nPRESS THE\nARCADE BUTTON.";
const std::string kNotConnectedNotice =
    "INTERNAL COMMUNICATION ERROR. IF THE SYMPTOMS PERSIST EVEN AFTER REBOOTING, CONTACT THE DEALER OR THE "
    "MANUFACTURER.\n\n내부 통신 오류.\n재부팅 후에도 반복적인 증상일 시 판매처 또는 제조사에 문의해주십시오.";

// Other catches a colour that is none of the three known ones, so an unexpected tint fails a
// comparison instead of passing as White.
enum class Shade { White, Working, Faulty, Other };

// Starts the launcher with a recording plugin in place of the device. The constructor stops short
// of opening the page, because one test needs it to open without a board.
class SensorCheckTest : public ::testing::Test {
protected:
    SensorCheckTest() : launcher(DeviceRun(plugin))
    {
        launcher.Step(1);
        LauncherMainScript::eGAME_STATE = GAME_STATE::SENSORCHECK;
        launcher.OpenInputGate();
    }
    static LauncherFixture::Options DeviceRun(RecordingDevicePlugin& plugin)
    {
        LauncherFixture::Options options;
        options.plugin = &plugin;
        options.existingSettings = true;
        return options;
    }

    // Plays one line from the board. A single step would only queue the message, so callers can
    // check the page as soon as this returns.
    void Board(const std::string& text)
    {
        plugin.usb.handlers.MsgReadData(text);
        launcher.Step(2);  // queued, then dispatched
    }
    // The board announces itself before StartShow, since the page looks for a missing board as it
    // opens and would otherwise start under the error notice.
    void Open(bool swapped)
    {
        Config::Instance()->SetObjectValue("SB", swapped);
        Board(R"({"DEV":424})");
        LauncherMainScript::eGAME_STATE = GAME_STATE::SENSORCHECK;
        LauncherUISensorPage::Instance()->StartShow();
    }
    // Presses the circle only while the popup is up. On the page itself "S" counts as a button
    // check and would replace the result under test.
    void CloseNotice()
    {
        if (LauncherMainScript::eGAME_STATE == GAME_STATE::NOTICE) {
            launcher.MainScript()->OnKeypadBegan("S");
        }
    }
    engine::GameObject* Find(const std::string& path) { return launcher.World().FindPath(path); }
    bool Shown(const std::string& path) { return Find(path)->ActiveInHierarchy(); }
    std::string TextOf(const std::string& path) { return Find(path)->GetComponent<engine::Text>()->text; }
    std::string Result() { return TextOf(kPanel + "Sensor Overlay Image/Sensor Result Text"); }
    Shade ShadeOf(const std::string& path)
    {
        const engine::Color c = Find(path)->GetComponent<engine::Image>()->color;
        const auto is = [&](const char* hex) {
            const engine::Color e = *engine::ParseColor(hex);
            // Compares red, green and blue but not alpha. The tolerance of 0.001 is below one
            // 8-bit colour step (1/255, about 0.004), so neighbouring shades stay distinct while
            // float rounding passes.
            return std::abs(c.r - e.r) < 1e-3f && std::abs(c.g - e.g) < 1e-3f && std::abs(c.b - e.b) < 1e-3f;
        };
        return is("#FFFFFF") ? Shade::White : is("#79C12F") ? Shade::Working : is("#FF001F") ? Shade::Faulty : Shade::Other;
    }
    // By sensor number 1 to 4: display slot i ("sensor i+1") shows SENSOR 4 - i.
    Shade SensorShade(int number) { return ShadeOf(fmt::format("{}Sensor/sensor {}", kPanel, 5 - number)); }

    // Must stay above launcher: members are built in declaration order and destroyed in reverse,
    // so the plugin exists before its address goes into the options and outlives the launcher.
    RecordingDevicePlugin plugin;
    LauncherFixture launcher;
};

// Which bit of the status each sensor shows, by the swap setting (worked out from the wiring:
// the swap trades the channel pairs 1-2 and 3-4).
int BitOfSensor(int number, bool swapped)
{
    // Sensor numbers start at 1, so the 0 at index 0 is only padding in both tables.
    constexpr int plain[] = {0, 0, 1, 2, 3};    // SENSOR n shows bit n - 1
    constexpr int swap[] = {0, 2, 3, 0, 1};     // SENSOR 1 bit 2, 2 bit 3, 3 bit 0, 4 bit 1
    return swapped ? swap[number] : plain[number];
}

// Runs all 16 four-bit statuses under both swap settings and checks the colours, the result text
// and the notice together. With status 3, sensors 1 and 2 work when unswapped, but 3 and 4 work
// when swapped.
TEST_F(SensorCheckTest, EveryStatusForBothSwapSettings)
{
    for (bool swapped : {false, true}) {
        Open(swapped);
        for (int status = 0; status < 16; ++status) {
            Board(fmt::format(R"({{"E1":{}}})", status));
            std::string expected = "SENSOR CHECK RESULT\n\n";
            std::vector<int> faulty;
            // Counts down because the result text lists SENSOR 4 first.
            for (int number = 4; number >= 1; --number) {
                const bool working = (status >> BitOfSensor(number, swapped)) & 1;
                expected += working ? fmt::format("<color=#79C12FFF>○ SENSOR {} OK</color>\n", number)
                                    : fmt::format("<color=#FF5A5AFF>✖ SENSOR {} ERROR</color>\n", number);
                EXPECT_EQ(SensorShade(number), working ? Shade::Working : Shade::Faulty)
                    << status << " swapped " << swapped << " sensor " << number;
                if (!working) {
                    // Inserting at the front turns the descending loop into the ascending order of
                    // the notice: 3 and then 1 gives "1, 3".
                    faulty.insert(faulty.begin(), number);
                }
            }
            EXPECT_EQ(Result(), expected) << status << " swapped " << swapped;
            // Only status 15 gets here with no faults. It must leave the page without a popup, so
            // there is no notice text to compare.
            if (faulty.empty()) {
                EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::SENSORCHECK) << status;
                continue;
            }
            ASSERT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::NOTICE) << status;
            const std::string list = fmt::format("{}", fmt::join(faulty, ", "));
            EXPECT_EQ(TextOf(kNoticeText), list +
                                               " DETECTION ERROR.\nIF REPEATED SYMPTOMS APPEAR, CONTACT THE DEALER OR "
                                               "THE MANUFACTURER.\n\n" +
                                               list + "번 감지 오류.\n반복적인 증상이 나타날 시 판매처 또는 제조사에 "
                                                      "문의해주십시오.");
            // With the popup closed, a NOTICE state in the next round can only come from the next
            // status.
            CloseNotice();
            EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::SENSORCHECK) << "the popup returns to the check";
        }
        LauncherUISensorPage::Instance()->Close();
    }
}

// Fixed examples that do not go through BitOfSensor, so a mistake in that table cannot hide here.
// Unswapped status 5 is binary 0101: sensors 1 and 3 work, and 2 and 4 are listed.
TEST_F(SensorCheckTest, WorkedStatusesAndWiderOnes)
{
    struct Case {
        bool swapped;
        int status;
        const char* list;  // faulty sensors as the notice lists them; "" for none
    };
    const std::vector<Case> cases{
        {false, 14, "1"}, {false, 0, "1, 2, 3, 4"}, {true, 10, "1, 3"}, {true, 3, "1, 2"},
        {false, 5, "2, 4"}, {false, 15, ""},
        // Wider statuses show their low four bits: 31 is 15, 20 is 4, -2 is 14.
        {false, 31, ""}, {false, 20, "1, 2, 4"}, {false, -2, "1"},
    };
    for (const Case& c : cases) {
        Open(c.swapped);
        // Clears earlier errors so that the log check below sees only this case's status.
        launcher.Log().Clear();
        Board(fmt::format(R"({{"E1":{}}})", c.status));
        if (*c.list) {
            // The text after the list makes the match exact: "1 DETECTION" does not match a notice
            // that begins "1, 2 DETECTION".
            EXPECT_TRUE(TextOf(kNoticeText).starts_with(std::string(c.list) + " DETECTION ERROR.\n")) << c.status;
        } else {
            EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::SENSORCHECK) << c.status;
        }
        // The error must be logged for 31, 20 and -2 and stay absent for 0 to 15, hence the
        // comparison with a bool.
        const bool wide = c.status < 0 || c.status > 15;
        EXPECT_EQ(launcher.Log().ContainsError(fmt::format("sensor status {} has more than four bits", c.status)), wide)
            << c.status;
        CloseNotice();
        LauncherUISensorPage::Instance()->Close();
    }
}

// Here the result comes from a tap, with no status from the board. While it shows, the shooting
// hint and the arcade box are hidden, and their return marks the end of the five seconds.
TEST_F(SensorCheckTest, AShotOnAnEmptySpotShowsAllFourWorkingForFiveSeconds)
{
    Open(false);
    EXPECT_EQ(Result(), kDefaultResult);
    EXPECT_TRUE(Shown(kPanel + "Shoot Point Text"));
    launcher.MainScript()->OnTouchesEnded(540, 1500);
    for (int number = 1; number <= 4; ++number) {
        EXPECT_EQ(SensorShade(number), Shade::Working) << number;
    }
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::SENSORCHECK) << "no notice when all work";
    EXPECT_FALSE(Shown(kPanel + "Shoot Point Text"));
    EXPECT_FALSE(Shown(kPanel + "Arcade Box Image"));
    launcher.RunFor(4.0);
    launcher.MainScript()->OnKeypadBegan("S");  // a new result starts the 5 s again
    // This is 8.5 s after the shot but 4.5 s after the key, so the result is still up only if the
    // key restarted the time. The next 0.6 s brings it to 5.1 s.
    launcher.RunFor(4.5);
    EXPECT_FALSE(Shown(kPanel + "Arcade Box Image"));
    EXPECT_NE(Result(), kDefaultResult);
    launcher.RunFor(0.6);
    EXPECT_TRUE(Shown(kPanel + "Arcade Box Image"));
    EXPECT_TRUE(Shown(kPanel + "Shoot Point Text"));
    EXPECT_EQ(Result(), kDefaultResult);
}

// Each input must replace the result before it, so the cases run on one open page without a reset.
// "!UD" shows that the leading "!" makes the whole text a card read: its U and D light no button.
TEST_F(SensorCheckTest, ArcadeButtonsAndCardReads)
{
    Open(false);
    // Colours the sensors first; otherwise the White checks below would pass even if a key left
    // them alone.
    launcher.MainScript()->OnTouchesEnded(540, 1500);  // the sensors are white again for a key
    struct Case {
        const char* keys;
        std::vector<int> lit;  // image numbers 1 to 6
        std::string result;
    };
    const std::vector<Case> cases{
        {"UD", {1, 2},
         "ARCADE BUTTON CHECK RESULT\n\n<color=#79C12FFF>○ TRIANGLE UP\nBUTTON OK</color>\n"
         "<color=#79C12FFF>○ TRIANGLE DOWN\nBUTTON OK</color>\n"},
        {"L", {3}, "ARCADE BUTTON CHECK RESULT\n\n<color=#79C12FFF>○ TRIANGLE LEFT\nBUTTON OK</color>\n"},
        {"R", {4}, "ARCADE BUTTON CHECK RESULT\n\n<color=#79C12FFF>○ TRIANGLE RIGHT\nBUTTON OK</color>\n"},
        {"M", {5}, "ARCADE BUTTON CHECK RESULT\n\n<color=#79C12FFF>○ QUADRANGLE\nBUTTON OK</color>\n"},
        {"S", {6}, "ARCADE BUTTON CHECK RESULT\n\n<color=#79C12FFF>○ CIRCLE\nBUTTON OK</color>\n"},
        {"!04A2B9", {}, "RF CARD READ CHECK RESULT\n\n<color=#79C12FFF>○ READ OK</color>\n"},
        {"!UD", {}, "RF CARD READ CHECK RESULT\n\n<color=#79C12FFF>○ READ OK</color>\n"},
    };
    for (const Case& c : cases) {
        launcher.ClearSounds();
        launcher.MainScript()->OnKeypadBegan(c.keys);
        EXPECT_EQ(Result(), c.result) << c.keys;
        for (int image = 1; image <= 6; ++image) {
            const bool lit = std::find(c.lit.begin(), c.lit.end(), image) != c.lit.end();
            EXPECT_EQ(ShadeOf(fmt::format("{}Arcade/arcade {}", kPanel, image)), lit ? Shade::Working : Shade::White)
                << c.keys << " " << image;
        }
        for (int number = 1; number <= 4; ++number) {
            EXPECT_EQ(SensorShade(number), Shade::White) << c.keys;
        }
        // One press gives one sound, even when "UD" reports two buttons.
        EXPECT_EQ(launcher.PlayedClips(), std::vector<std::string>{"Button"}) << c.keys;
    }
    // "S" and "M" were each pressed alone above without leaving the page; only the two together
    // change Proc to 1.
    EXPECT_EQ(LauncherUISensorPage::Instance()->Proc(), 0);
    launcher.MainScript()->OnKeypadBegan("SM");
    EXPECT_EQ(LauncherUISensorPage::Instance()->Proc(), 1) << "circle with quadrangle goes back";
}

// Sends no board line before opening, so the link's flags are still false. The test then sets them
// by hand, and one step after each change lets the page update its text.
TEST_F(SensorCheckTest, ConnectionTextsFollowTheLinkAndAMissingBoardIsReportedOnOpening)
{
    ZRSerialInterface* link = ZRSerialInterface::Instance();
    ASSERT_FALSE(link->bIsConnectSensor);
    LauncherUISensorPage::Instance()->StartShow();
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::NOTICE);
    EXPECT_EQ(TextOf(kNoticeText), kNotConnectedNotice);
    launcher.Step(1);
    EXPECT_EQ(TextOf(kPanel + "Sensor/Disconnect Text"), "Sensor : Disconnect");
    EXPECT_EQ(TextOf(kPanel + "Arcade/Disconnect Text"), "Arcade : Disconnect");
    CloseNotice();
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::SENSORCHECK);

    link->bIsConnectSensor = true;
    launcher.Step(1);
    EXPECT_EQ(TextOf(kPanel + "Sensor/Disconnect Text"), "Sensor : Connect");
    // The two flags are set one at a time to show that each text follows its own.
    link->bIsConnectKeypad = true;
    launcher.Step(1);
    EXPECT_EQ(TextOf(kPanel + "Arcade/Disconnect Text"), "Arcade : Connect");
    link->bIsConnectSensor = false;
    launcher.Step(1);
    EXPECT_EQ(TextOf(kPanel + "Sensor/Disconnect Text"), "Sensor : Disconnect");
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::SENSORCHECK) << "reported once, on opening";

    LauncherUISensorPage::Instance()->Close();
    // Status 0 means four faulty sensors, which would raise the notice if the page were still
    // listening.
    Board(R"({"E1":0})");
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::SENSORCHECK) << "a closed page hears no statuses";
    EXPECT_FALSE(link->CallbackErrorEnded);
}

// Each kind of result as the renderer draws it on the result panel, read back from the frame:
// readable (WCAG AA, 4.5:1) against every shade of the panel behind it, and marked, so that OK and
// ERROR do not rest on the colour alone.
TEST_F(SensorCheckTest, ResultsAreReadableOnTheirPanelAndMarked)
{
    Board(R"({"DEV":424})");
    Open(false);
    CloseNotice();
    const engine::GameObject& result = *Find(kPanel + "Sensor Overlay Image/Sensor Result Text");
    struct Kind {
        const char* what;
        bool (*isKind)(drawncontrast::Rgb);
        const char* mark;
    };
    // Draws the current result and measures it in the captured frame. An ASSERT in here leaves
    // only this lambda, so the test goes on with the next result.
    const auto check = [&](const char* shown, const std::vector<Kind>& kinds) {
        // Lets the new text be drawn before the capture, and stays far below the five seconds
        // after which the default text returns.
        launcher.Step(2);
        const auto frame = launcher.Frontend().Capture(launcher.World());
        ASSERT_NE(frame, nullptr);
        ASSERT_EQ(frame->Width(), 1080);
        ASSERT_EQ(frame->Height(), 1920);
        for (const Kind& kind : kinds) {
            const drawncontrast::Measured measured = drawncontrast::Measure(*frame, result, kind.isKind);
            // Requires a real amount of text in that colour first, so that the ratio is not judged
            // on a few stray pixels.
            ASSERT_GT(measured.textPixels, 150U) << shown << ": no " << kind.what << " text drawn";
            EXPECT_GE(measured.WorstRatio(), 4.5)
                << shown << ": " << kind.what << " text " << *measured.text << " on " << measured.behind.size()
                << " shades, the lightest giving " << measured.WorstRatio() << ":1";
            // Looks for the mark in the text component, not in the pixels.
            EXPECT_NE(Result().find(kind.mark), std::string::npos) << shown << ": " << kind.what;
        }
    };
    const Kind ok{"working", drawncontrast::Greenish, "○"};
    const Kind error{"faulty", drawncontrast::Reddish, "✖"};

    // 10 is binary 1010, so bits 1 and 3 are set, which gives both kinds of line in one picture.
    Board(R"({"E1":10})");  // SENSOR 4 and 2 OK, 3 and 1 ERROR
    CloseNotice();
    EXPECT_EQ(Result(), "SENSOR CHECK RESULT\n\n<color=#79C12FFF>○ SENSOR 4 OK</color>\n"
                        "<color=#FF5A5AFF>✖ SENSOR 3 ERROR</color>\n<color=#79C12FFF>○ SENSOR 2 OK</color>\n"
                        "<color=#FF5A5AFF>✖ SENSOR 1 ERROR</color>\n");
    check("sensors", {ok, error});
    // Button and card results have only OK lines, so just the green kind is measured from here on.
    // "UDS" has the circle without the quadrangle and so stays on the page.
    launcher.MainScript()->OnKeypadBegan("UDS");
    check("buttons", {ok});
    launcher.MainScript()->OnKeypadBegan("!04A2B9");
    check("card", {ok});
}

}  // namespace
