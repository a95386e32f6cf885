/*
 * Calls the launcher's pages directly and checks what each call leaves behind: the result code a
 * page keeps for its caller, the global game state, the active objects in the scene, the clips
 * played and the marks drawn for taps. The pages are reached through their Instance() and act on
 * one another, for example a closing notice releases the command post's busy overlay, so the tests
 * build a LauncherFixture of their own. One group runs without the pages' scene objects, one on
 * the real scene with the main loop parked, and the last scripts the server's answer to the
 * network check at boot.
 */
#include "support/LauncherFixture.h"

#include "engine/GameObject.h"
#include "engine/World.h"
#include "packages/PackageManager.h"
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
#include "device/ZRSerialInterface.h"
#include "device/ZRSerialMsgSensor.h"
#include "engine/Image.h"
#include "engine/Text.h"
#include "host/sdl/RecordingAudio.h"
#include "host/ContentServer.h"
#include "shell/AppManager.h"
#include "shell/AudioPlayer.h"
#include "support/ScriptedHttpClient.h"
#include "shell/InputDisplay.h"
#include "shell/LauncherMainScript.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Each page's StartA on a scene without its objects, with the text that names the first missing
// one; afterwards the page's contract must still be safe to call.
struct MissingPanel {
    // Label printed when the expected error is not found, so a failure names its row.
    const char* page;
    // Both functions look the page up through Instance() when they are called, so they capture
    // nothing and need the component to exist by then.
    std::function<void()> startA;
    std::function<void()> contract;
    // Text looked up among the logged errors after startA has run.
    const char* error;
};

// Attaches the pages by hand to bare objects, runs each page's StartA, looks for its error in the
// log and then calls the page as if it had been bound. Apart from the progress page's check, a
// contract has no expectation of its own: it passes when its calls return.
TEST(PageBindingTest, MissingObjectsAreNamedAndTheContractStaysSafe)
{
    LauncherFixture::Options options;
    // With this scene the panels that the pages look for do not exist, and neither do the page
    // components, which is why they are added below.
    options.scene = "Scene/None";
    LauncherFixture launcher(options);
    engine::GameObject* holder = launcher.World().CreateObject("Launcher");
    // Hands its argument back unchanged; the component is already created by the AddComponent call
    // in the argument.
    const auto add = [&](auto* component) { return component; };
    // The table below uses the result of Instance() without a null check, so every page named
    // there needs its component added here first, including GameSettingPage, which the settings
    // row taps.
    add(holder->CreateChild("Boot")->AddComponent<LauncherUIBootPage>());
    add(holder->CreateChild("Warning")->AddComponent<LauncherUIWarningPage>());
    add(holder->CreateChild("CommandPost")->AddComponent<LauncherUICommandPost>());
    add(holder->CreateChild("Announcement")->AddComponent<LauncherUIAnnouncementPage>());
    add(holder->CreateChild("Setting")->AddComponent<LauncherUISettingPage>());
    add(holder->CreateChild("GameSetting")->AddComponent<GameSettingPage>());
    add(holder->CreateChild("Sensor")->AddComponent<LauncherUISensorPage>());
    add(holder->CreateChild("Update")->AddComponent<LauncherUIUpdatePage>());
    add(holder->CreateChild("Notice")->AddComponent<LauncherUINoticePage>());
    add(holder->CreateChild("Master")->AddComponent<LauncherUIMasterCommand>());
    add(holder->CreateChild("Packages")->AddComponent<LauncherUIPackageManagerPage>());

    const std::vector<MissingPanel> pages{
        {"boot", [] { LauncherUIBootPage::Instance()->StartA(); },
         [] {
             auto* p = LauncherUIBootPage::Instance();
             p->StartShow();
             p->UIOnClick(1, 1);
             p->Close();
         },
         "LauncherUIBootPage: no scene object \"BootPanel\""},
        {"warning", [] { LauncherUIWarningPage::Instance()->StartA(); },
         [] {
             auto* p = LauncherUIWarningPage::Instance();
             p->StartShow();
             p->UIOnClick(1, 1);
             p->OnKeypadBegan("S");
             p->Close();
         },
         "LauncherUIWarningPage: no scene object \"WarningPanel\""},
        {"command post", [] { LauncherUICommandPost::Instance()->StartA(); },
         [] {
             auto* p = LauncherUICommandPost::Instance();
             p->StartShow();
             // The overlay is asked for before the tap and the key and ended after them, so both
             // directions run on a page that has no overlay object.
             p->PackageCheck(true, std::nullopt);
             p->UIOnClick(1, 1);
             p->OnKeypadBegan("SLR");
             p->PackageCheck(false, std::nullopt);
             p->Close();
         },
         "LauncherUICommandPost: no scene object \"CommandPostUIPanel\""},
        {"announcement", [] { LauncherUIAnnouncementPage::Instance()->StartA(); },
         [] {
             auto* p = LauncherUIAnnouncementPage::Instance();
             p->StartShow();
             p->UIOnClick(1, 1);
             p->OnKeypadBegan("S");
             p->Close();
         },
         "LauncherUIAnnouncementPage: no scene object \"AnnouncementUIPanel\""},
        {"settings frame", [] { LauncherUISettingPage::Instance()->StartA(); },
         [] {
             auto* p = LauncherUISettingPage::Instance();
             p->StartShow();
             // The tap goes to the inner page because it is the one left unbound: the frame's
             // StartA leads to an error that carries GameSettingPage's name, not the frame's.
             GameSettingPage::Instance()->UIOnClick(1, 1);
             p->Close();
         },
         "GameSettingPage: no scene object \"GameSettingPanel\""},
        {"sensor check", [] { LauncherUISensorPage::Instance()->StartA(); },
         [] {
             auto* p = LauncherUISensorPage::Instance();
             p->StartShow();
             p->UIOnClick(1, 1);
             p->OnKeypadBegan("SM");
             p->Close();
         },
         "LauncherUISensorPage: no scene object \"SensorCheck Panel\""},
        {"progress", [] { LauncherUIUpdatePage::Instance()->StartA(); },
         [] {
             auto* p = LauncherUIUpdatePage::Instance();
             p->StartShow();
             // Without its panel the page must not report itself as shown, even right after
             // StartShow.
             EXPECT_FALSE(p->GetActive());
             p->Close();
         },
         "LauncherUIUpdatePage: no scene object \"UpdateUIPanel\""},
        {"notice", [] { LauncherUINoticePage::Instance()->StartA(); },
         [] {
             auto* p = LauncherUINoticePage::Instance();
             // No StartShow is needed before this call, since ErrorMessage opens the popup itself.
             p->ErrorMessage(0, std::nullopt);
             p->SetNoticeButton(1);
             p->UIOnClick(1, 1);
             p->OnKeypadBegan("L");
             p->OnKeypadBegan("S");
             p->Close();
         },
         "LauncherUINoticePage: no scene object \"NoticeUIPanel\""},
        {"master command", [] { LauncherUIMasterCommand::Instance()->StartA(); },
         [] {
             auto* p = LauncherUIMasterCommand::Instance();
             p->StartShow();
             p->UIOnClick(1, 1);
             p->OnKeypadBegan("S");
             p->Close();
         },
         "LauncherUIMasterCommand: no scene object \"Network Packages\""},
        {"package manager", [] { LauncherUIPackageManagerPage::Instance()->StartA(); },
         [] {
             auto* p = LauncherUIPackageManagerPage::Instance();
             p->StartShow();
             p->UIOnClick(1, 1);
             p->OnKeypadBegan("S");
             p->Close();
         },
         "LauncherUIPackageManagerPage: no scene object \"PackageManagerUIPanel\""},
    };
    for (const MissingPanel& page : pages) {
        // Cleared for each row, so the error found below was logged by this page's startA and not
        // by an earlier row.
        launcher.Log().Clear();
        page.startA();
        // An expectation and not an assertion, so the contract and the remaining rows still run
        // when one message is wrong.
        EXPECT_TRUE(launcher.Log().ContainsError(page.error)) << page.page;
        page.contract();
    }
}

// Here the panels exist and only a child deeper down is gone, so the error gives the whole path
// from Canvas, where a missing panel is named by its bare name.
TEST(PageBindingTest, AMissingChildIsNamedByItsPath)
{
    LauncherFixture launcher;
    // Both objects are renamed before the first Step, because the pages look up their children in
    // that frame; a later rename would go unnoticed.
    launcher.World().FindPath("Canvas/BootPanel/Line Image")->SetName("Progress Line");
    launcher.World().FindPath("Canvas/NoticeUIPanel/Long Notice/Button GameObjects")->SetName("Buttons");
    launcher.Step(1);
    EXPECT_TRUE(launcher.Log().ContainsError("LauncherUIBootPage: no scene object \"Canvas/BootPanel/Line Image\""));
    EXPECT_TRUE(launcher.Log().ContainsError(
        "LauncherUINoticePage: no scene object \"Canvas/NoticeUIPanel/Long Notice/Button GameObjects\""));
}

// The pages on the real scene after the start-up, called directly; the main loop is kept idle
// (WAITING) so that it opens and closes nothing meanwhile.
class PageTest : public ::testing::Test {
protected:
    PageTest()
    {
        // The first frame runs the start-up, in which the pages bind their objects. The state is
        // set to WAITING only afterwards, so that the start-up is not cut off.
        launcher.Step(1);
        LauncherMainScript::eGAME_STATE = GAME_STATE::WAITING;
        // The package manager's boot check hands its (empty) list over within a few frames.
        for (int frame = 0; frame < 60 && PackageManager::Instance()->BootListPending(); ++frame) {
            // The limit of 60 frames ends the wait even if the list stays pending; the constructor
            // then simply goes on.
            launcher.Step(1);
        }
        // Drops the clips played during the start-up, so the first Sounds() call of a test returns
        // only what the test caused.
        launcher.ClearSounds();
    }

    // Screen point of the object at the path, in the coordinates that UIOnClick takes.
    engine::Vector2 At(std::string_view path) { return launcher.ScreenPointOf(path); }
    engine::GameObject* Find(std::string_view path) { return launcher.World().FindPath(path); }
    // Counts the marks made so far, not the visible ones: a mark whose time is over is deactivated
    // but stays a child of the layer.
    std::size_t Marks() { return InputDisplay::Instance()->Layer()->ChildCount(); }
    // Returns the clips played since the last call and clears the record. Two calls in a row
    // therefore give the clips and then an empty list, so each check must cover everything since
    // the one before.
    std::vector<std::string> Sounds()
    {
        auto clips = launcher.PlayedClips();
        launcher.ClearSounds();
        return clips;
    }

    LauncherFixture launcher;
};

using Clips = std::vector<std::string>;

// Follows a two-button question through both answers. Yes reports 11 and leaves the popup open, no
// reports 10 and closes it, which also returns the game state and drops the callback.
TEST_F(PageTest, NoticeTwoButtonQuestion)
{
    LauncherUINoticePage* notice = LauncherUINoticePage::Instance();
    std::vector<int> answers;
    LauncherMainScript::eGAME_STATE = GAME_STATE::COMMANDPOST;
    // The busy overlay is switched on first, so that the last check has something for the closing
    // popup to release.
    LauncherUICommandPost::Instance()->PackageCheck(true, std::nullopt);
    notice->SetCallbackRetEnded([&](int answer) { answers.push_back(answer); });
    // The state that closing the popup puts back into eGAME_STATE.
    notice->SetLastState(GAME_STATE::COMMANDPOST);
    // False picks the Short Notice panel, true the Long Notice one with the scroll view.
    notice->StartShow(false);
    notice->SetNoticeText("FACTORY RESET?");
    // Layout 1 shows Back and Ok and hides Close; the focus starts on Ok.
    notice->SetNoticeButton(1);
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::NOTICE);

    const std::string buttons = "Canvas/NoticeUIPanel/Short Notice/Background Image Mask/Button GameObjects/";
    EXPECT_FALSE(Find(buttons + "Close Button")->ActiveSelf());
    EXPECT_TRUE(Find(buttons + "Back Button")->ActiveSelf());
    EXPECT_TRUE(Find(buttons + "Ok Button")->ActiveSelf());
    // The first child of a button is its focus picture, so its active flag tells which button has
    // the focus.
    const auto selected = [&](const char* button) { return Find(buttons + button)->Child(0)->ActiveSelf(); };
    EXPECT_TRUE(selected("Ok Button"));
    EXPECT_FALSE(selected("Back Button"));

    notice->OnKeypadBegan("L");
    EXPECT_TRUE(selected("Back Button"));
    EXPECT_FALSE(selected("Ok Button"));
    notice->OnKeypadBegan("L");  // either key toggles
    EXPECT_TRUE(selected("Ok Button"));
    notice->OnKeypadBegan("U");  // a short text does not scroll
    // Three keys, three clips: the two focus changes and the U key each play Move.
    EXPECT_EQ(Sounds(), (Clips{"Move", "Move", "Move"}));

    // The focus is back on Ok after two toggles, so S answers yes.
    notice->OnKeypadBegan("S");
    EXPECT_EQ(answers, std::vector<int>{11});
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::NOTICE) << "yes leaves the popup to its opener";

    // The popup is still open after the first yes, so a tap on Ok answers 11 once more, and the
    // tap on Back then adds 10.
    const engine::Vector2 ok = At(buttons + "Ok Button");
    EXPECT_EQ(notice->UIOnClick(ok.x, ok.y), 1);
    EXPECT_EQ(answers, (std::vector<int>{11, 11}));
    const engine::Vector2 back = At(buttons + "Back Button");
    EXPECT_EQ(notice->UIOnClick(back.x, back.y), 1);
    EXPECT_EQ(answers, (std::vector<int>{11, 11, 10}));
    // One clip for each answer: the S key, the tap on Ok and the tap on Back.
    EXPECT_EQ(Sounds(), (Clips{"Button", "Button", "Button"}));
    EXPECT_FALSE(Find("Canvas/NoticeUIPanel")->ActiveSelf());
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::COMMANDPOST);
    // The callback refers to the local answers list, so it must not outlive the question it was
    // set for.
    EXPECT_FALSE(notice->OnCallbackRetEnded);
    launcher.Step(2);  // the overlay routine started between frames first runs in the second
    EXPECT_FALSE(LauncherUICommandPost::Instance()->BusyOverlayShown()) << "closing over the command post releases it";
}

// Checks the single-button message: its text, the one-frame relayout, the answer and the return to
// the state set before it.
TEST_F(PageTest, NoticeOneButtonMessage)
{
    LauncherUINoticePage* notice = LauncherUINoticePage::Instance();
    std::vector<int> answers;
    LauncherMainScript::eGAME_STATE = GAME_STATE::SETTING;
    notice->SetLastState(GAME_STATE::SETTING);
    // Without a text of its own, message 0 shows the built-in one. Further down, message 5 comes
    // with a text, which is shown in its place.
    notice->ErrorMessage(0, std::nullopt);
    notice->SetCallbackRetEnded([&](int answer) { answers.push_back(answer); });
    const std::string panel = "Canvas/NoticeUIPanel/Short Notice/Background Image Mask/";
    EXPECT_EQ(Find(panel + "Short InfoText")->GetComponent<engine::Text>()->text, "COULD NOT CONNECT\nTO SERVER.");
    EXPECT_TRUE(Find(panel + "Button GameObjects/Close Button")->ActiveSelf());
    EXPECT_FALSE(Find(panel + "Button GameObjects/Ok Button")->ActiveSelf());

    // The text is laid out anew: the panel is hidden for one frame and shown again.
    std::vector<bool> shown;
    // Sampled after each frame: shown in the first, hidden in the second, and shown from the third
    // on.
    for (int frame = 0; frame < 4; ++frame) {
        launcher.Step(1);
        shown.push_back(Find("Canvas/NoticeUIPanel/Short Notice")->ActiveSelf());
    }
    EXPECT_EQ(shown, (std::vector<bool>{true, false, true, true}));

    // With one button there is nothing to move to, so the focus stays on Close.
    notice->OnKeypadBegan("R");
    EXPECT_TRUE(Find(panel + "Button GameObjects/Close Button")->Child(0)->ActiveSelf());
    // Close reports 10, the same answer as Back in a two-button question.
    notice->OnKeypadBegan("S");
    EXPECT_EQ(answers, std::vector<int>{10});
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::SETTING);

    // With nothing to return to (PORTOPEN) the state is left as it is.
    notice->SetLastState(GAME_STATE::PORTOPEN);
    notice->ErrorMessage(5, "IT FAILED");
    EXPECT_EQ(Find(panel + "Short InfoText")->GetComponent<engine::Text>()->text, "IT FAILED");
    notice->Close();
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::NOTICE);
}

TEST_F(PageTest, NoticeLongTextScrollsWithUpAndDown)
{
    LauncherUINoticePage* notice = LauncherUINoticePage::Instance();
    notice->StartShow(true);
    notice->SetNoticeText("A LONG LIST");
    notice->SetNoticeButton(0);
    engine::GameObject* content = Find("Canvas/NoticeUIPanel/Long Notice/Scroll View/Viewport/Content");
    // Each key moves the content by 60: two D keys bring it to 120, and one U key takes it back to
    // 60.
    notice->OnKeypadBegan("D");
    notice->OnKeypadBegan("D");
    EXPECT_EQ(content->LocalPosition().y, 120.0f);
    notice->OnKeypadBegan("U");
    EXPECT_EQ(content->LocalPosition().y, 60.0f);
    EXPECT_EQ(Find("Canvas/NoticeUIPanel/Long Notice/Scroll View/Viewport/Content/Long Info Text")
                  ->GetComponent<engine::Text>()
                  ->text,
              "A LONG LIST");
}

TEST_F(PageTest, NoticeTapOnNothingMarksAndMisses)
{
    LauncherUINoticePage* notice = LauncherUINoticePage::Instance();
    notice->StartShow(false);
    // The point lies off every button: the tap is not taken and returns 0, yet it plays the miss
    // clip and leaves a mark.
    EXPECT_EQ(notice->UIOnClick(5, 5), 0);
    EXPECT_EQ(Sounds(), Clips{"MissA1"});
    EXPECT_EQ(Marks(), 1U);
    // A little longer than the mark's 0.2 s, so the frame that hides it has run.
    launcher.RunFor(0.25);
    EXPECT_FALSE(InputDisplay::Instance()->Layer()->Child(0)->ActiveSelf()) << "the popup hides its mark after 0.2 s";
    notice->Close();
    EXPECT_EQ(notice->UIOnClick(5, 5), 0);
    EXPECT_TRUE(Sounds().empty()) << "a closed popup takes no taps";
}

// While the overlay is active, a tap ends before the mark is drawn and before any clip. Without it
// a tap beside the controls is a miss, and the first tap on Agree sets the result to 1, after
// which the page is deaf to further taps.
TEST_F(PageTest, WarningAgreesOnceAndIgnoresInputUnderItsBusyOverlay)
{
    LauncherUIWarningPage* warning = LauncherUIWarningPage::Instance();
    warning->StartShow();
    EXPECT_TRUE(Find("Canvas/WarningPanel/WarningPages/Warning_0")->ActiveSelf());
    EXPECT_FALSE(Find("Canvas/WarningPanel/WarningPages/Warning_1")->ActiveSelf());

    engine::GameObject* overlay = Find("Canvas/WarningPanel/Boot Check Image");
    overlay->SetActive(true);
    EXPECT_EQ(warning->UIOnClick(540, 960), 0);
    EXPECT_EQ(Marks(), 0U);
    overlay->SetActive(false);

    EXPECT_EQ(warning->UIOnClick(5, 5), 0);
    EXPECT_EQ(Sounds(), Clips{"MissA1"});

    // The pages' own turning shows the agree button; here it is shown by hand.
    Find("Canvas/WarningPanel/Warning_BTN/Agree")->SetActive(true);
    const engine::Vector2 agree = At("Canvas/WarningPanel/Warning_BTN/Agree");
    EXPECT_EQ(warning->UIOnClick(agree.x, agree.y), 1);
    EXPECT_EQ(warning->m_nRet, 1);
    EXPECT_EQ(Sounds(), Clips{"Button"});
    EXPECT_EQ(warning->UIOnClick(agree.x, agree.y), 0);
    EXPECT_TRUE(Sounds().empty()) << "after agreeing every tap is ignored";
    EXPECT_EQ(warning->m_nRet, 1);
}

TEST_F(PageTest, CommandPostControlsAndBusyOverlay)
{
    LauncherUICommandPost* commandPost = LauncherUICommandPost::Instance();
    commandPost->StartShow();
    EXPECT_EQ(Sounds(), Clips{"CommandPost_BGM"});

    // An x of -1 is outside the screen: the miss clip still plays, but there is no place to draw a
    // mark.
    EXPECT_EQ(commandPost->UIOnClick(-1, 500), 0);
    EXPECT_EQ(Sounds(), Clips{"MissA1"});
    EXPECT_EQ(Marks(), 0U) << "a point off the screen leaves no mark";

    const engine::Vector2 banner = At("Canvas/CommandPostUIPanel/NOTICE_Banner");
    // The page keeps the code of the last control used in m_nRet: the banner gives 3, the settings
    // picture 1, and the SLR key 2.
    EXPECT_EQ(commandPost->UIOnClick(banner.x, banner.y), 1);
    EXPECT_EQ(commandPost->m_nRet, 3);
    const engine::Vector2 settings = At("Canvas/CommandPostUIPanel/Setting Image");
    EXPECT_EQ(commandPost->UIOnClick(settings.x, settings.y), 1);
    EXPECT_EQ(commandPost->m_nRet, 1);
    EXPECT_EQ(Sounds(), (Clips{"Button", "Button"}));
    EXPECT_EQ(Marks(), 2U);
    commandPost->OnKeypadBegan("SLR");
    EXPECT_EQ(commandPost->m_nRet, 2);

    // Set to 0 so that a tap or key getting through the overlay would show up as 1 or 2.
    commandPost->m_nRet = 0;
    commandPost->PackageCheck(true, "STARTING");
    EXPECT_TRUE(commandPost->BusyOverlayShown());
    EXPECT_EQ(Find("Canvas/Package Run Check Image/Run Text")->GetComponent<engine::Text>()->text, "STARTING");
    launcher.RunFor(0.5);
    // Half a second at 300 degrees per second is 150 degrees, negative because the turn is
    // clockwise. The tolerance of 6 degrees allows for 0.02 s of turning.
    EXPECT_NEAR(Find("Canvas/Package Run Check Image/Loding Image")->LocalRotation(), -150.0f, 6.0f)
        << "turns clockwise at 300 degrees per second";
    EXPECT_EQ(commandPost->UIOnClick(settings.x, settings.y), 0);
    commandPost->OnKeypadBegan("SLR");
    EXPECT_EQ(commandPost->m_nRet, 0);
    EXPECT_EQ(Marks(), 2U) << "the overlay blocks taps before any mark";

    commandPost->PackageCheck(false, std::nullopt);
    EXPECT_TRUE(commandPost->BusyOverlayShown()) << "the running overlay ends in its next frame";
    launcher.Step(1);
    EXPECT_FALSE(commandPost->BusyOverlayShown());

    // The overlay comes up about 3 s after the call: it is still hidden after 2.9 s and shown
    // after 3.1 s.
    commandPost->DelayPackageCheck(1, std::nullopt);
    launcher.RunFor(2.9);
    EXPECT_FALSE(commandPost->BusyOverlayShown());
    launcher.RunFor(0.2);
    EXPECT_TRUE(commandPost->BusyOverlayShown());
}

// Runs the opening on the fixture's clock. The progress line must be full after 12.6 s, while the
// page reports 1 only between 14.1 s (12.6 + 1.5) and 14.25 s, so the caller has to keep asking
// Proc().
TEST_F(PageTest, BootPageShowsItsTitleAndReportsAfterTheOpening)
{
    LauncherUIBootPage* boot = LauncherUIBootPage::Instance();
    const auto* title = Find("Canvas/BootPanel/Inch Image")->GetComponent<engine::Image>();
    EXPECT_EQ(title->sprite, launcher.World().GetResources().LoadImage("Image/Opening/Opening_Title_27"))
        << "screen type 4 of the default settings";

    boot->StartShow();
    // The next line reads the last audio call, which needs at least one to exist.
    ASSERT_FALSE(launcher.Audio().Calls().empty());
    EXPECT_FLOAT_EQ(launcher.Audio().Calls().back().volume, 1.0f) << "the opening plays at full volume";
    EXPECT_EQ(Sounds(), Clips{"Opening_BGM"});
    launcher.RunFor(12.6);
    EXPECT_FLOAT_EQ(Find("Canvas/BootPanel/Line Image")->GetComponent<engine::Image>()->fillAmount, 1.0f);
    EXPECT_EQ(boot->Proc(), 0);
    launcher.RunFor(1.5);
    EXPECT_EQ(boot->Proc(), 0);
    launcher.RunFor(0.15);
    EXPECT_EQ(boot->Proc(), 1);

    // Closing stops the opening music, takes back the full volume it was played at, and hides the
    // version text along with the panel.
    boot->Close();
    EXPECT_FALSE(AudioPlayer::Instance()->IsPlaying("BGM", "Opening_BGM"));
    EXPECT_FLOAT_EQ(AudioPlayer::Instance()->fBGMVolume, 0.6f) << "the configured music volume again";
    EXPECT_FALSE(Find("Canvas/BootPanel")->ActiveSelf());
    EXPECT_FALSE(Find("Canvas/Ver Text")->ActiveSelf());
}

TEST_F(PageTest, BootPageShowsTheTemperaturePopupForTwoAndAHalfSeconds)
{
    engine::GameObject* popup = Find("Canvas/Popup Message Panel");
    EXPECT_EQ(popup->LocalPosition(), (engine::Vector3{0, 428, 0}));
    // The test raises the static flag itself, and the page picks it up in the next frame.
    ZRSerialMsgSensor::bIsCheckTempError = true;
    launcher.Step(1);
    EXPECT_TRUE(popup->ActiveSelf());
    // A second report while the popup is up must neither lengthen this showing nor start another.
    ZRSerialMsgSensor::bIsCheckTempError = true;  // absorbed by the showing
    launcher.RunFor(2.4);
    EXPECT_TRUE(popup->ActiveSelf());
    // 2.4 s and 0.15 s make 2.55 s, just past the two and a half seconds. Had the second report
    // restarted the time, the popup would still be up here.
    launcher.RunFor(0.15);
    EXPECT_FALSE(popup->ActiveSelf());
    EXPECT_FALSE(ZRSerialMsgSensor::bIsCheckTempError);
    // One more second without a report: a flag left raised would have opened the popup again.
    launcher.RunFor(1.0);
    EXPECT_FALSE(popup->ActiveSelf());
}

TEST_F(PageTest, BootPageHearsTheSensorBoardOnlyUntilItCloses)
{
    ZRSerialInterface* link = ZRSerialInterface::Instance();
    // Asserted first, because the check after Close would prove nothing if no callback had been
    // registered.
    ASSERT_TRUE(link->CallbackJson) << "registered by the start-up";
    LauncherUIBootPage::Instance()->Close();
    EXPECT_FALSE(link->CallbackJson);
}

// The frame passes a return state on to the notice popup whenever it is shown, so that a popup
// opened over the settings knows where to go back. Closing the frame resets its code and the
// effect volume.
TEST_F(PageTest, SettingsFrameTellsThePopupWhereToReturnAndRestoresTheEffectVolume)
{
    LauncherUISettingPage* frame = LauncherUISettingPage::Instance();
    LauncherMainScript::eGAME_STATE = GAME_STATE::SETTING;
    frame->StartShow();
    EXPECT_TRUE(frame->GetActive());
    EXPECT_TRUE(Find("Canvas/Setting Panel/GameSettingPanel")->ActiveSelf());
    EXPECT_TRUE(Find("Canvas/Ver Text")->ActiveSelf()) << "the version shows with the game setting page";
    EXPECT_EQ(LauncherUINoticePage::Instance()->eLastGAME_STATE, GAME_STATE::SETTING);
    frame->SetActive(true, GAME_STATE::COMMANDPOST);
    EXPECT_EQ(LauncherUINoticePage::Instance()->eLastGAME_STATE, GAME_STATE::COMMANDPOST);
    // Hiding must not pass its state on: the popup keeps COMMANDPOST from the call before, not
    // SENSORCHECK.
    frame->SetActive(false, GAME_STATE::SENSORCHECK);
    EXPECT_EQ(LauncherUINoticePage::Instance()->eLastGAME_STATE, GAME_STATE::COMMANDPOST) << "only when shown";

    // Moved away from the expected 0.8 so that the reset by Close can be seen; the code 3 serves
    // the same purpose for Proc().
    AudioPlayer::Instance()->fEffectVolume = 0.1f;
    frame->SetProc(3);
    frame->Close();
    EXPECT_FLOAT_EQ(AudioPlayer::Instance()->fEffectVolume, 0.8f);
    EXPECT_EQ(frame->Proc(), 0);
    EXPECT_FALSE(frame->GetActive());
    EXPECT_FALSE(Find("Canvas/Setting Panel/GameSettingPanel")->ActiveSelf());
}

// Taps on the inner page report through the frame: the control's code is read from the frame's
// Proc(). The sensor swap toggle is taken like the others but keeps the user on the page, so its
// code stays 0.
TEST_F(PageTest, GameSettingControlsThatLeaveThePageSetTheFramesCode)
{
    LauncherUISettingPage* frame = LauncherUISettingPage::Instance();
    GameSettingPage* page = GameSettingPage::Instance();
    frame->StartShow();
    const std::string rows = "Canvas/Setting Panel/GameSettingPanel/";
    const std::vector<std::pair<std::string, int>> cases{{"Command Post/CP Btn", 1},
                                                         {"Sensor Check/Sensor Btn", 3},
                                                         {"Package Manager/Package", 13},
                                                         {"Usage/Usage Btn", 15},
                                                         {"Sensor Swap/Toggle", 0}};
    for (const auto& [control, code] : cases) {
        // Reset before each tap, so the code of the row before cannot pass for this one.
        frame->SetProc(0);
        const engine::Vector2 at = At(rows + control);
        EXPECT_TRUE(page->UIOnClick(at.x, at.y)) << control;
        EXPECT_EQ(frame->Proc(), code) << control;
    }
    // The parentheses build a list of that many copies of one clip: five controls, five times
    // Button.
    EXPECT_EQ(Sounds(), Clips(cases.size(), "Button"));
    EXPECT_FALSE(page->UIOnClick(5, 5));
    EXPECT_EQ(Sounds(), Clips{"MissA1"});

    // The overlay is switched on by hand, and the Command Post button, which gave code 1 above,
    // must now leave the code at 0.
    Find(rows + "Package Check Image")->SetActive(true);
    frame->SetProc(0);
    const engine::Vector2 back = At(rows + "Command Post/CP Btn");
    EXPECT_FALSE(page->UIOnClick(back.x, back.y)) << "the update overlay blocks taps";
    EXPECT_EQ(frame->Proc(), 0);
}

// Puts four pages through the same steps: a tap on Back before the page is shown, showing it, and
// the same tap again. The code for going back differs by page, 1 for the sensor check and the
// package manager and 2 for the other two.
TEST_F(PageTest, PagesThatOnlyGoBack)
{
    struct Case {
        const char* name;
        std::function<void()> show;
        const char* back;
        // Gives the pages one signature: the sensor page's UIOnClick has a result that is turned
        // into 1 or 0 here, the others return an int already.
        std::function<int(float, float)> tap;
        std::function<int()> code;
        int backCode;
    };
    const std::vector<Case> cases{
        {"sensor check", [] { LauncherUISensorPage::Instance()->StartShow(); }, "Canvas/SensorCheck Panel/Back Image",
         [](float x, float y) { return LauncherUISensorPage::Instance()->UIOnClick(x, y) ? 1 : 0; },
         [] { return LauncherUISensorPage::Instance()->Proc(); }, 1},
        {"announcement", [] { LauncherUIAnnouncementPage::Instance()->StartShow(); },
         "Canvas/AnnouncementUIPanel/Back Image",
         [](float x, float y) { return LauncherUIAnnouncementPage::Instance()->UIOnClick(x, y); },
         [] { return LauncherUIAnnouncementPage::Instance()->Proc(); }, 2},
        {"master command", [] { LauncherUIMasterCommand::Instance()->StartShow(); },
         "Canvas/Network Packages/Network Back Btn Image",
         [](float x, float y) { return LauncherUIMasterCommand::Instance()->UIOnClick(x, y); },
         [] { return LauncherUIMasterCommand::Instance()->Proc(); }, 2},
        {"package manager", [] { LauncherUIPackageManagerPage::Instance()->StartShow(); },
         "Canvas/PackageManagerUIPanel/Back Image",
         [](float x, float y) { return LauncherUIPackageManagerPage::Instance()->UIOnClick(x, y); },
         [] { return LauncherUIPackageManagerPage::Instance()->Proc(); }, 1},
    };
    for (const Case& c : cases) {
        // Taken while the page is still hidden, so one point serves both taps.
        const engine::Vector2 back = At(c.back);
        EXPECT_EQ(c.tap(back.x, back.y), 0) << c.name << ": a page that is not shown takes no taps";
        c.show();
        EXPECT_EQ(c.code(), 0) << c.name;
        EXPECT_EQ(c.tap(back.x, back.y), 1) << c.name;
        EXPECT_EQ(c.code(), c.backCode) << c.name;
        // Covers the whole row: the tap on the hidden page and the showing itself must have been
        // silent.
        EXPECT_EQ(Sounds(), Clips{"Button"}) << c.name;
    }
}

// The chooser's title picture is no control: a tap there marks the point and does nothing, with
// no sound. A title without its picture is not shown at all.
TEST_F(PageTest, MasterCommandTitleTakesNoTapAndAMissingTitleIsHidden)
{
    LauncherUIMasterCommand* chooser = LauncherUIMasterCommand::Instance();
    engine::GameObject* title = Find("Canvas/Network Packages/Title GameObject/Title Image");
    // No picture exists for this name, so the title object is switched off instead of being left
    // on.
    chooser->SetImages("NO SUCH TITLE");
    EXPECT_FALSE(title->ActiveSelf());

    chooser->StartShow();
    // Switched on by hand, because the tap has to land on a visible title.
    title->SetActive(true);
    const engine::Vector2 point = At("Canvas/Network Packages/Title GameObject/Title Image");
    EXPECT_EQ(chooser->UIOnClick(point.x, point.y), 0);
    EXPECT_TRUE(Sounds().empty());
    EXPECT_EQ(Marks(), 1U);
    EXPECT_EQ(chooser->Proc(), 0);
    // Unlike the title, a point off everything counts as a miss and plays the clip.
    EXPECT_EQ(chooser->UIOnClick(5, 5), 0);
    EXPECT_EQ(Sounds(), Clips{"MissA1"}) << "off every control";
}

// Goes through the keypad on the pages with a way back, and through the codes that closing one
// page clears on another.
TEST_F(PageTest, BackKeysAndFocus)
{
    // The code that the settings page's sensor button leaves in the frame; it has to be gone once
    // the sensor page is left.
    LauncherUISettingPage::Instance()->SetProc(3);
    LauncherUISensorPage* sensor = LauncherUISensorPage::Instance();
    sensor->StartShow();
    // S is no back key on this page; only SM sets the code.
    sensor->OnKeypadBegan("S");
    EXPECT_EQ(sensor->Proc(), 0);
    sensor->OnKeypadBegan("SM");
    EXPECT_EQ(sensor->Proc(), 1);
    const engine::Vector2 back = At("Canvas/SensorCheck Panel/Back Image");
    // Cleared so that the tap on Back starts from an unanswered page, as the key did.
    sensor->m_nRet = 0;
    sensor->UIOnClick(back.x, back.y);
    EXPECT_EQ(LauncherUISettingPage::Instance()->Proc(), 0) << "going back clears the frame's code";

    LauncherUIAnnouncementPage* announcement = LauncherUIAnnouncementPage::Instance();
    announcement->StartShow();
    announcement->OnKeypadBegan("L");
    EXPECT_EQ(announcement->Proc(), 0);
    announcement->OnKeypadBegan("S");
    EXPECT_EQ(announcement->Proc(), 2) << "without pictures the focus is on Back";

    LauncherUIMasterCommand* master = LauncherUIMasterCommand::Instance();
    master->StartShow();
    EXPECT_TRUE(Find("Canvas/Network Packages/Network Back Btn Image/Network Back Select Image")->ActiveSelf());
    LauncherUICommandPost::Instance()->PackageCheck(true, std::nullopt);
    master->OnKeypadBegan("S");
    EXPECT_EQ(master->Proc(), 0) << "the command post's busy overlay blocks the chooser";
    LauncherUICommandPost::Instance()->PackageCheck(false, std::nullopt);
    // The overlay began between frames, so it takes two steps until it has run and ended; an S key
    // before that would still be blocked.
    launcher.Step(2);
    master->OnKeypadBegan("S");
    EXPECT_EQ(master->Proc(), 2);

    // Leaves code 10 on the command post, which the closing chooser has to clear together with its
    // own code.
    LauncherUICommandPost::Instance()->MasterSlaveShow(true);
    master->Close();
    EXPECT_EQ(LauncherUICommandPost::Instance()->Proc(), 0) << "closing the chooser clears the command post's 10";
    EXPECT_EQ(master->Proc(), 0);
    // Has the same result as choosing Back: code 2.
    master->FocusClose();
    EXPECT_EQ(master->Proc(), 2);

    LauncherUIPackageManagerPage* packages = LauncherUIPackageManagerPage::Instance();
    packages->StartShow();
    packages->OnKeypadBegan("S");
    EXPECT_EQ(packages->Proc(), 0) << "the focus starts on the list";
}

// On the real scene StartShow does make the page active, the counterpart of the progress row in
// the first test, where the panel is missing.
TEST_F(PageTest, ProgressPageShownState)
{
    LauncherUIUpdatePage* progress = LauncherUIUpdatePage::Instance();
    EXPECT_FALSE(progress->GetActive());
    progress->StartShow();
    EXPECT_TRUE(progress->GetActive());
    progress->Close();
    EXPECT_FALSE(progress->GetActive());
}

}  // namespace

namespace {

// Starts a launcher for each outcome with a scripted server, holds the answer back, and then
// checks that bIsInternet follows it. An HTTP error counts as offline although the server did
// respond.
TEST(BootNetworkCheckTest, OnlineOnlyWhenTheServerAnswersWithoutAnError)
{
    struct Case {
        const char* name;
        host::HttpRequest::Outcome outcome;
        // 0 stands for no HTTP status at all, as when the connection itself fails.
        long status;
        bool online;
    };
    const std::vector<Case> cases{{"answer", host::HttpRequest::Outcome::Success, 200, true},
                                  {"error status", host::HttpRequest::Outcome::HttpError, 500, false},
                                  {"no connection", host::HttpRequest::Outcome::NetworkError, 0, false}};
    for (const Case& c : cases) {
        ScriptedHttpClient http;
        host::ContentServer server(http, "http://vlx.test", "0", "DEV-0001");
        // Set before the launcher is created, because the check goes out within its first two
        // frames.
        AppManager::SetContentServer(&server);
        {
            // The inner block ends the launcher before the content server is taken away and goes
            // out of scope.
            LauncherFixture launcher;
            launcher.Step(2);  // PORTOPEN starts the check
            std::vector<std::shared_ptr<host::HttpRequest>> checks;
            for (const auto& request : http.Requests()) {
                // Other requests may be on the list too, so only those to the check's address are
                // kept.
                if (request->Url() == "http://vlx.test/vlx/core/VLX.Netcheck.php") {
                    checks.push_back(request);
                }
            }
            ASSERT_EQ(checks.size(), 1U) << c.name;
            // Half a second without an answer: a pending check must not count as online.
            launcher.RunFor(0.5);
            EXPECT_FALSE(LauncherUIBootPage::Instance()->bIsInternet) << "false until the answer";
            // The outcome is handed over by the test, and the page needs one more frame to take it
            // in.
            checks[0]->Finish(c.outcome, c.status, {});
            launcher.Step(1);
            EXPECT_EQ(LauncherUIBootPage::Instance()->bIsInternet, c.online) << c.name;
        }
        AppManager::SetContentServer(nullptr);
    }
}

}  // namespace
