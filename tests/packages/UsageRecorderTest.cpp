// The recorder's view of a run on fixed clocks: the playing time is the monotonic time between
// losing and regaining the screen (a wall clock set back meanwhile changes nothing), the start is
// the wall clock at the loss; a cancelled start and a loss with no start record nothing.

#include "storage/StorageFixture.h"

#include "packages/UsageRecorder.h"
#include "storage/UsageLog.h"

namespace {

using namespace std::chrono_literals;

class UsageRecorderTest : public StorageFixture {
protected:
    void SetUp() override
    {
        StorageFixture::SetUp();
        recorder.SetClock({[this] { return wall; }, [this] { return steady; }});
    }
    std::vector<UsageRun> Stored()
    {
        recorder.Flush();
        return UsageLog::Runs(UsageLog::DocumentPath());
    }

    std::int64_t wall = 1798153200;
    std::chrono::steady_clock::time_point steady{};
    UsageRecorder recorder;
};

TEST_F(UsageRecorderTest, ARunLastsFromLosingTheScreenToGettingItBack)
{
    recorder.Starting("SNIPER RANGE");
    steady += 700ms;  // the content starting up still shows the launcher
    wall += 1;
    recorder.FocusLost();
    steady += 95s + 250ms;
    wall -= 3600;  // the clock was set back an hour while the content ran
    EXPECT_TRUE(recorder.FocusRegained());
    EXPECT_EQ(Stored(), (std::vector<UsageRun>{{"SNIPER RANGE", 1798153201, 95250}}));

    // Not runs: a cancelled start, a loss with no start, a second regain.
    recorder.Starting("QUICK DRAW");
    recorder.Cancel();
    recorder.FocusLost();
    steady += 10s;
    EXPECT_FALSE(recorder.FocusRegained());
    EXPECT_FALSE(recorder.FocusRegained());
    EXPECT_EQ(Stored().size(), 1u);

    // Runs handed over back to back all arrive, in order.
    for (const char* name : {"A", "B", "C"}) {
        recorder.Starting(name);
        recorder.FocusLost();
        steady += 2s;
        EXPECT_TRUE(recorder.FocusRegained());
    }
    const std::vector<UsageRun> runs = Stored();
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[1], (UsageRun{"A", wall, 2000}));
    EXPECT_EQ(runs[3], (UsageRun{"C", wall, 2000}));
}

TEST_F(UsageRecorderTest, ARunHandedOverJustBeforeTheEndIsWritten)
{
    {
        UsageRecorder last;
        last.SetClock({[this] { return wall; }, [this] { return steady; }});
        last.Starting("ZOMBIE NIGHT");
        last.FocusLost();
        steady += 1s;
        EXPECT_TRUE(last.FocusRegained());
    }
    EXPECT_EQ(UsageLog::Runs(UsageLog::DocumentPath()), (std::vector<UsageRun>{{"ZOMBIE NIGHT", wall, 1000}}));
}

}  // namespace
