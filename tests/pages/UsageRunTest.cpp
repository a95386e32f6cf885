// Runs of the sample contents through the real process runner go into the usage document, each
// with its content, its start and a playing time that lies between what the test itself saw of
// the launcher's lost screen; a start that fails and a screen lost with no content record
// nothing; the usage page then shows the runs.

#include "ContentsTestSupport.h"

#include "device/ZRSerialInterface.h"
#include "engine/GameObject.h"
#include "engine/Text.h"
#include "host/ProcessRunner.h"
#include "pages/LauncherUICommandPost.h"
#include "pages/LauncherUIUsagePage.h"
#include "shell/LauncherMainScript.h"
#include "storage/UsageLog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// What the test saw of one run: the wall clock around it, and the steady times between which
// the launcher certainly had the screen away (the first and last frames it was seen without it)
// and within which it certainly had it away at most (from the start to the frame it was back).
struct Seen {
    std::int64_t wallBefore = 0;
    std::int64_t wallAfter = 0;
    std::chrono::milliseconds atLeast{0};
    std::chrono::milliseconds atMost{0};
};

Seen RunAndWatch(LauncherFixture& launcher, const PackageInformation& content)
{
    Seen seen;
    LauncherMainScript* main = launcher.MainScript();
    seen.wallBefore = static_cast<std::int64_t>(std::time(nullptr));
    const Clock::time_point start = Clock::now();
    PackageManager::Instance()->RunItem(content.name, content.package);
    // A refused start gives the COM ports back at once; waiting for the screen would be in vain.
    if (ZRSerialInterface::Instance()->m_bActive) {
        ADD_FAILURE() << content.name << " was refused"
                      << (launcher.Log().ContainsError("is already running") ? ": already running" : "");
        return seen;
    }
    std::optional<Clock::time_point> firstAway;
    Clock::time_point lastAway;
    const Clock::time_point limit = start + std::chrono::seconds(60);
    while (Clock::now() < limit) {
        launcher.Step(1);
        const Clock::time_point now = Clock::now();
        if (!main->bHasFocus) {
            if (!firstAway) {
                firstAway = now;
            }
            lastAway = now;
        } else if (firstAway) {
            seen.atMost = std::chrono::duration_cast<std::chrono::milliseconds>(now - start);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(firstAway && main->bHasFocus) << content.name << " took the screen and gave it back";
    if (firstAway) {
        seen.atLeast = std::chrono::duration_cast<std::chrono::milliseconds>(lastAway - *firstAway);
    }
    seen.wallAfter = static_cast<std::int64_t>(std::time(nullptr));
    return seen;
}

TEST(UsageRunTest, RunsOfTheSampleContentsAreRecordedWithTheirPlayingTimes)
{
    ::setenv("VLX_SAMPLE_SECONDS", "1", 1);
    hosttest::TempDir games;
    contentstest::InstallDesktopSamples(games.Path(), {"game001_1.0.2.apk", "game002_1.1.0.apk"});
    contentstest::ServerLink server;
    host::ProcessRunner runner;
    AppManager::SetDesktop(&runner, games.Path());
    {
        LauncherFixture launcher;
        server.Attach(launcher);
        contentstest::AttachDesktopRunner(launcher, runner);
        launcher.Step(1);
        LauncherMainScript::eGAME_STATE = GAME_STATE::WAITING;
        ASSERT_TRUE(contentstest::StepUntilListShown(launcher, 0));
        LauncherUICommandPost* commandPost = LauncherUICommandPost::Instance();
        const std::vector<PackageInformation> contents = commandPost->Packages();
        ASSERT_EQ(contents.size(), 2u);
        commandPost->StartShow();
        ASSERT_FALSE(std::filesystem::exists(UsageLog::DocumentPath())) << "nothing is recorded before a run";

        // A screen lost with no content started is the system's, not a run; a refused start neither.
        launcher.World().NotifyFocus(false);
        launcher.Step(2);
        launcher.World().NotifyFocus(true);
        launcher.Step(2);
        PackageManager::Instance()->RunItem("ELSEWHERE", "/bin/true");
        launcher.Step(2);
        PackageManager::Instance()->Usage().Flush();
        EXPECT_FALSE(std::filesystem::exists(UsageLog::DocumentPath()));

        const std::vector<const PackageInformation*> order{&contents[0], &contents[1], &contents[0]};
        std::vector<Seen> seen;
        for (const PackageInformation* content : order) {
            seen.push_back(RunAndWatch(launcher, *content));
            ASSERT_TRUE(contentstest::StepUntil(launcher, [&] { return !commandPost->BusyOverlayShown(); }, 600));
        }

        PackageManager::Instance()->Usage().Flush();
        const std::vector<UsageRun> runs = UsageLog::Runs(UsageLog::DocumentPath());
        ASSERT_EQ(runs.size(), order.size());
        for (std::size_t i = 0; i < runs.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(runs[i].strContent, order[i]->name);
            EXPECT_GE(runs[i].nStart, seen[i].wallBefore);
            EXPECT_LE(runs[i].nStart, seen[i].wallAfter);
            EXPECT_GE(runs[i].nDurationMs, seen[i].atLeast.count());
            EXPECT_LE(runs[i].nDurationMs, seen[i].atMost.count());
        }

        // The page lists the contents, the one run twice first.
        LauncherUIUsagePage* page = LauncherUIUsagePage::Instance();
        LauncherMainScript::eGAME_STATE = GAME_STATE::USAGE;
        page->StartShow();
        launcher.Step(1);
        const auto text = [&](const std::string& path) {
            return launcher.World().FindPath("Canvas/Usage Panel/Table/" + path)->GetComponent<engine::Text>()->text;
        };
        EXPECT_EQ(text("Total Row/Runs"), "3");
        EXPECT_EQ(text("Row 0/Name"), contents[0].name);
        EXPECT_EQ(text("Row 0/Runs"), "2");
        EXPECT_EQ(text("Row 1/Name"), contents[1].name);
        EXPECT_EQ(text("Row 1/Runs"), "1");
        page->Close();
    }
    AppManager::SetDesktop(nullptr, {});
    ::unsetenv("VLX_SAMPLE_SECONDS");
}

}  // namespace
