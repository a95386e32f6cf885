// Pictures of the package manager page from the real renderer, with the thumbnails of the
// development content server: the page with installed and not installed contents, the focus on
// a row and the down arrow (12 rows do not fit the 9 in view), the uninstall question for the
// focused row, then the busy mark of a slow server check before an install question. They go to
// the folder named by VLX_SCREENSHOT_DIR when it is set
// (docs/screenshots is made this way), else to the run's temporary storage, and each must match
// the picture of the same name in docs/screenshots (within a small tolerance).

#include "ContentsTestSupport.h"

#include "support/ScreenshotFolder.h"
#include "support/ScriptedHttpClient.h"

#include "pages/LauncherUIPackageManagerPage.h"
#include "pages/PrefabInstallPackageItem.h"
#include "shell/LauncherMainScript.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using contentstest::Json;
using contentstest::StepUntil;

TEST(PackageManagerScreenshotTest, ListUninstallQuestionAndServerCheck)
{
    contentstest::ServerLink server;
    // A server that never answers, for the picture taken while the check runs.
    ScriptedHttpClient silent;
    host::ContentServer waiting(silent, "http://vlx.test", "0", "DEV-0001");
    ScriptedPackagesPlugin plugin;
    const std::vector<std::pair<std::string, std::string>> contents{
        {"SNIPER RANGE", "game001"}, {"CLAY SHOOTING", "game002"}, {"QUICK DRAW", "game003"},
        {"ZOMBIE NIGHT", "game004"}, {"TARGET PRACTICE", "game005"}, {"WILD DUCKS", "game006"},
        {"TACTICAL DRILL", "game007"}, {"BALLOON POP", "game008"}, {"SPACE DEFENDER", "game009"},
        {"SKEET DUEL(MASTER)", "game010"}, {"SKEET DUEL(SLAVE)", "game011"}, {"JOYSTICK PACKAGE", "game012"}};
    // Installed: the ones the server puts on a device by default, but QUICK DRAW and WILD DUCKS,
    // which the operator took off; their records say so.
    Json records{{"item", Json::array()}};
    for (const auto& [name, key] : contents) {
        const bool installed = key <= "game007" || key == "game010" || key == "game011";
        const bool taken = name == "QUICK DRAW" || name == "WILD DUCKS";
        if (installed && !taken) {
            plugin.packages.Add(name, "com.kestrion." + key);
        }
        records["item"].push_back(Json{{"name", name}, {"package", "com.kestrion." + key},
                                       {"install", installed && !taken}, {"factoryReset", false}});
    }
    LauncherFixture::Options options;
    options.plugin = &plugin;
    LauncherFixture launcher(options);
    server.Attach(launcher);
    ZRFileManager::Write(ZRFileManager::ThumbnailRecordsPath(), records.dump());
    ScreenshotFolder folder(launcher);

    ASSERT_TRUE(StepUntil(launcher, [] { return LauncherMainScript::eGAME_STATE == GAME_STATE::BOOT; }));
    LauncherMainScript::eGAME_STATE = GAME_STATE::WAITING;
    ASSERT_TRUE(StepUntil(launcher, [] { return !PackageManager::Instance()->InstallRecordsLoading(); }, 20000));
    launcher.OpenInputGate();

    LauncherUIPackageManagerPage* page = LauncherUIPackageManagerPage::Instance();
    LauncherMainScript::eGAME_STATE = GAME_STATE::PACKAGEMANAGER;
    page->StartShow();
    ASSERT_EQ(page->Packages().size(), contents.size());
    ASSERT_TRUE(StepUntil(launcher, [&] {
        return std::all_of(page->Items().begin(), page->Items().end(),
                           [](const PrefabInstallPackageItem* row) { return row->HasThumbnail(); });
    }, 20000));
    LauncherMainScript* script = launcher.MainScript();
    script->OnKeypadBegan("D");
    launcher.Step(3);
    folder.ShootAndCompare("package-manager.png");

    script->OnKeypadBegan("S");  // CLAY SHOOTING, installed
    launcher.Step(3);
    ASSERT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::NOTICE);
    folder.ShootAndCompare("package-manager-uninstall.png");

    script->OnKeypadBegan("R");
    script->OnKeypadBegan("S");  // no
    launcher.Step(3);
    ASSERT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::PACKAGEMANAGER);
    AppManager::SetContentServer(&waiting);
    script->OnKeypadBegan("U");
    script->OnKeypadBegan("S");  // BALLOON POP, not installed
    launcher.Step(45);
    ASSERT_TRUE(page->NetCheckRunning());
    folder.ShootAndCompare("package-manager-checking.png");
    AppManager::SetContentServer(&server.server);
}

}  // namespace
