// The progress page on the real main loop: its status lines from the table, the turning circles,
// and the closing sequence with its popup (the long one once after a launcher update, the
// factory reset's own text).

#include "support/LauncherFixture.h"

#include "engine/GameObject.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "packages/PackageManager.h"
#include "pages/LauncherUINoticePage.h"
#include "pages/LauncherUIUpdatePage.h"
#include "shell/LauncherMainScript.h"

#include <gtest/gtest.h>

namespace {

// The long popup after a launcher update, word for word.
const std::string kLauncherUpdateNotice =
    "DOWNLOAD AND\nUPDATE IS COMPLETE.\nI DOWNLOADED\nTHE LAUNCHER UPDATE FILE.\nTHE NEXT TIME THE VLX IS TURNED ON,\n"
    "THE LAUNCHER UPDATE PROCEEDS.\n(IF YOU WANT TO UPDATE THE LAUNCHER IMMEDIATELY,\nSELECT CLOSE AND TURN THE VLX OFF AND "
    "ON)";

// Drives the progress page's singleton directly on a launcher that has run one frame and been put
// in the command post state. Tests call the page's show, text, download and close methods, let the
// main loop run for a measured time, and then read the scene objects and the page's getters. When
// a closing sequence ends, control passes to the notice page, so those tests also follow the
// shared static game state and answer the popup with a key.
class ProgressPageTest : public ::testing::Test {
protected:
    ProgressPageTest()
    {
        launcher.Step(1);
        LauncherMainScript::eGAME_STATE = GAME_STATE::COMMANDPOST;
    }

    engine::GameObject* Find(std::string_view path) { return launcher.World().FindPath(path); }
    bool LongPopup() { return Find("Canvas/NoticeUIPanel/Long Notice")->ActiveSelf(); }
    // Reads whichever of the two notices is active, so the result means something just while the
    // popup is up.
    std::string PopupText()
    {
        const char* path = LongPopup() ? "Canvas/NoticeUIPanel/Long Notice/Scroll View/Viewport/Content/Long Info Text"
                                       : "Canvas/NoticeUIPanel/Short Notice/Background Image Mask/Short InfoText";
        return Find(path)->GetComponent<engine::Text>()->text;
    }

    LauncherFixture launcher;
    LauncherUIUpdatePage* page = LauncherUIUpdatePage::Instance();
};

TEST_F(ProgressPageTest, ContentLinesComeFromTheTableAndKeepTheContentName)
{
    // The download entry has to stay first: it is the one that passes the name ALPHA, and the
    // later lines expect the page to have kept it.
    const std::pair<int, const char*> lines[] = {
        {PackageManager::kTextDownload, "DOWNLOAD ALPHA UPDATE PACKAGE"},
        {PackageManager::kTextDownloadComplete, "ALPHA DOWNLOAD COMPLETE"},
        {PackageManager::kTextInstalling, "ALPHA INSTALLING"},
        {PackageManager::kTextInstallComplete, "ALPHA INSTALL COMPLETE."},
        {PackageManager::kTextInstallFailed, "ALPHA INSTALL FAILED."},
    };
    for (const auto& [type, line] : lines) {
        page->SetText(type == PackageManager::kTextDownload ? std::optional<std::string>("ALPHA") : std::nullopt, type);
        EXPECT_EQ(page->InfoText(), line);
    }
    // Shown again by a line while hidden: the line of the content downloaded last.
    page->Close();
    page->SetText(std::nullopt, PackageManager::kTextInstalling);
    EXPECT_TRUE(page->GetActive());
    EXPECT_EQ(page->InfoText(), "ALPHA INSTALLING");
    page->SetText(std::nullopt, 9);
    EXPECT_EQ(page->InfoText(), "ALPHA INSTALLING") << "other types change nothing";
    // The overload with a number alone gives the launcher's own update lines, which carry no
    // content name.
    page->SetText(0);
    EXPECT_EQ(page->InfoText(), "LAUNCHER UPDATE DOWNLOAD");
}

TEST_F(ProgressPageTest, TheFirstAndThirdCirclesTurnWhileShown)
{
    page->StartShow();
    launcher.RunFor(1.0);
    // The tolerance of 6 degrees is 0.02 s of turning at 300 degrees a second; the third circle's
    // 3 degrees at 150 a second is the same time. Angles are compared unwrapped, -300 and not 60.
    EXPECT_NEAR(Find("Canvas/UpdateUIPanel/Circle1 Image")->LocalRotation(), -300.0f, 6.0f);
    EXPECT_FLOAT_EQ(Find("Canvas/UpdateUIPanel/Circle2 Image")->LocalRotation(), 0.0f);
    EXPECT_NEAR(Find("Canvas/UpdateUIPanel/Circle3 Image")->LocalRotation(), 150.0f, 3.0f);
    page->Close();
    const float stopped = Find("Canvas/UpdateUIPanel/Circle1 Image")->LocalRotation();
    launcher.RunFor(0.5);
    EXPECT_FLOAT_EQ(Find("Canvas/UpdateUIPanel/Circle1 Image")->LocalRotation(), stopped);
}

// After a launcher download the closing popup is the long launcher text, once; the next run's is
// the short one. A factory reset shows its completion on the page for 2 s and then in the popup.
TEST_F(ProgressPageTest, TheClosingPopupFollowsWhatTheRunDid)
{
    LauncherUINoticePage::Instance()->SetLastState(GAME_STATE::COMMANDPOST);
    page->StartShow();
    page->SetText(1);
    page->DelayClose(false);
    EXPECT_EQ(page->InfoText(), "DOWNLOAD AND UPDATE\nIS COMPLETE.");
    launcher.RunFor(6.9);
    EXPECT_TRUE(page->GetActive());
    launcher.RunFor(0.2);
    EXPECT_FALSE(page->GetActive());
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::NOTICE);
    EXPECT_TRUE(LongPopup());
    EXPECT_EQ(PopupText(), kLauncherUpdateNotice);
    LauncherUINoticePage::Instance()->OnKeypadBegan("S");
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::COMMANDPOST);

    page->StartShow();
    page->DelayClose(false);
    launcher.RunFor(7.1);
    EXPECT_FALSE(LongPopup());
    EXPECT_EQ(PopupText(), "DOWNLOAD AND UPDATE\nIS COMPLETE.");
    LauncherUINoticePage::Instance()->OnKeypadBegan("S");

    page->StartShow();
    page->DelayClose(true);
    EXPECT_EQ(page->InfoText(), "FACTORY RESET COMPLETE.");
    launcher.RunFor(1.9);
    EXPECT_TRUE(page->GetActive());
    launcher.RunFor(0.2);
    EXPECT_FALSE(page->GetActive());
    EXPECT_EQ(PopupText(), "FACTORY RESET COMPLETE.");
}

TEST_F(ProgressPageTest, TheDownloadBarShowsPercentAndMegabytes)
{
    page->SetText("ALPHA", PackageManager::kTextDownload);
    // Received bytes, then total: 3 MB and 512 KB are 3.5 MB, and 3.5 of 10 gives the fill 0.35. A
    // total of -1, further down, drops both the percentage and the total from the text.
    page->SetDownload({3 * 1024 * 1024 + 512 * 1024, 10 * 1024 * 1024});
    EXPECT_TRUE(page->DownloadBarShown());
    EXPECT_FLOAT_EQ(page->DownloadFill(), 0.35f);
    EXPECT_EQ(page->DownloadText(), "35%   3.50 MB / 10.00 MB");
    page->SetDownload({2 * 1024 * 1024, -1});
    EXPECT_EQ(page->DownloadText(), "2.00 MB") << "no size announced";
    page->SetText(std::nullopt, PackageManager::kTextInstalling);
    EXPECT_FALSE(page->DownloadBarShown());
}

// An uninstall's end: more than 5 s on "UNINSTALLING", then the name with "UNINSTALL COMPLETE."
// for more than 2 s, then the package manager page again.
TEST_F(ProgressPageTest, AnUninstallEndsAfterFiveAndTwoSeconds)
{
    LauncherMainScript::eGAME_STATE = GAME_STATE::PACKAGEMANAGER;
    page->StartShow();
    page->InstallPackageItem("ALPHA", "com.kestrion.alpha", false, false);
    EXPECT_EQ(page->InfoText(), "UNINSTALLING\nALPHA");
    page->InstallPackageItem("ALPHA", "com.kestrion.alpha", true, false);
    launcher.RunFor(4.9);
    EXPECT_EQ(page->InfoText(), "UNINSTALLING\nALPHA") << "not before 5 s";
    launcher.RunFor(0.2);
    EXPECT_EQ(page->InfoText(), "ALPHA\nUNINSTALL COMPLETE.");
    launcher.RunFor(1.9);
    EXPECT_TRUE(page->GetActive());
    EXPECT_FALSE(Find("Canvas/PackageManagerUIPanel")->ActiveSelf());
    launcher.RunFor(0.2);
    EXPECT_FALSE(page->GetActive());
    EXPECT_TRUE(Find("Canvas/PackageManagerUIPanel")->ActiveSelf());
}

}  // namespace
