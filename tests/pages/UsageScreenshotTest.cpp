// The usage page from the real renderer, on a month of runs of nine contents: the 30-day window
// with its table scrolled to the first seven contents and the chart of all contents.

#include "support/LauncherFixture.h"
#include "support/ScreenshotFolder.h"

#include "pages/LauncherUISettingPage.h"
#include "pages/LauncherUIUsagePage.h"
#include "shell/LauncherMainScript.h"
#include "storage/UsageLog.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// A busy venue's month: more runs at weekends, the popular contents more often, playing times
// of two to nine minutes.
std::vector<UsageRun> AMonthOfRuns(std::int64_t now)
{
    const std::vector<std::pair<const char*, int>> contents{
        {"SNIPER RANGE", 9}, {"ZOMBIE NIGHT", 7}, {"CLAY SHOOTING", 6}, {"WILD DUCKS", 5}, {"QUICK DRAW", 4},
        {"BALLOON POP", 3}, {"TARGET PRACTICE", 2}, {"SPACE DEFENDER", 2}, {"TACTICAL DRILL", 1}};
    std::uint32_t seed = 12345;
    const auto next = [&seed](std::uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % range;
    };
    std::vector<UsageRun> runs;
    for (int daysAgo = 29; daysAgo >= 0; --daysAgo) {
        const bool weekend = daysAgo % 7 == 1 || daysAgo % 7 == 2;
        const int count = 4 + static_cast<int>(next(10)) + (weekend ? 10 : 0);
        for (int n = 0; n < count; ++n) {
            std::uint32_t pick = next(39);
            std::size_t content = 0;
            while (pick >= static_cast<std::uint32_t>(contents[content].second)) {
                pick -= static_cast<std::uint32_t>(contents[content].second);
                ++content;
            }
            const std::int64_t start = now - daysAgo * 86400 - 3600 * 10 + n * 1500;
            runs.push_back({contents[content].first, start, 120000 + 1000 * static_cast<std::int64_t>(next(420))});
        }
    }
    return runs;
}

TEST(UsageScreenshotTest, UsagePageWithItsChart)
{
    ::setenv("TZ", "KST-9", 1);
    ::tzset();
    const std::int64_t now = 1798174800;  // 2026-12-25 14:00 local
    LauncherFixture::Options options;
    options.existingSettings = true;
    LauncherFixture launcher(options);
    ScreenshotFolder camera(launcher);
    launcher.Step(1);
    launcher.OpenInputGate();
    ASSERT_TRUE(UsageLog::Write(UsageLog::DocumentPath(), AMonthOfRuns(now)));
    LauncherUIUsagePage* page = LauncherUIUsagePage::Instance();
    page->NowSeconds = [now] { return now; };
    // Reached as an operator reaches it: the settings, then a tap on the usage row's button.
    LauncherMainScript::eGAME_STATE = GAME_STATE::SETTING;
    LauncherUISettingPage::Instance()->StartShow();
    launcher.Step(1);
    const engine::Vector2 at = launcher.ScreenPointOf("Canvas/Setting Panel/GameSettingPanel/Usage/Usage Btn");
    launcher.MainScript()->OnTouchesEnded(at.x, at.y);
    launcher.Step(2);
    ASSERT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::USAGE);
    launcher.MainScript()->OnKeypadBegan("R");
    launcher.MainScript()->OnKeypadBegan("R");
    launcher.Step(3);
    camera.ShootAndCompare("usage-page.png");
    ::unsetenv("TZ");
    ::tzset();
}

}  // namespace
