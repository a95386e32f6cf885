// Running a content on the device: the permission before the start, the serial lines handed
// over, and the busy overlay that a start never leaves up.

#include "PackagePartsFixture.h"

namespace {

class ContentRunnerTest : public PackagePartsFixture {
protected:
    ContentRunnerTest()
    {
        hooks.DisconnectLines = [this] { ++disconnects; };
        hooks.ConnectLines = [this] { ++connects; };
        Build();
    }

    int disconnects = 0;
    int connects = 0;
};

TEST_F(ContentRunnerTest, AContentThatNeverTakesTheScreenReleasesTheOverlayAfterTenSeconds)
{
    Runner().RunItem("ALPHA", "com.kestrion.game001");
    EXPECT_EQ(plugin.packages.calls,
              (std::vector<std::string>{"WriteExternalStorage com.kestrion.game001", "RunApp com.kestrion.game001"}));
    EXPECT_EQ(runBusy, (std::vector<bool>{true}));
    EXPECT_GT(disconnects, 0);
    EXPECT_EQ(connects, 0);

    RunFor(9.9);
    EXPECT_EQ(runBusy, (std::vector<bool>{true})) << "still waiting for the content";
    EXPECT_EQ(connects, 0);
    RunFor(0.2);
    EXPECT_EQ(runBusy, (std::vector<bool>{true, false}));
    EXPECT_EQ(connects, 1) << "the launcher takes its lines back";
}

TEST_F(ContentRunnerTest, AContentThatTakesTheScreenKeepsTheLinesAndTheOverlay)
{
    Runner().RunItem("ALPHA", "com.kestrion.game001");
    RunFor(1.0);
    Runner().OnFocusLost();
    RunFor(30.0);
    EXPECT_EQ(runBusy, (std::vector<bool>{true}));
    EXPECT_EQ(connects, 0);
}

TEST_F(ContentRunnerTest, AStartTheDeviceRefusesReleasesEverythingAtOnce)
{
    plugin.packages.runAnswer = false;
    Runner().RunItem("ALPHA", "com.kestrion.game001");
    EXPECT_EQ(runBusy, (std::vector<bool>{true, false}));
    EXPECT_EQ(connects, 1);
    RunFor(11.0);
    EXPECT_EQ(runBusy, (std::vector<bool>{true, false})) << "no second release from the time-out";
}

}  // namespace
