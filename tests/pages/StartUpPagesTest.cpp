// The warning pages' paging, focus and boot check overlay, and the notice popup's update answer,
// called directly on the real scene with the main loop kept idle.

#include "support/LauncherFixture.h"

#include "engine/GameObject.h"
#include "engine/World.h"
#include "packages/PackageManager.h"
#include "pages/LauncherUINoticePage.h"
#include "pages/LauncherUIUpdatePage.h"
#include "pages/LauncherUIWarningPage.h"
#include "shell/InputDisplay.h"
#include "shell/LauncherMainScript.h"

#include <gtest/gtest.h>

namespace {

using Clips = std::vector<std::string>;

// Drives the warning and notice pages by calling their methods with key strings and screen points,
// then reads the outcome back from the scene's active flags, the clips played and the marks left
// by clicks. Key and click calls take effect at once, while automatic page turns, the overlay's
// turning and the removal of marks need frames, which pass only through Step and RunFor. The pages
// are singletons inside the launcher this fixture owns, so a check depends on the calls made
// before it in the same test. Reading the sounds also empties the record, so each reading covers
// just the time since the previous one.
class StartUpPagesTest : public ::testing::Test {
protected:
    // The frame runs first, so whatever state and sounds it leaves are replaced before the test
    // body starts.
    StartUpPagesTest()
    {
        launcher.Step(1);
        LauncherMainScript::eGAME_STATE = GAME_STATE::WAITING;
        launcher.ClearSounds();
    }

    // Inactive objects are found too, which the checks on hidden panels rely on. Callers use the
    // result without a null check, so a path must match the scene exactly.
    engine::GameObject* Find(std::string_view path) { return launcher.World().FindPath(path); }
    engine::Vector2 At(std::string_view path) { return launcher.ScreenPointOf(path); }
    // A click that a page accepts adds one child to this layer; key presses add none.
    std::size_t Marks() { return InputDisplay::Instance()->Layer()->ChildCount(); }
    // Calling this and dropping the result discards the clips so far, so that the next comparison
    // can be exact.
    Clips Sounds()
    {
        auto clips = launcher.PlayedClips();
        launcher.ClearSounds();
        return clips;
    }
    // Reads each page's own flag, not its parents'. Gives -1 when no page is on; with several on,
    // the expectation fails and the last index is returned.
    int PageShown()
    {
        engine::GameObject* root = Find("Canvas/WarningPanel/WarningPages");
        int shown = -1;
        for (std::size_t i = 0; i < root->ChildCount(); ++i) {
            if (root->Child(i)->ActiveSelf()) {
                EXPECT_EQ(shown, -1) << "one page at a time";
                shown = static_cast<int>(i);
            }
        }
        return shown;
    }
    // Which selection picture is shown: 0 left, 1 right, 2 agree; -1 none, -2 several.
    int FocusShown()
    {
        // The order must match the numbers of SelectObjIdx, because the tests compare both with
        // the same expected value.
        const char* images[] = {"Left_Btn/Left Select Image", "Right_Btn/Right Select Image", "Agree/Agree Select Image"};
        int shown = -1;
        for (int i = 0; i < 3; ++i) {
            if (Find(std::string("Canvas/WarningPanel/Warning_BTN/") + images[i])->ActiveSelf()) {
                // Only -1 accepts an index, so -2 sticks: with all three pictures on, the value
                // goes 0, -2, -2.
                shown = shown == -1 ? i : -2;
            }
        }
        return shown;
    }
    // The cast comes before the subtraction, so an empty folder would give -1 and not a huge
    // unsigned number.
    int LastPage() { return static_cast<int>(Find("Canvas/WarningPanel/WarningPages")->ChildCount()) - 1; }

    LauncherFixture launcher;
};

TEST_F(StartUpPagesTest, WarningKeysBeforeTheButtonsDoNothing)
{
    LauncherUIWarningPage* warning = LauncherUIWarningPage::Instance();
    warning->StartShow();
    for (const char* keys : {"S", "L", "R"}) {
        warning->OnKeypadBegan(keys);
    }
    EXPECT_TRUE(Sounds().empty());
    EXPECT_EQ(warning->Proc(), 0);
    EXPECT_EQ(PageShown(), 0);
    // 1.9 s stops just short of the 2 s page turn, and the next 0.2 s crosses it at 2.1 s.
    launcher.RunFor(1.9);
    EXPECT_EQ(PageShown(), 0);
    launcher.RunFor(0.2);
    EXPECT_EQ(PageShown(), 1);
    // A single clip, from the automatic turn, shows that the earlier keys were not kept and played
    // late.
    EXPECT_EQ(Sounds(), Clips{"Next"});
}

TEST_F(StartUpPagesTest, WarningPagingAndFocusOnTheLastPage)
{
    LauncherUIWarningPage* warning = LauncherUIWarningPage::Instance();
    warning->StartShow();
    // One turn every 2 s: with four pages LastPage() is 3, and 6.1 s covers the turns at 2, 4 and
    // 6 s.
    launcher.RunFor(2.0 * LastPage() + 0.1);
    ASSERT_EQ(PageShown(), LastPage());
    ASSERT_EQ(FocusShown(), 2);
    Sounds();

    const int last = LastPage();
    struct Step {
        const char* keys;
        int focus;
        int page;
        Clips sounds;
    };
    // Each row starts from the focus and page the row before left, so rows can't be reordered
    // alone. "L" and "R" move the focus, and "S" acts on the focused button. "SM" must not be
    // taken for "S".
    const std::vector<Step> steps{
        {"R", 2, last, {"Move"}},     // no focus beyond agree, the sound still plays
        {"L", 1, last, {"Move"}},
        {"S", 1, 0, {"Next"}},        // right from the last page wraps to the first
        {"L", 0, 0, {"Move"}},
        {"L", 0, 0, {"Move"}},        // no focus before left
        {"S", 0, last, {"Next"}},     // left from the first wraps to the last
        {"S", 0, last - 1, {"Next"}},
        {"U", 0, last - 1, {}},
        {"SM", 0, last - 1, {}},
    };
    for (const Step& step : steps) {
        warning->OnKeypadBegan(step.keys);
        EXPECT_EQ(warning->SelectObjIdx(), step.focus) << step.keys;
        EXPECT_EQ(FocusShown(), step.focus) << step.keys;
        EXPECT_EQ(PageShown(), step.page) << step.keys;
        EXPECT_EQ(Sounds(), step.sounds) << step.keys;
    }
    EXPECT_TRUE(Find("Canvas/WarningPanel/Warning_BTN/Agree")->ActiveSelf()) << "the buttons stay once shown";

    const engine::Vector2 right = At("Canvas/WarningPanel/Warning_BTN/Right_Btn");
    const engine::Vector2 left = At("Canvas/WarningPanel/Warning_BTN/Left_Btn");
    // A click acts on the button it hits, whatever has the focus: the table left the focus on 0
    // (left), yet this pages forward.
    EXPECT_EQ(warning->UIOnClick(right.x, right.y), 1);
    EXPECT_EQ(PageShown(), last);
    EXPECT_EQ(warning->UIOnClick(left.x, left.y), 1);
    EXPECT_EQ(warning->UIOnClick(left.x, left.y), 1);
    // From last - 1, one right and two lefts give last, last - 1, last - 2. This needs at least
    // three pages, or the second left would wrap.
    EXPECT_EQ(PageShown(), last - 2);
    EXPECT_EQ(Sounds(), (Clips{"Next", "Next", "Next"}));
    // No frame has run since the clicks, so all three marks are still there.
    EXPECT_EQ(Marks(), 3U);

    warning->SelectObjIdx(7);
    EXPECT_EQ(warning->SelectObjIdx(), 0) << "out of range is ignored";
    // Focus goes straight to agree, so "S" now accepts: Proc turns from 0 to 1 and the clip is
    // "Button" instead of "Next".
    warning->SelectObjIdx(2);
    warning->OnKeypadBegan("S");
    EXPECT_EQ(warning->Proc(), 1);
    EXPECT_EQ(Sounds(), Clips{"Button"});
    warning->OnKeypadBegan("L");
    warning->SelectObjIdx(0);
    EXPECT_EQ(FocusShown(), 2) << "after agreeing the focus is fixed";
    EXPECT_TRUE(Sounds().empty());

    warning->Close();
    launcher.Step(1);  // the marks go at the end of the frame
    EXPECT_EQ(Marks(), 0U);
    EXPECT_FALSE(Find("Canvas/WarningPanel")->ActiveSelf());
}

TEST_F(StartUpPagesTest, WarningBootCheckOverlay)
{
    LauncherUIWarningPage* warning = LauncherUIWarningPage::Instance();
    engine::GameObject* overlay = Find("Canvas/WarningPanel/Boot Check Image");
    engine::GameObject* loading = Find("Canvas/WarningPanel/Boot Check Image/Loading Image");
    // With no check running (the package manager's boot check is over), the end of one hides the
    // overlay at once.
    for (int frame = 0; frame < 60 && PackageManager::Instance()->BootCheckRunning(); ++frame) {
        // The limit of 60 frames keeps a check that never ends from hanging the test.
        launcher.Step(1);
    }
    // A routine that is still running notices the end of the check one frame later, so it gets
    // that frame before the overlay is switched on by hand.
    launcher.Step(1);
    overlay->SetActive(true);
    warning->PackageCheck(false);
    EXPECT_FALSE(overlay->ActiveSelf());

    warning->StartShow();
    launcher.RunFor(2.0 * LastPage() + 0.1);
    Sounds();
    warning->PackageCheck(true);
    launcher.Step(2);
    EXPECT_TRUE(warning->BusyOverlayShown());
    const float before = loading->LocalRotation();
    launcher.RunFor(0.5);
    // Half a second at 300 degrees per second is 150, negative for clockwise. The tolerance of 6
    // is a little more than one frame's turn, 300 / 60 = 5 degrees.
    EXPECT_NEAR(loading->LocalRotation() - before, -150.0f, 6.0f) << "clockwise at 300 degrees per second";

    const engine::Vector2 agree = At("Canvas/WarningPanel/Warning_BTN/Agree");
    // The same point is accepted once the overlay is gone, so it is the overlay that blocks it
    // here. A blocked click returns 0 and leaves no mark or sound.
    EXPECT_EQ(warning->UIOnClick(agree.x, agree.y), 0);
    warning->OnKeypadBegan("S");
    EXPECT_EQ(warning->Proc(), 0);
    EXPECT_EQ(Marks(), 0U);
    EXPECT_TRUE(Sounds().empty());

    warning->PackageCheck(false);
    EXPECT_TRUE(warning->BusyOverlayShown()) << "the running routine hides it in its next frame";
    launcher.Step(1);
    EXPECT_FALSE(warning->BusyOverlayShown());
    EXPECT_EQ(warning->UIOnClick(agree.x, agree.y), 1);
    EXPECT_EQ(warning->Proc(), 1);
}

TEST_F(StartUpPagesTest, NoticeLongPanelUpdateAnswer)
{
    LauncherUINoticePage* notice = LauncherUINoticePage::Instance();
    std::vector<int> answers;
    const auto open = [&] {
        LauncherMainScript::eGAME_STATE = GAME_STATE::SETTING;
        // The callback holds answers by reference, so the vector must outlive every call that can
        // make the popup answer.
        notice->SetCallbackRetEnded([&](int answer) { answers.push_back(answer); });
        notice->SetLastState(GAME_STATE::SETTING);
        notice->StartShow(true);
        notice->SetNoticeText("GAME 001   1.0.2\nGAME 002   2.1.0");
        notice->SetNoticeButton(1);
    };
    // Nothing is queued for download here, so the update answer starts nothing; the downloads it
    // starts are shown by the update run's tests.
    const auto progressShown = [] { return LauncherUIUpdatePage::Instance()->GetActive(); };
    const std::string buttons = "Canvas/NoticeUIPanel/Long Notice/Button GameObjects/";

    // A click on Update starts the update without answering; the popup stays.
    open();
    const engine::Vector2 update = At(buttons + "Update Button");
    EXPECT_EQ(notice->UIOnClick(update.x, update.y), 1);
    EXPECT_TRUE(answers.empty());
    EXPECT_FALSE(progressShown());
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::NOTICE);

    // "S" on the focused Update answers 11 first; the popup stays.
    notice->OnKeypadBegan("S");
    EXPECT_EQ(answers, std::vector<int>{11});
    EXPECT_FALSE(progressShown());
    EXPECT_TRUE(Find("Canvas/NoticeUIPanel/Long Notice")->ActiveSelf());

    // "R" then "S" is the negative answer, which closes and restores the state.
    notice->OnKeypadBegan("R");
    EXPECT_TRUE(Find(buttons + "Back Button/Select Image")->ActiveSelf());
    EXPECT_FALSE(Find(buttons + "Update Button/Select Image")->ActiveSelf());
    notice->OnKeypadBegan("S");
    EXPECT_EQ(answers, (std::vector<int>{11, 10}));
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::SETTING);
    EXPECT_FALSE(Find("Canvas/NoticeUIPanel")->ActiveSelf());
    // In order: the click on Update, "S" on Update, "R" to the Back button, and "S" on it.
    EXPECT_EQ(Sounds(), (Clips{"Button", "Button", "Move", "Button"}));
}

TEST_F(StartUpPagesTest, NoticeShortPanelHasNoUpdateAndTheFirstHitDecides)
{
    LauncherUINoticePage* notice = LauncherUINoticePage::Instance();
    std::vector<int> answers;
    LauncherMainScript::eGAME_STATE = GAME_STATE::COMMANDPOST;
    notice->SetCallbackRetEnded([&](int answer) { answers.push_back(answer); });
    notice->SetLastState(GAME_STATE::COMMANDPOST);
    notice->StartShow(false);
    notice->SetNoticeText("DELETE?");
    notice->SetNoticeButton(1);
    // The short panel's positive button answers yes and never starts the launcher update, even
    // named like the long panel's: a control is known by the object bound at start, not its name.
    const std::string buttons = "Canvas/NoticeUIPanel/Short Notice/Background Image Mask/Button GameObjects/";
    Find(buttons + "Ok Button")->SetName("Update Button");
    const engine::Vector2 positive = At(buttons + "Update Button");
    EXPECT_EQ(notice->UIOnClick(positive.x, positive.y), 1);
    EXPECT_EQ(answers, std::vector<int>{11});
    EXPECT_FALSE(launcher.Log().Contains("the launcher update is not available"));
    Find(buttons + "Update Button")->SetName("Ok Button");
    answers.clear();

    // The hit list is walked in order: with Close on top of another control, Close wins.
    engine::GameObject* back = Find(buttons + "Back Button");
    engine::GameObject* ok = Find(buttons + "Ok Button");
    ok->SetLocalPosition(back->LocalPosition());
    const engine::Vector2 both = At(buttons + "Back Button");
    EXPECT_EQ(notice->UIOnClick(both.x, both.y), 1);
    EXPECT_EQ(answers, std::vector<int>{11}) << "the later sibling (Ok) lies on top";
    back->SetSiblingIndex(2);
    EXPECT_EQ(notice->UIOnClick(both.x, both.y), 1);
    EXPECT_EQ(answers, (std::vector<int>{11, 10}));
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::COMMANDPOST);
}

}  // namespace
