// Pictures of the start-up pages from the real renderer: the boot page with and without its
// temperature popup, a warning page with its buttons, and the notice popup's three layouts. They
// go to the folder named by VLX_SCREENSHOT_DIR when it is set (docs/screenshots is made this way),
// else to the run's temporary storage, and each must match its reference, the picture of the
// same name in docs/screenshots (within a small tolerance). After an intended change of the pages,
// make them again with VLX_SCREENSHOT_DIR=docs/screenshots and look at them.

#include "support/LauncherFixture.h"
#include "support/ScreenshotFolder.h"

#include "device/ZRSerialInterface.h"
#include "engine/World.h"
#include "host/sdl/HeadlessFrontend.h"
#include "packages/UpdatePopup.h"
#include "pages/LauncherUINoticePage.h"
#include "shell/LauncherMainScript.h"

#include <gtest/gtest.h>


namespace {

TEST(StartUpScreenshotTest, BootWarningAndNoticeLayouts)
{
    LauncherFixture launcher;
    ScreenshotFolder folder(launcher);

    launcher.RunFor(8.0);
    folder.ShootAndCompare("boot-page.png");
    // A shot at 0 degrees from the sensor board raises the temperature popup over the page.
    ZRSerialInterface* link = ZRSerialInterface::Instance();
    link->OnRecv(R"({"DEV":424})", static_cast<int>(ENUM_SERIAL_TYPE::Sensor));
    link->OnRecv(R"({"C1":120,"C2":240,"C3":530,"C4":410,"T":0})", static_cast<int>(ENUM_SERIAL_TYPE::Sensor));
    launcher.Step(2);
    folder.ShootAndCompare("boot-temperature-popup.png");
    launcher.RunFor(8.3 + 6.1);  // the warnings, turned through to the last page
    ASSERT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::WARNING);
    folder.ShootAndCompare("warning-last-page.png");

    LauncherUINoticePage* notice = LauncherUINoticePage::Instance();
    notice->SetLastState(GAME_STATE::WARNING);
    notice->ErrorMessage(0, std::nullopt);
    launcher.Step(3);
    folder.ShootAndCompare("notice-short-one-button.png");

    // The update popup as the update check writes it, with a list longer than the view.
    notice->StartShow(true);
    std::string list = std::string(UpdatePopup::strUpdateTitle) + "\n";
    for (int i = 1; i <= 30; ++i) {
        list += fmt::format("GAME {:03} VER 1.{}.0\n", i, i % 10);
    }
    notice->SetNoticeText(list);
    notice->SetNoticeButton(1);
    notice->OnKeypadBegan("D");
    notice->OnKeypadBegan("D");
    launcher.Step(3);
    folder.ShootAndCompare("notice-long-scrolled.png");
}

}  // namespace

namespace {

TEST(ReferencePictureTest, TheSamePictureMatchesAnotherPageDoesNot)
{
    const std::filesystem::path references = std::filesystem::path(VLX_SOURCE_DIR) / "docs/screenshots";
    EXPECT_TRUE(CompareWithReference(references / "boot-page.png", references / "boot-page.png").matches);
    // The temperature popup covers a part of the same page.
    const PictureComparison popup =
        CompareWithReference(references / "boot-temperature-popup.png", references / "boot-page.png");
    EXPECT_FALSE(popup.matches);
    EXPECT_NE(popup.why.find("pixels"), std::string::npos) << popup.why;
    const PictureComparison window = CompareWithReference(
        std::filesystem::path(VLX_SOURCE_DIR) / "docs/screenshots/window-warning-two-shots.png", references / "boot-page.png");
    EXPECT_FALSE(window.matches);
    EXPECT_FALSE(CompareWithReference(references / "missing.png", references / "boot-page.png").matches);
}

}  // namespace
