// The usage page and `vlx-tool usage` against the same month of runs, worked out by hand: the
// page reached from the settings row shows per window the figures the tool prints, the chart
// has the runs per day, and the tool's CSV carries the same numbers. Also the tool with no
// document, a damaged one and a name that needs quoting.

#include "MaintenanceCommands.h"
#include "storage/UsageFixtureRuns.h"
#include "support/LauncherFixture.h"

#include "engine/GameObject.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "pages/GameSettingPage.h"
#include "pages/LauncherUISettingPage.h"
#include "pages/LauncherUIUsagePage.h"
#include "shell/LauncherMainScript.h"
#include "storage/UsageLog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

namespace {

using usagefixture::LocalZone;

// Ends in a slash so that the names of children can be added directly; Find is also given it as it
// stands.
const std::string kPanel = "Canvas/Usage Panel/";

// A table row as the texts on the screen and not as numbers, so that comparing two rows checks the
// formatting of the times as well.
struct ShownRow {
    std::string name, runs, total, median;
    bool operator==(const ShownRow&) const = default;
};

// GoogleTest uses this to print rows, so a mismatch shows readable cells instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const ShownRow& row)
{
    return out << row.name << " | " << row.runs << " | " << row.total << " | " << row.median;
}

// The hand-worked table of the fixture month (see UsageStatisticsTest), window by window.
const std::vector<std::vector<ShownRow>> kExpected{
    {{"ALL CONTENTS", "3", "0:03:45", "0:01:00"}, {"SNIPER RANGE", "2", "0:03:00", "0:01:30"},
     {"DUCK HUNT", "1", "0:00:45", "0:00:45"}},
    {{"ALL CONTENTS", "6", "0:38:55", "0:01:30"}, {"SNIPER RANGE", "4", "0:38:00", "0:03:30"},
     {"DUCK HUNT", "2", "0:00:55", "0:00:28"}},
    {{"ALL CONTENTS", "8", "0:40:45", "0:01:15"}, {"SNIPER RANGE", "5", "0:39:30", "0:02:00"},
     {"DUCK HUNT", "3", "0:01:15", "0:00:20"}},
};

// The day counts at the end agree with the tables: all 30 add up to 8 runs, the last seven, 1 0 0
// 0 0 2 3, to 6, and the final one is today's 3.
const char* const kExpectedText = R"(TODAY
CONTENT         RUNS       TOTAL      MEDIAN
ALL CONTENTS       3     0:03:45     0:01:00
SNIPER RANGE       2     0:03:00     0:01:30
DUCK HUNT          1     0:00:45     0:00:45

7 DAYS
CONTENT         RUNS       TOTAL      MEDIAN
ALL CONTENTS       6     0:38:55     0:01:30
SNIPER RANGE       4     0:38:00     0:03:30
DUCK HUNT          2     0:00:55     0:00:28

30 DAYS
CONTENT         RUNS       TOTAL      MEDIAN
ALL CONTENTS       8     0:40:45     0:01:15
SNIPER RANGE       5     0:39:30     0:02:00
DUCK HUNT          3     0:01:15     0:00:20

RUNS PER DAY, 11-26 TO 12-25: 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 1 0 0 0 0 2 3
)";

// The same figures in whole seconds: 0:38:55 is 2335. The two runs of DUCK HUNT in 7 days total 55
// seconds, so their median is 27.5 and is rounded up to 28.
const char* const kExpectedCsv = R"(window,content,runs,total_seconds,median_seconds
TODAY,ALL CONTENTS,3,225,60
TODAY,SNIPER RANGE,2,180,90
TODAY,DUCK HUNT,1,45,45
7 DAYS,ALL CONTENTS,6,2335,90
7 DAYS,SNIPER RANGE,4,2280,210
7 DAYS,DUCK HUNT,2,55,28
30 DAYS,ALL CONTENTS,8,2445,75
30 DAYS,SNIPER RANGE,5,2370,120
30 DAYS,DUCK HUNT,3,75,20
)";

struct Printed {
    int code;
    std::string out, err;
};

// The time is passed in, so the windows end on the fixture's day and not on the day the test
// happens to run.
Printed Tool(bool csv)
{
    std::ostringstream out;
    std::ostringstream err;
    const int code = MaintenanceCommands::Usage(csv, usagefixture::kNow, out, err);
    return {code, out.str(), err.str()};
}

class UsageTableTest : public ::testing::Test {
protected:
    // Static because the constructor calls it while the launcher member is still being
    // initialised.
    static LauncherFixture::Options SecondRun()
    {
        LauncherFixture::Options options;
        options.existingSettings = true;
        return options;
    }

    UsageTableTest() : zone(usagefixture::kZone), launcher(SecondRun())
    {
        launcher.Step(1);
        // The state is set directly instead of being reached through the menus. The first step
        // comes before it, so the launcher has already run a frame when its pages are used.
        LauncherMainScript::eGAME_STATE = GAME_STATE::SETTING;
        launcher.OpenInputGate();
        LauncherUISettingPage::Instance()->StartShow();
        // The page gets the same fixed time as the tool. Without it the two would count different
        // days as today and their tables could not be compared.
        LauncherUIUsagePage::Instance()->NowSeconds = [] { return usagefixture::kNow; };
    }

    engine::GameObject* Find(const std::string& path) { return launcher.World().FindPath(path); }
    // The path must name an object that has a Text component, since neither lookup is checked
    // here.
    std::string TextOf(const std::string& path) { return Find(path)->GetComponent<engine::Text>()->text; }
    ShownRow Row(const std::string& row)
    {
        const std::string at = kPanel + "Table/" + row + "/";
        return {TextOf(at + "Name"), TextOf(at + "Runs"), TextOf(at + "Total"), TextOf(at + "Median")};
    }
    // Collects the total row and then the content rows that are showing. Every row object up to
    // kVisibleRows has to exist, but a hidden one is skipped, so the length of the result is
    // checked too.
    std::vector<ShownRow> ShownTable()
    {
        std::vector<ShownRow> rows{Row("Total Row")};
        for (int i = 0; i < LauncherUIUsagePage::kVisibleRows; ++i) {
            const std::string name = "Row " + std::to_string(i);
            if (Find(kPanel + "Table/" + name)->ActiveInHierarchy()) {
                rows.push_back(Row(name));
            }
        }
        return rows;
    }
    void OpenFromTheSettings()
    {
        // The page is opened by a touch at the button's place on the screen and not by a direct
        // call, so the button's position and wiring are tested as well. The steps after it give
        // the page time to appear.
        const engine::Vector2 at = launcher.ScreenPointOf("Canvas/Setting Panel/GameSettingPanel/Usage/Usage Btn");
        launcher.MainScript()->OnTouchesEnded(at.x, at.y);
        launcher.Step(2);
    }
    // Bar i's height on the plot, 0 when it is hidden.
    float BarHeight(int i)
    {
        engine::GameObject* bar = Find(kPanel + "Chart/Plot/Bars/Bar " + std::to_string(i));
        // A hidden bar may still have a size from an earlier chart, so its visibility decides
        // before its height is read.
        return bar->ActiveInHierarchy() ? bar->Size().y : 0.0f;
    }

    // Declared before the launcher, so it is constructed first and destroyed last, and what it
    // sets up holds for the launcher's whole life.
    LocalZone zone;
    LauncherFixture launcher;
};

TEST_F(UsageTableTest, ThePageAndTheToolShowTheHandWorkedTable)
{
    // Stored before the page is opened, so the first table shown must already hold the month's
    // figures.
    ASSERT_TRUE(UsageLog::Write(UsageLog::DocumentPath(), usagefixture::Runs()));
    OpenFromTheSettings();
    ASSERT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::USAGE);
    EXPECT_TRUE(Find(kPanel)->ActiveInHierarchy());
    EXPECT_FALSE(Find("Canvas/Setting Panel")->ActiveInHierarchy());
    EXPECT_FALSE(Find(kPanel + "Table/Empty Text")->ActiveInHierarchy());

    // "R" walks the windows: today, 7 days, 30 days, and back to today.
    for (std::size_t window = 0; window < kExpected.size(); ++window) {
        SCOPED_TRACE(window);
        EXPECT_EQ(ShownTable(), kExpected[window]);
        launcher.MainScript()->OnKeypadBegan("R");
    }
    // The loop presses the key after each comparison, three times in all, so the last press goes
    // from 30 days to the first window again.
    EXPECT_EQ(ShownTable(), kExpected[0]);
    const Printed text = Tool(false);
    EXPECT_EQ(text.code, 0) << text.err;
    EXPECT_EQ(text.out, kExpectedText);
    const Printed csv = Tool(true);
    EXPECT_EQ(csv.code, 0) << csv.err;
    EXPECT_EQ(csv.out, kExpectedCsv);

    // The chart of all contents: 1, 1, 1, 2 and 3 runs on a scale of 3 over a 300-high plot.
    const std::map<int, float> bars{{0, 100}, {22, 100}, {23, 100}, {28, 200}, {29, 300}};
    for (int i = 0; i < 30; ++i) {
        EXPECT_NEAR(BarHeight(i), bars.contains(i) ? bars.at(i) : 0.0f, 0.01) << "bar " << i;
    }
    EXPECT_EQ(TextOf(kPanel + "Chart/Plot/Top Text"), "3");
    EXPECT_EQ(TextOf(kPanel + "Chart/Plot/Middle Text"), "") << "1.5 is no number of runs";
    EXPECT_EQ(TextOf(kPanel + "Chart/Plot/First Day Text"), "11-26");
    // The first bar is 11-26 and the last is 12-25, so bar 15 of the 30 stands for 12-11.
    EXPECT_EQ(TextOf(kPanel + "Chart/Plot/Middle Day Text"), "12-11");
    EXPECT_EQ(TextOf(kPanel + "Chart/Plot/Last Day Text"), "TODAY");
    EXPECT_EQ(TextOf(kPanel + "Chart/Chart Title"), "RUNS PER DAY, LAST 30 DAYS: ALL CONTENTS");

    // "D" twice highlights the second content; the chart shows its days alone (1, 1, 1: scale 1).
    launcher.MainScript()->OnKeypadBegan("D");
    launcher.MainScript()->OnKeypadBegan("D");
    EXPECT_EQ(TextOf(kPanel + "Chart/Chart Title"), "RUNS PER DAY, LAST 30 DAYS: DUCK HUNT");
    EXPECT_EQ(TextOf(kPanel + "Chart/Plot/Top Text"), "1");
    for (int i = 0; i < 30; ++i) {
        // One run on each of three days fits the table: 1 today on bar 29, 2 in 7 days with bar
        // 28, and 3 in 30 days with bar 0. At a scale of 1 each of them fills the height of 300.
        EXPECT_NEAR(BarHeight(i), i == 0 || i == 28 || i == 29 ? 300.0f : 0.0f, 0.01) << "bar " << i;
    }

    // Back leads to the settings, as they were.
    launcher.MainScript()->OnKeypadBegan("S");
    launcher.Step(2);
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::SETTING);
    EXPECT_FALSE(Find(kPanel)->ActiveInHierarchy());
    EXPECT_TRUE(Find("Canvas/Setting Panel/GameSettingPanel")->ActiveInHierarchy());
}

TEST_F(UsageTableTest, NoDocumentADamagedOneAndANameThatNeedsQuoting)
{
    OpenFromTheSettings();
    ASSERT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::USAGE);
    EXPECT_TRUE(Find(kPanel + "Table/Empty Text")->ActiveInHierarchy());
    // With no runs only the total row remains, and its median is a dash, because no run is not the
    // same as a run of zero seconds.
    EXPECT_EQ(ShownTable(), (std::vector<ShownRow>{{"ALL CONTENTS", "0", "0:00:00", "-"}}));
    const Printed empty = Tool(true);
    EXPECT_EQ(empty.code, 0);
    // Each window still has its total row. The median field is empty, so the row ends in a comma
    // and keeps its five columns.
    EXPECT_EQ(empty.out, "window,content,runs,total_seconds,median_seconds\nTODAY,ALL CONTENTS,0,0,\n"
                         "7 DAYS,ALL CONTENTS,0,0,\n30 DAYS,ALL CONTENTS,0,0,\n");

    // The name holds both quotes and a comma, so the CSV has to enclose it in quotes and double
    // those inside. The 61500 milliseconds are 61.5 seconds and appear as 62, both as total and as
    // median.
    ASSERT_TRUE(UsageLog::Write(UsageLog::DocumentPath(), {{"DUCK \"HUNT\", 2", usagefixture::kNow - 60, 61500}}));
    const Printed quoted = Tool(true);
    EXPECT_NE(quoted.out.find("\nTODAY,\"DUCK \"\"HUNT\"\", 2\",1,62,62\n"), std::string::npos) << quoted.out;

    {
        // The temporary stream is closed at the end of this statement, so the damaged bytes are in
        // the file before the tool reads it.
        std::ofstream(UsageLog::DocumentPath(), std::ios::binary | std::ios::trunc) << "damaged 0123456789abcdef";
    }
    const Printed damaged = Tool(false);
    EXPECT_EQ(damaged.code, 1);
    // No table of zeros may be printed here, since it would look just like a month without runs.
    EXPECT_TRUE(damaged.out.empty());
    EXPECT_NE(damaged.err.find("no readable usage document"), std::string::npos) << damaged.err;
}

TEST(UsageChartTest, TheScaleRoundsTheBusiestDayUpToAPlainNumber)
{
    // The top is never below the busiest day and is one digit followed by zeros: 10 stays 10, 22
    // goes to 30, and 101 goes on to 200. Not every such number is used, as 61 goes to 80 and not
    // to 70.
    const std::pair<int, int> cases[] = {{1, 1}, {3, 3}, {7, 8}, {9, 10}, {10, 10}, {22, 30},
                                         {61, 80}, {81, 100}, {101, 200}, {4100, 5000}};
    for (const auto& [max, top] : cases) {
        EXPECT_EQ(UsageChart::ScaleTop(max), top) << max;
    }
}

}  // namespace
