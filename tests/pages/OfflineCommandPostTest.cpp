// The command post of a launcher whose content server is down at its first start, on the real
// main loop from power-on through the warnings: the installed contents are listed (the desktop
// names them by their manifests, the device by its plugin's list), the header says OFFLINE, a
// fresh device with nothing installed names the server instead of an empty list, and once the
// server answers again the update run starts by itself about a minute later.

#include "ContentsTestSupport.h"
#include "ServerFault.h"
#include "support/ScreenshotFolder.h"

#include "engine/GameObject.h"
#include "engine/Text.h"
#include "host/ProcessRunner.h"
#include "pages/CommandPostMarks.h"
#include "pages/LauncherUIBootPage.h"
#include "shell/LauncherMainScript.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using contentstest::StepUntil;
using Names = std::vector<std::string>;

constexpr const char* kServerMark = "Canvas/CommandPostUIPanel/Header/Status Marks/Server Mark/Label";
constexpr const char* kEmptyList = "Canvas/CommandPostUIPanel/Tab Background Image/Item View/Viewport/Empty List Text";

class OfflineCommandPostTest : public ::testing::TestWithParam<bool> {
protected:
    OfflineCommandPostTest()
    {
        std::string error;
        const auto down = contentserver::ServerFault::Parse("status:503", error);
        EXPECT_TRUE(down) << error;
        server.catalogue.Server().SetFault("/*", *down);
    }
    ~OfflineCommandPostTest() override
    {
        launcher.reset();
        AppManager::SetDesktop(nullptr, {});
    }

    bool Desktop() const { return GetParam(); }

    void Start(const std::vector<std::string>& bundles)
    {
        LauncherFixture::Options options;
        if (Desktop()) {
            contentstest::InstallDesktopSamples(games.Path(), bundles);
            AppManager::SetDesktop(&runner, games.Path());
        } else {
            device.Install(bundles);
            options.plugin = device.plugin.get();
        }
        launcher = std::make_unique<LauncherFixture>(options);
        if (!Desktop()) {
            device.Attach(*launcher);
        }
        server.Attach(*launcher);
    }

    // Power-on, the opening, the warnings turned to their last page, "S" on AGREE.
    void WalkToCommandPost()
    {
        ASSERT_TRUE(StepUntil(*launcher, [] { return LauncherMainScript::eGAME_STATE == GAME_STATE::WARNING; }, 2000));
        ASSERT_TRUE(StepUntil(*launcher, [this] { return Active("Canvas/WarningPanel/Warning_BTN/Agree"); }, 1000));
        launcher->QueueKeys({engine::Key::Return});
        ASSERT_TRUE(StepUntil(*launcher, [] { return LauncherMainScript::eGAME_STATE == GAME_STATE::COMMANDPOST; }, 200));
        launcher->Step(2);
    }

    bool Active(std::string_view path) const
    {
        const engine::GameObject* object = launcher->World().FindPath(path);
        return object && object->ActiveInHierarchy();
    }
    std::string Text(std::string_view path) const
    {
        const engine::GameObject* object = launcher->World().FindPath(path);
        const engine::Text* text = object ? object->GetComponent<engine::Text>() : nullptr;
        return text ? text->text : "(none)";
    }
    int Requests(const std::string& path)
    {
        const auto seen = server.catalogue.Server().SeenRequests();
        return static_cast<int>(std::count_if(seen.begin(), seen.end(), [&](const auto& r) { return r.path == path; }));
    }

    contentstest::ServerLink server;
    contentstest::RealDevice device;
    hosttest::TempDir games;
    host::ProcessRunner runner;
    std::unique_ptr<LauncherFixture> launcher;
};

TEST_P(OfflineCommandPostTest, InstalledContentsAreListedOfflineAndTheUpdateRunStartsWhenTheServerAnswers)
{
    Start({"game001_1.0.2.apk", "game002_1.1.0.apk"});
    ASSERT_NO_FATAL_FAILURE(WalkToCommandPost());
    ASSERT_TRUE(StepUntil(*launcher, [] { return contentstest::ShownNames().size() == 2; }));
    Names shown = contentstest::ShownNames();
    std::sort(shown.begin(), shown.end());
    // The catalogue's full names, which the contents' own manifests carry.
    EXPECT_EQ(shown, (Names{"CLAY SHOOTING", "SNIPER RANGE"}));
    EXPECT_EQ(Text(kServerMark), "OFFLINE");
    EXPECT_FALSE(Active(kEmptyList));
    EXPECT_EQ(Requests("/vlx/device/VLX.BaseCheck.php"), 0) << "no update run while the server is down";
    const auto lines = launcher->Log().Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const auto& line) {
        return line.level == engine::LogLevel::Warning && line.text.starts_with("the content server cannot be reached");
    }));

    const auto* marks = launcher->World().FindPath("Canvas/CommandPostUIPanel/Header/Status Marks")
                            ->GetComponent<CommandPostMarks>();
    ASSERT_TRUE(marks);
    // About a minute, give or take a tenth, so that a fleet does not come back in step.
    const double retryIn = marks->RetryIn();
    EXPECT_GE(retryIn, 54.0 - 0.1);
    EXPECT_LE(retryIn, 66.0);

    const double plannedAt = launcher->World().Time() + retryIn;
    if (Desktop()) {
        launcher->RunFor(16.0);  // the banner's checks have given up and its ticker says why
        ScreenshotFolder(*launcher).ShootAndCompare("command-post-offline-desktop.png");
    }

    server.catalogue.Server().ClearFaults();
    const int checksBefore = Requests("/vlx/core/VLX.Netcheck.php");
    ASSERT_TRUE(StepUntil(*launcher, [this] { return Requests("/vlx/device/VLX.BaseCheck.php") > 0; }, 70 * 60));
    const double startedAt = launcher->World().Time();
    EXPECT_GE(startedAt, plannedAt - 0.1) << "not before the planned check";
    // The check's answer takes wall-clock time, which the fixed clock outruns on a loaded machine.
    EXPECT_LE(startedAt, plannedAt + 10.0) << "the update run follows the check that succeeded";
    EXPECT_GE(Requests("/vlx/core/VLX.Netcheck.php"), checksBefore + 1);
    EXPECT_EQ(Text(kServerMark), "ONLINE");
    EXPECT_TRUE(LauncherUIBootPage::Instance()->bIsInternet);
}

INSTANTIATE_TEST_SUITE_P(Platforms, OfflineCommandPostTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Desktop" : "Device"; });

TEST(OfflineFreshDeviceTest, AnEmptyListNamesTheUnreachableServer)
{
    contentstest::ServerLink server;
    std::string error;
    server.catalogue.Server().SetFault("/*", *contentserver::ServerFault::Parse("status:503", error));
    ScriptedPackagesPlugin plugin;
    LauncherFixture::Options options;
    options.plugin = &plugin;
    LauncherFixture launcher(options);
    server.Attach(launcher);
    ASSERT_TRUE(contentstest::StepUntilListShown(launcher, 0));
    ASSERT_TRUE(StepUntil(launcher, [] { return LauncherUIBootPage::Instance()->bIsNetChecked; }));
    LauncherMainScript::eGAME_STATE = GAME_STATE::COMMANDPOST;
    LauncherUICommandPost::Instance()->StartShow();
    launcher.Step(3);
    const engine::GameObject* empty = launcher.World().FindPath(kEmptyList);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->ActiveInHierarchy());
    EXPECT_EQ(empty->GetComponent<engine::Text>()->text, "THE CONTENT SERVER CANNOT BE REACHED");
}

}  // namespace
