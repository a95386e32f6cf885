// The usage document: runs kept in order across appends, the cap dropping the oldest first, a
// damaged document moved aside rather than lost, records that are not runs left out, and a kill
// in the middle of a write leaving a whole document.

#include "StorageFixture.h"

#include "storage/UsageLog.h"
#include "storage/UsageStatistics.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace {

// Drives UsageLog's file functions against the document in the fixture's storage and checks both
// what comes back and what lies on disk. Runs go in through Append or Write, or as hand-written
// JSON through Store, and come out through Read, which reports a status, or Runs, which gives just
// the list. Numbered supplies predictable runs, so a test can tell which ones survived. The last
// test forks a child that appends while the parent reads, with the document as the only thing they
// share.
class UsageLogTest : public StorageFixture {
protected:
    std::filesystem::path Document() const { return UsageLog::DocumentPath(); }

    static std::vector<UsageRun> Numbered(int first, int count)
    {
        // Each run depends on its index alone, so Numbered(n, 1)[0] equals run n of any longer
        // series. Run 8, for example, is GAME 1, starting at 1798000008 and lasting 8000 ms.
        std::vector<UsageRun> runs;
        for (int i = first; i < first + count; ++i) {
            runs.push_back({"GAME " + std::to_string(i % 7), 1798000000 + i, 1000 * i});
        }
        return runs;
    }
};

TEST_F(UsageLogTest, AppendedRunsComeBackInOrderFromAnEncryptedDocument)
{
    // Read tells an absent document from a damaged one, while Runs gives an empty list for both.
    EXPECT_EQ(UsageLog::Read(Document()).status, UsageLog::Loaded::Status::Missing);
    EXPECT_TRUE(UsageLog::Runs(Document()).empty());
    // The quotes and comma in the second name test the escaping, and its length of 0 ms shows that
    // a run without duration is still kept.
    const std::vector<UsageRun> runs{{"SNIPER RANGE", 1798153200, 60250}, {"DUCK \"HUNT\", 2", 1798156800, 0}};
    for (const UsageRun& run : runs) {
        ASSERT_TRUE(UsageLog::Append(Document(), run));
    }
    EXPECT_EQ(Document(), ZRFileManager::OutputDir() / "usage.bin");
    EXPECT_EQ(UsageLog::Runs(Document()), runs);
    EXPECT_EQ(ReadPlain(Document()).find("SNIPER"), std::string::npos) << "stored encrypted";
    EXPECT_EQ(Stored(Document()), Json::parse(R"({"runs":[{"content":"SNIPER RANGE","start":1798153200,"ms":60250},
        {"content":"DUCK \"HUNT\", 2","start":1798156800,"ms":0}]})"));
}

TEST_F(UsageLogTest, TheCapDropsTheOldestRunsFirst)
{
    const int cap = static_cast<int>(UsageLog::kMaxRuns);
    ASSERT_TRUE(UsageLog::Write(Document(), Numbered(0, cap)));
    ASSERT_EQ(UsageLog::Runs(Document()).size(), UsageLog::kMaxRuns);
    // Runs 0 to cap - 1 fill the document, so adding run cap leaves runs 1 to cap.
    ASSERT_TRUE(UsageLog::Append(Document(), Numbered(cap, 1)[0]));
    std::vector<UsageRun> runs = UsageLog::Runs(Document());
    ASSERT_EQ(runs.size(), UsageLog::kMaxRuns);
    EXPECT_EQ(runs.front(), Numbered(1, 1)[0]) << "run 0 went";
    EXPECT_EQ(runs.back(), Numbered(cap, 1)[0]);

    // More than the cap at once keeps the newest.
    ASSERT_TRUE(UsageLog::Write(Document(), Numbered(100, cap + 5)));
    runs = UsageLog::Runs(Document());
    ASSERT_EQ(runs.size(), UsageLog::kMaxRuns);
    // The write held runs 100 to cap + 104, five too many, so 100 to 104 are dropped.
    EXPECT_EQ(runs.front(), Numbered(105, 1)[0]);
    EXPECT_EQ(runs.back(), Numbered(100 + cap + 4, 1)[0]);
}

TEST_F(UsageLogTest, ADamagedDocumentIsMovedAsideAndRecordsThatAreNotRunsAreLeftOut)
{
    // Nothing has been stored yet, and an ofstream does not create missing folders.
    std::filesystem::create_directories(Document().parent_path());
    {
        std::ofstream(Document(), std::ios::binary) << "not a stored document at all, 0123456789abcdef";
    }
    engine::LogCapture log;
    EXPECT_EQ(UsageLog::Read(Document()).status, UsageLog::Loaded::Status::Damaged);
    EXPECT_TRUE(UsageLog::Runs(Document()).empty());
    // The append starts a fresh list holding just this run, while the old bytes stay readable
    // under the .damaged name.
    ASSERT_TRUE(UsageLog::Append(Document(), {"A", 1798153200, 1000}));
    EXPECT_EQ(UsageLog::Runs(Document()), (std::vector<UsageRun>{{"A", 1798153200, 1000}}));
    EXPECT_EQ(ReadPlain(ZRFileManager::OutputDir() / "usage.bin.damaged"), "not a stored document at all, 0123456789abcdef");
    EXPECT_TRUE(log.ContainsError("The usage document is damaged"));

    // A stored JSON document of another shape is damaged too; bad records are skipped, not fatal.
    Store(Document(), R"({"log":[]})");
    EXPECT_EQ(UsageLog::Read(Document()).status, UsageLog::Loaded::Status::Damaged);
    Store(Document(), R"({"runs":[{"content":"A","start":1,"ms":2},{"content":"B","start":1,"ms":-5},
        {"content":3,"start":1,"ms":2},{"start":1,"ms":2},7,{"content":"C","start":"x","ms":2},
        {"content":"D","start":4,"ms":5}]})");
    // The five left out are the negative length, the numeric name, the missing name, the bare 7
    // and the start given as text.
    EXPECT_EQ(UsageLog::Runs(Document()), (std::vector<UsageRun>{{"A", 1, 2}, {"D", 4, 5}}));
    EXPECT_TRUE(log.ContainsError("holds 5 records that are not runs"));
}

TEST_F(UsageLogTest, RecordsWhoseNumbersNoRunCanHaveAreLeftOutBeforeTheFiguresAddThemUp)
{
    // 2025-12-25 00:00 UTC and a year and a day in milliseconds, worked out by hand.
    const std::string start = "1798156800";
    Store(Document(), R"({"runs":[{"content":"A","start":)" + start + R"(,"ms":9223372036854775807},
        {"content":"B","start":)" + start + R"(,"ms":18446744073709551615},
        {"content":"C","start":9223372036854775807,"ms":5},
        {"content":"D","start":-9223372036854775808,"ms":5},
        {"content":"E","start":)" + start + R"(,"ms":31622400001},
        {"content":"F","start":)" + start + R"(,"ms":1e300},
        {"content":"G","start":)" + start + R"(,"ms":31622400000},
        {"content":"H","start":)" + start + R"(,"ms":60250}]})");
    engine::LogCapture log;
    const std::vector<UsageRun> runs = UsageLog::Runs(Document());
    // G lasts exactly 366 days, 366 * 86400000 = 31622400000 ms, and is kept; E is one millisecond
    // longer and is dropped.
    EXPECT_EQ(runs, (std::vector<UsageRun>{{"G", 1798156800, 31622400000}, {"H", 1798156800, 60250}}));
    EXPECT_TRUE(log.ContainsError("holds 6 records that are not runs"));
    const UsageStatistics::Table table = UsageStatistics::Compute(runs, 1798156800 + 3600);
    // 31622400000 + 60250: the sum of the two runs kept, both begun an hour before the given now.
    EXPECT_EQ(table.all.windows.back().nTotalMs, 31622460250);
}

TEST_F(UsageLogTest, KillingTheProcessDuringAWriteLeavesAWholeDocument)
{
    // A long document, so that each write takes a while and kills land inside writes.
    ASSERT_TRUE(UsageLog::Write(Document(), Numbered(0, 5000)));
    std::size_t before = 5000;
    for (int round = 0; round < 6; ++round) {
        const pid_t child = ::fork();
        // This must stop the test before the kill below: with a pid of -1, kill would signal every
        // process this one may signal.
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Appends, one after another, until killed.
            for (int i = 0;; ++i) {
                // The loop has no exit, so the child never runs on into the parent's checks.
                UsageLog::Append(Document(), {"GAME", 1798100000 + i, 1000});
            }
        }
        // While the child writes, every read finds a whole document; then the kill.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(80 + 30 * round);
        int reads = 0;
        bool whole = true;
        // The time limit grows from 80 ms to 230 ms over the rounds, so the kills land at
        // different points of the writing.
        while (whole && std::chrono::steady_clock::now() < until) {
            whole = UsageLog::Read(Document()).status == UsageLog::Loaded::Status::Ok;
            ++reads;
        }
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // Checked only after the child is killed and reaped, so a failed read leaves no process
        // appending behind.
        ASSERT_TRUE(whole) << "read " << reads << " of round " << round;
        ASSERT_TRUE(WIFSIGNALED(status));
        const UsageLog::Loaded loaded = UsageLog::Read(Document());
        ASSERT_EQ(loaded.status, UsageLog::Loaded::Status::Ok) << "round " << round;
        EXPECT_GE(loaded.runs.size(), before) << "no run that was stored is lost";
        // Run 0 stays in front only while the total is within kMaxRuns, since the cap would drop
        // it first.
        EXPECT_EQ(loaded.runs.front(), Numbered(0, 1)[0]);
        before = loaded.runs.size();
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(Document()));
}

}  // namespace
