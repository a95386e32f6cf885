// A popup sits over the page it belongs to, which stays in view under the popup's dimmed backdrop
// and comes back as it was when the popup closes: the settings under their questions and under
// the update check's popup, and the command post, whose busy overlay gives way to the popup so
// that the page is not darkened twice.

#include "support/LauncherFixture.h"

#include "engine/GameObject.h"
#include "engine/World.h"
#include "pages/GameSettingPage.h"
#include "pages/GameSettingRows.h"
#include "pages/LauncherUICommandPost.h"
#include "pages/LauncherUINoticePage.h"
#include "pages/LauncherUISettingPage.h"
#include "shell/LauncherMainScript.h"
#include "shell/UpdateRunHooks.h"

#include <gtest/gtest.h>

namespace {

// Opens popups over the settings and over the command post and checks which objects stay active
// before and after the answer. The questions are opened by key presses through the main script,
// while the update and error popups are called directly through the hooks that the constructor has
// UpdateRunHooks fill, so no update run is needed. Each test first puts the launcher in the page's
// state and shows the page, then expects NOTICE while the popup is up and the page's state once it
// is answered.
class PopupOverPageTest : public ::testing::Test {
protected:
    PopupOverPageTest()
    {
        launcher.Step(1);
        launcher.OpenInputGate();
        UpdateRunHooks::Add(hooks);
    }
    // The path must name an existing object, as the result is used without a check.
    bool Shown(const std::string& path) { return launcher.World().FindPath(path)->ActiveInHierarchy(); }
    void Key(const std::string& keys) { launcher.MainScript()->OnKeypadBegan(keys); }

    LauncherFixture launcher;
    PackageManager::Hooks hooks;
};

TEST_F(PopupOverPageTest, TheSettingsStayUnderTheirPopups)
{
    LauncherMainScript::eGAME_STATE = GAME_STATE::SETTING;
    LauncherUISettingPage::Instance()->StartShow();
    struct Case {
        const char* what;
        std::function<void()> open;
    };
    // The actions capture by reference and run only inside this test, while the fixture and its
    // hooks are alive.
    const std::vector<Case> cases{
        {"the launcher update question",
         [&] {
             // Selecting the row directly spares walking the menu, so the key press that follows
             // acts on this row.
             GameSettingPage::Instance()->nSelectIndex = GameSettingRows::Row::LauncherUpdate;
             Key("S");
         }},
        {"the factory reset question",
         [&] {
             GameSettingPage::Instance()->nSelectIndex = GameSettingRows::Row::FactoryReset;
             Key("S");
         }},
        {"nothing to update", [&] { hooks.ShowUpdatePopup("THERE IS NO LIST OF UPDATES.\n", false, 5); }},
        {"the update list", [&] { hooks.ShowUpdatePopup("THERE ARE UPDATES.\nALPHA VER 1.0.1\n", true, 5); }},
        {"no server", [&] { hooks.ShowErrorPopup(std::nullopt, 5); }},
    };
    // The popups follow one another on the same page, so each must hand back SETTING before the
    // next is opened.
    for (const Case& c : cases) {
        c.open();
        launcher.Step(3);
        // Stops the test here, because answering a popup that never opened would make the checks
        // after it meaningless.
        ASSERT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::NOTICE) << c.what;
        EXPECT_TRUE(Shown("Canvas/NoticeUIPanel")) << c.what;
        EXPECT_TRUE(Shown("Canvas/Setting Panel/GameSettingPanel")) << c.what << ": the settings under the popup";
        LauncherUINoticePage::Instance()->AnswerSafely();
        launcher.Step(2);
        EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::SETTING) << c.what;
        EXPECT_TRUE(Shown("Canvas/Setting Panel/GameSettingPanel")) << c.what;
        EXPECT_FALSE(Shown("Canvas/NoticeUIPanel")) << c.what;
    }
}

TEST_F(PopupOverPageTest, APopupOverTheCommandPostReleasesItsBusyOverlay)
{
    LauncherMainScript::eGAME_STATE = GAME_STATE::COMMANDPOST;
    LauncherUICommandPost* commandPost = LauncherUICommandPost::Instance();
    commandPost->StartShow();
    launcher.Step(2);
    commandPost->PackageCheck(true, std::nullopt);
    launcher.Step(2);
    // The overlay has to be up first; otherwise finding it gone under the popup would prove
    // nothing.
    ASSERT_TRUE(commandPost->BusyOverlayShown());

    hooks.ShowErrorPopup(std::nullopt, 3);
    launcher.Step(2);
    ASSERT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::NOTICE);
    EXPECT_TRUE(commandPost->GetActive()) << "the command post under the popup";
    EXPECT_FALSE(commandPost->BusyOverlayShown()) << "one dim, the popup's";
    LauncherUINoticePage::Instance()->AnswerSafely();
    launcher.Step(2);
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::COMMANDPOST);
    // The popup's closing must not bring the overlay back either.
    EXPECT_FALSE(commandPost->BusyOverlayShown());
}

}  // namespace
