// The detection log: a new file on first start, the 5001-entry cap, saves that coalesce during a
// burst and keep every shot, a reload that waits for a pending save, damaged files, and a kill
// during a save leaving a readable file.

#include "StorageFixture.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

class ZRLogManagerTest : public StorageFixture {
protected:
    Json LogFile() const { return Stored(ZRFileManager::LogFilePath()); }
};

TEST_F(ZRLogManagerTest, FirstStartCreatesAnEmptyLog)
{
    engine::LogCapture log;
    ZRLogManager::LoadLog();
    ZRLogManager::Flush();
    EXPECT_TRUE(log.Contains("load log file"));
    EXPECT_TRUE(log.Contains("thread save log file"));
    EXPECT_TRUE(std::filesystem::is_directory(m_dir / "shared/QDV/Log"));
    EXPECT_EQ(LogFile().dump(), R"({"detection":0,"error":0,"etc":0,"log":[]})");
    EXPECT_EQ(ZRLogManager::GetDetection(), 0);
    EXPECT_EQ(ZRLogManager::GetError(), 0);
}

TEST_F(ZRLogManagerTest, CountsAndTwoQuickShotsAllReachTheFile)
{
    ZRLogManager::LoadLog();
    ZRLogManager::AddLog(R"({"C1":10,"C2":0,"C3":20,"C4":30,"T":21})");
    ZRLogManager::AddDetection();
    ZRLogManager::AddLog(R"({"C1":0,"C2":5,"C3":25,"C4":35,"T":21})");
    ZRLogManager::AddDetection();
    ZRLogManager::AddError();
    EXPECT_EQ(ZRLogManager::GetDetection(), 2);
    EXPECT_EQ(ZRLogManager::GetError(), 1);
    ZRLogManager::Flush();
    const Json file = LogFile();
    EXPECT_EQ(file["detection"], 2);
    EXPECT_EQ(file["error"], 1);
    EXPECT_EQ(file["etc"], 0);
    ASSERT_EQ(file["log"].size(), 2u);
    EXPECT_EQ(file["log"][1], R"({"C1":0,"C2":5,"C3":25,"C4":35,"T":21})");
}

TEST_F(ZRLogManagerTest, TheLogKeepsTheNewest5001Messages)
{
    ZRLogManager::LoadLog();
    for (int i = 1; i <= 5001; ++i) {
        ZRLogManager::AddLog("shot " + std::to_string(i));
    }
    ZRLogManager::Flush();
    Json file = LogFile();
    ASSERT_EQ(file["log"].size(), 5001u);
    EXPECT_EQ(file["log"][0], "shot 1");

    ZRLogManager::AddLog("shot 5002");
    ZRLogManager::Flush();
    file = LogFile();
    ASSERT_EQ(file["log"].size(), 5001u);
    EXPECT_EQ(file["log"][0], "shot 2");
    EXPECT_EQ(file["log"][5000], "shot 5002");
}

TEST_F(ZRLogManagerTest, ABurstOfShotsIsSavedAtMostOncePerIntervalAndKeepsEveryShot)
{
    ZRLogManager::LoadLog();
    for (int i = 0; i < 5001; ++i) {
        ZRLogManager::AddLog(std::string(120, 'x'));  // a full log makes every save take a while
    }
    ZRLogManager::Flush();
    const auto savesBefore = ZRLogManager::SavesCompleted();
    // Shots every millisecond for 0.3 s: well inside one save interval.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    int shots = 0;
    while (std::chrono::steady_clock::now() < end) {
        ZRLogManager::AddLog("burst " + std::to_string(++shots));
        ZRLogManager::AddDetection();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_LE(ZRLogManager::SavesCompleted() - savesBefore, 1u);
    // Losing focus writes at once.
    ZRLogManager::SaveLog();
    ZRLogManager::Flush();
    const Json file = LogFile();
    EXPECT_EQ(file["detection"], shots);
    EXPECT_EQ(file["log"][5000], "burst " + std::to_string(shots));
}

TEST_F(ZRLogManagerTest, AChangeAfterASaveIsWrittenByItselfWithinTheInterval)
{
    // A short interval, so that the test waits seconds rather than the minute of a device.
    const auto interval = std::chrono::seconds(2);
    ZRLogManager::SetSaveInterval(interval);
    ZRLogManager::LoadLog();
    ZRLogManager::Flush();
    const auto savesBefore = ZRLogManager::SavesCompleted();
    ZRLogManager::AddDetection();
    // Nobody flushes: the save thread writes it on its own once the interval has passed.
    const auto deadline = std::chrono::steady_clock::now() + interval + std::chrono::seconds(3);
    while (ZRLogManager::SavesCompleted() == savesBefore && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(ZRLogManager::SavesCompleted() - savesBefore, 1u);
    EXPECT_EQ(LogFile()["detection"], 1);
}

TEST_F(ZRLogManagerTest, AReloadWaitsForThePendingSave)
{
    ZRLogManager::LoadLog();
    for (std::size_t i = 0; i < ZRLogManager::kMaxLogEntries; ++i) {
        ZRLogManager::AddLog(std::string(200, 'y'));
    }
    ZRLogManager::Flush();
    // A shot, and the focus regained at once, while the save of the full log is still running:
    // the file is read only after it holds the shot.
    ZRLogManager::AddDetection();
    ZRLogManager::AddLog("last shot");
    ZRLogManager::LoadLog();
    EXPECT_EQ(ZRLogManager::GetDetection(), 1);
    ZRLogManager::AddDetection();
    ZRLogManager::Flush();
    const Json file = LogFile();
    EXPECT_EQ(file["detection"], 2);
    EXPECT_EQ(file["log"].back(), "last shot");
}

TEST_F(ZRLogManagerTest, AFileChangedByAnotherProgramWinsOnReload)
{
    ZRLogManager::LoadLog();
    ZRLogManager::AddDetection();
    ZRLogManager::Flush();
    Store(ZRFileManager::LogFilePath(), R"({"detection":41,"error":3,"etc":0,"log":["a"],"content":1})");
    ZRLogManager::LoadLog();
    EXPECT_EQ(ZRLogManager::GetDetection(), 41);
    ZRLogManager::AddDetection();
    ZRLogManager::Flush();
    EXPECT_EQ(LogFile().dump(), R"({"detection":42,"error":3,"etc":0,"log":["a"],"content":1})");
}

TEST_F(ZRLogManagerTest, ADamagedFileStartsANewLog)
{
    for (const char* text : {"not json at all, just text", "[1,2,3]", "17"}) {
        Store(ZRFileManager::LogFilePath(), text);
        engine::LogCapture log;
        ZRLogManager::LoadLog();
        ZRLogManager::Flush();
        EXPECT_TRUE(log.Contains("error log file")) << text;
        EXPECT_EQ(ZRLogManager::GetDetection(), 0);
        EXPECT_EQ(LogFile().dump(), R"({"detection":0,"error":0,"etc":0,"log":[]})") << text;
    }
}

TEST_F(ZRLogManagerTest, StoredCountsOutsideTheCountsRangeNeverOverflowWhenCountedOn)
{
    // The counts are shown as 32-bit numbers: 2147483647 is the largest, and one more shot
    // leaves it there.
    struct Case {
        const char* stored;
        std::int32_t loaded;
        std::int32_t afterOneMore;
    };
    const Case cases[] = {
        {"9223372036854775807", 2147483647, 2147483647},  {"18446744073709551615", 2147483647, 2147483647},
        {"2147483646", 2147483646, 2147483647},           {"-9223372036854775808", 0, 1},
        {"-5", 0, 1},                                     {"1e300", 2147483647, 2147483647},
        {"41.9", 41, 42},                                 {"\"7\"", 0, 1},
    };
    for (const Case& c : cases) {
        Store(ZRFileManager::LogFilePath(), std::string(R"({"detection":)") + c.stored + R"(,"error":)" + c.stored +
                                                R"(,"etc":0,"log":[]})");
        ZRLogManager::LoadLog();
        EXPECT_EQ(ZRLogManager::GetDetection(), c.loaded) << c.stored;
        EXPECT_EQ(ZRLogManager::GetError(), c.loaded) << c.stored;
        ZRLogManager::AddDetection();
        ZRLogManager::AddError();
        EXPECT_EQ(ZRLogManager::GetDetection(), c.afterOneMore) << c.stored;
        EXPECT_EQ(ZRLogManager::GetError(), c.afterOneMore) << c.stored;
        ZRLogManager::Flush();
        ZRLogManager::LoadLog();
        EXPECT_EQ(ZRLogManager::GetDetection(), c.afterOneMore) << "reloaded, " << c.stored;
    }
}

TEST_F(ZRLogManagerTest, ReleaseWritesWhatIsPendingAndStopsTheThread)
{
    ZRLogManager::LoadLog();
    ZRLogManager::AddError();
    engine::LogCapture log;
    ZRLogManager::Release();
    EXPECT_TRUE(log.Contains("Release thread abort"));
    EXPECT_EQ(LogFile()["error"], 1);
    log.Clear();
    ZRLogManager::Release();
    EXPECT_FALSE(log.Contains("Release thread abort"));

    // A save asked for later starts the thread again, with the state it had.
    std::filesystem::remove(ZRFileManager::LogFilePath());
    ZRLogManager::SaveLog();
    ZRLogManager::Flush();
    EXPECT_EQ(LogFile()["error"], 1);
}

TEST_F(ZRLogManagerTest, KillingTheProcessDuringASaveLeavesAReadableFile)
{
    ZRLogManager::LoadLog();
    ZRLogManager::Flush();
    ZRLogManager::Release();  // no thread of ours may be running across fork()
    for (int round = 0; round < 6; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Saves of a growing log, one after another, until killed.
            for (int i = 0;; ++i) {
                ZRLogManager::AddLog(std::string(200, static_cast<char>('a' + i % 26)));
                ZRLogManager::AddDetection();
            }
        }
        // While the child saves, every read of the file finds a whole document; then the kill.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(60 + 20 * round);
        int reads = 0;
        bool whole = true;
        while (whole && std::chrono::steady_clock::now() < until) {
            whole = LogFile().is_object();
            ++reads;
        }
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(whole) << "read " << reads << " of round " << round;
        ASSERT_TRUE(WIFSIGNALED(status));
        const Json file = LogFile();
        ASSERT_TRUE(file.is_object()) << "round " << round;
        EXPECT_LE(file["log"].size(), ZRLogManager::kMaxLogEntries);
    }
}
}  // namespace

namespace {

// A stored message is at most 256 bytes, cut at a character with a marker that says how long it
// was. Expected texts are worked out by hand: the marker takes its own length from the 256.
TEST(ZRLogManagerMessageTest, LongMessagesAreCutWithAMarker)
{
    const std::string hangul = "\xED\x95\x9C";  // one three-byte character
    const struct {
        const char* name;
        std::string message;
        std::string stored;
    } cases[] = {
        {"a shot message", R"({"C1":1523,"C2":0})", R"({"C1":1523,"C2":0})"},
        {"exactly 256 bytes", std::string(256, 'a'), std::string(256, 'a')},
        // "[cut from 257 bytes]" is 20 bytes: 236 of the message are kept.
        {"257 bytes", std::string(257, 'a'), std::string(236, 'a') + "[cut from 257 bytes]"},
        // "[cut from 39800 bytes]" is 22 bytes: 234 kept.
        {"a padded board message", std::string(39800, 'x'), std::string(234, 'x') + "[cut from 39800 bytes]"},
        // 340 bytes, "[cut from 340 bytes]" leaves room for 236: that would end inside the
        // character at bytes 234 to 236, so the cut goes before it.
        {"UTF-8 across the cut", std::string(234, 'a') + hangul + hangul + std::string(100, 'b'),
         std::string(234, 'a') + "[cut from 340 bytes]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ZRLogManager::StoredMessage(c.message), c.stored);
        EXPECT_LE(ZRLogManager::StoredMessage(c.message).size(), 256u);
    }
}

// Whatever the board sends, the full log that the launcher writes is one that it reads back: its
// counts survive the next start instead of being refused as too large and reset.
TEST_F(ZRLogManagerTest, AFullLogOfHostileMessagesStaysReadable)
{
    const struct {
        const char* name;
        std::string message;
    } cases[] = {
        {"padded messages of 8000 bytes", std::string(8000, 'x')},
        // Each control byte is written as six ("\u0001"): 200 of them are 1200 bytes of text.
        {"messages of 200 control bytes", std::string(200, '\x01')},
        {"messages of 200 quotes", std::string(200, '"')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(ZRFileManager::SharedRoot());
        ZRLogManager::LoadLog();
        for (std::size_t i = 0; i < 5001; ++i) {
            ZRLogManager::AddLog(c.message);
        }
        ZRLogManager::AddLog("last shot");
        ZRLogManager::AddDetection();
        ZRLogManager::Release();
        // The size the reader refuses beyond.
        EXPECT_LE(std::filesystem::file_size(ZRFileManager::LogFilePath()), 4194304u);
        engine::LogCapture log;
        ZRLogManager::LoadLog();
        EXPECT_FALSE(log.Contains("error log file"));
        EXPECT_EQ(ZRLogManager::GetDetection(), 1);
        const Json file = LogFile();
        ASSERT_TRUE(file["log"].is_array());
        EXPECT_EQ(file["log"].back(), "last shot");
        ZRLogManager::Release();
    }
}

// A device in play, a shot every second: the shots of a save interval are one rewrite of the
// file, not one each, and a clean quit writes them all.
TEST_F(ZRLogManagerTest, SteadyShotsAreCoalescedAndAllWrittenAtQuit)
{
    ZRLogManager::LoadLog();
    ZRLogManager::Flush();
    const auto savesBefore = ZRLogManager::SavesCompleted();
    for (int shot = 1; shot <= 3; ++shot) {
        ZRLogManager::AddLog("shot " + std::to_string(shot));
        ZRLogManager::AddDetection();
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    EXPECT_EQ(ZRLogManager::SavesCompleted(), savesBefore);
    ZRLogManager::Release();
    const Json file = LogFile();
    EXPECT_EQ(file["detection"], 3);
    EXPECT_EQ(file["log"].back(), "shot 3");
}

}  // namespace
