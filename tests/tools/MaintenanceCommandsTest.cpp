// vlx-tool's commands against what a hostile or unlucky operator hands them: stored files that are
// folders, FIFOs or random bytes, input that is not a document, settings values the launcher
// would not take, a storage that cannot be written, and shot lines that are absurd or endless.
// Every case is a clear error and a non-zero exit, never a crash, a hang or a false success.

#include "MaintenanceCommands.h"
#include "storage/AccuracyResults.h"
#include "storage/StorageFixture.h"
#include "support/OtherUser.h"

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <sstream>

namespace {

using MaintenanceCommandsTest = StorageFixture;
using Path = std::filesystem::path;

struct Outcome {
    int code;
    std::string out;
    std::string err;
};

// Runs a command at once with two fresh streams and gathers what it left in them. Commands that
// have no normal output are wrapped in a lambda that ignores the first stream, so that one helper
// serves both kinds.
template <typename Command>
Outcome Capture(Command&& command)
{
    std::ostringstream out;
    std::ostringstream err;
    const int code = command(out, err);
    return {code, out.str(), err.str()};
}

TEST_F(MaintenanceCommandsTest, StoredFilesThatAreNotDocumentsAreClearErrors)
{
    const Path stored = ZRFileManager::SettingPath();
    // Each case puts something else at the settings path. Reading a FIFO without a writer would
    // block and /dev/zero has no end, so their type must be found out before any read. The random
    // bytes are 64 + 16 = 80 long, whole 16-byte blocks, so their length alone does not give them
    // away. The 100000 open brackets would strain a parser that calls itself for each level.
    const struct {
        const char* name;
        std::function<void()> make;
        std::string expected;
    } cases[] = {
        {"a folder", [&] { std::filesystem::create_directories(stored); }, "is a directory"},
        {"a FIFO", [&] { ::mkfifo(stored.c_str(), 0600); }, "is a FIFO"},
        {"a link to /dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", stored); }, "is a device"},
        {"random bytes", [&] { std::ofstream(stored) << std::string(64, '\x9c') + "0123456789abcdef"; },
         "is not a stored document"},
        {"nested 100000 levels",
         [&] { Store(stored, std::string(100000, '[') + std::string(100000, ']')); }, "is not a stored document"},
        {"an array", [&] { Store(stored, "[1,2]"); }, "is not a stored document"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::create_directories(stored.parent_path());
        // Clears what the previous case left, since mkfifo and create_symlink fail on a name
        // already in use. A link is removed itself, not what it points to.
        std::filesystem::remove_all(stored);
        c.make();
        // Both commands run while this list is built, so the body only compares results. They read
        // the same file by different routes and must give the same reason.
        for (const auto& [command, outcome] :
             {std::pair{"decrypt", Capture([&](std::ostream& o, std::ostream& e) { return MaintenanceCommands::Decrypt(stored, o, e); })},
              std::pair{"settings show", Capture([](std::ostream& o, std::ostream& e) { return MaintenanceCommands::SettingsShow(o, e); })}}) {
            EXPECT_EQ(outcome.code, 1) << command;
            // Error text goes to the error stream only, so a script that captures the output gets
            // nothing it could take for a document.
            EXPECT_EQ(outcome.out, "") << command;
            EXPECT_NE(outcome.err.find(c.expected), std::string::npos) << command << ": " << outcome.err;
        }
    }
    // The detection log the same way.
    std::filesystem::create_directories(ZRFileManager::LogFilePath());
    // The path of the log now holds a folder, and the command must name that and not report counts
    // of zero.
    const Outcome log = Capture([](std::ostream& o, std::ostream& e) { return MaintenanceCommands::LogCounts(o, e); });
    EXPECT_EQ(log.code, 1);
    EXPECT_NE(log.err.find("is a directory"), std::string::npos) << log.err;
}

TEST_F(MaintenanceCommandsTest, EncryptTakesOnlyAJsonObjectFromARegularFile)
{
    const Path target = m_dir / "out.bin";
    std::ofstream(m_dir / "array.json") << "[1,2,3]";
    std::ofstream(m_dir / "object.json") << R"({"a":1})";
    // All cases share one target, and only the last may write it. Both JSON files are well formed:
    // the array is refused because the flag asks for an object.
    const struct {
        Path input;
        bool json;
        int code;
        std::string expected;
    } cases[] = {
        {m_dir, false, 1, "is a directory"},
        {"/dev/zero", false, 1, "is a device"},
        {m_dir / "array.json", true, 1, "is not a JSON object"},
        {m_dir / "object.json", true, 0, ""},
    };
    for (const auto& c : cases) {
        const Outcome outcome =
            Capture([&](std::ostream&, std::ostream& e) { return MaintenanceCommands::EncryptFile(target, c.input, c.json, e); });
        EXPECT_EQ(outcome.code, c.code) << c.input;
        // For the case that succeeds the expected text is empty, which find reports at position 0,
        // so this check passes there without a branch.
        EXPECT_NE(outcome.err.find(c.expected), std::string::npos) << outcome.err;
    }
    EXPECT_EQ(Stored(target), Json::parse(R"({"a":1})"));
}

// A stored file is twice as long as its text, cut to whole 16-byte blocks: texts of 2097152 and
// 2097159 bytes store as 4194304 bytes (the reader's cap, 4 MiB), one of 2097160 as 4194320.
TEST_F(MaintenanceCommandsTest, EncryptStoresNothingTheLauncherWouldRefuseToRead)
{
    // The text around the filler takes 8 characters, 6 before it and 2 after, so size - 8 letters
    // make the document exactly as long as asked.
    const auto objectOf = [](std::size_t size) { return R"({"a":")" + std::string(size - 8, 'x') + R"("})"; };
    // The two middle sizes lie on either side of the limit: 2097159 doubled is 4194318, cut to
    // 262144 blocks or 4194304 bytes, while 2097160 doubled is 4194320, exactly one block more.
    const struct {
        std::size_t textBytes;
        int code;
    } cases[] = {{2097152, 0}, {2097159, 0}, {2097160, 1}, {3000000, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.textBytes);
        // Each size has its own target, so a file left by an accepted size cannot hide what a
        // refused one did.
        const Path target = m_dir / ("doc-" + std::to_string(c.textBytes));
        const std::string text = objectOf(c.textBytes);
        ASSERT_EQ(text.size(), c.textBytes);
        std::istringstream input(text);
        const Outcome outcome =
            Capture([&](std::ostream&, std::ostream& e) { return MaintenanceCommands::Encrypt(target, input, true, e); });
        EXPECT_EQ(outcome.code, c.code) << outcome.err;
        if (c.code == 0) {
            EXPECT_EQ(std::filesystem::file_size(target), 4194304u);
            // Reading the file back shows that the largest accepted size is also readable, and
            // comparing the text shows that the cut to whole blocks loses none of it.
            const LibAES256::Stored stored = LibAES256::ReadStored(target);
            EXPECT_EQ(stored.status, LibAES256::Stored::Status::Ok) << stored.reason;
            EXPECT_EQ(stored.text, text);
        } else {
            // A refusal leaves nothing at the target, not even a partial file.
            EXPECT_FALSE(std::filesystem::exists(target));
            EXPECT_NE(outcome.err.find("more than the 4194304 that the launcher reads"), std::string::npos)
                << outcome.err;
        }
    }
}

// What encrypt is pointed at: a link is written through and kept, anything else that is not a
// regular file is left as it is.
TEST_F(MaintenanceCommandsTest, EncryptWritesThroughLinksAndNeverReplacesOtherFiles)
{
    // Only the folder is made here, not the file. The links to it dangle until the first accepted
    // case writes through one and creates it.
    const Path real = m_dir / "real" / "doc.bin";
    std::filesystem::create_directories(real.parent_path());
    // The inner folder makes this target non-empty, so the check after the loop would notice if
    // its contents had been cleared.
    std::filesystem::create_directories(m_dir / "folder" / "kept");
    ::mkfifo((m_dir / "fifo").c_str(), 0600);
    std::filesystem::create_symlink("/dev/null", m_dir / "to-null");
    // A relative link counts from the folder the link is in, not from the working directory of the
    // process.
    std::filesystem::create_symlink("real/doc.bin", m_dir / "relative-link");
    // An absolute link to a relative one: two steps have to be followed, each by its own rule.
    std::filesystem::create_symlink(m_dir / "relative-link", m_dir / "link-to-link");
    // The two links point at each other, so following them never reaches a file and only a limit
    // on the steps ends it.
    std::filesystem::create_symlink(m_dir / "loop-b", m_dir / "loop-a");
    std::filesystem::create_symlink(m_dir / "loop-a", m_dir / "loop-b");
    // A link that another user planted, where root would write through it.
    std::filesystem::create_symlink(real, m_dir / "planted");
    // Only root can give the link to another user. For anyone else it stays the runner's own link
    // and the same case expects a normal write.
    const bool root = ::geteuid() == 0;
    if (root) {
        // lchown changes the link itself; chown would follow it to a file that does not exist yet.
        ASSERT_EQ(::lchown((m_dir / "planted").c_str(), 65534, 65534), 0);
    }
    const struct {
        Path target;
        std::string expected;  // in the error; empty: written to real
    } cases[] = {
        {m_dir / "folder", "is a directory, not a regular file; it is left as it is"},
        {m_dir / "fifo", "is a FIFO, not a regular file"},
        {m_dir / "to-null", "/dev/null is a device, not a regular file"},
        {m_dir / "loop-a", "more than 40 links"},
        {m_dir / "planted", root ? "is a link of another user (uid 65534); it is not followed" : ""},
        {m_dir / "relative-link", ""},
        {m_dir / "link-to-link", ""},
    };
    int written = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        // The counter goes up for refused cases too, so each text is unique and finding it in the
        // real file shows which case wrote it.
        const std::string text = R"({"written":)" + std::to_string(++written) + "}";
        std::istringstream input(text);
        const Outcome outcome =
            Capture([&](std::ostream&, std::ostream& e) { return MaintenanceCommands::Encrypt(c.target, input, true, e); });
        if (c.expected.empty()) {
            EXPECT_EQ(outcome.code, 0) << outcome.err;
            // Putting a new file in place by renaming it over the target would turn the link into
            // a regular file, so the link has to be resolved before the write.
            EXPECT_TRUE(std::filesystem::is_symlink(c.target));
            EXPECT_EQ(Stored(real), Json::parse(text));
        } else {
            EXPECT_EQ(outcome.code, 1);
            EXPECT_NE(outcome.err.find(c.expected), std::string::npos) << outcome.err;
            // The real file may hold the text of an earlier case, but never that of a refused one.
            EXPECT_NE(Stored(real), Json::parse(text));
        }
    }
    EXPECT_TRUE(std::filesystem::is_directory(m_dir / "folder" / "kept"));
    EXPECT_TRUE(std::filesystem::is_fifo(m_dir / "fifo"));
    EXPECT_TRUE(std::filesystem::is_symlink(m_dir / "to-null"));
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
    EXPECT_EQ(std::filesystem::read_symlink(m_dir / "relative-link"), "real/doc.bin");
}

// Root edits files that belong to the launcher's user: they stay that user's, with their mode.
TEST_F(MaintenanceCommandsTest, EditsKeepTheOwnerGroupAndModeOfTheFileTheyReplace)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root may give files to another user";
    }
    const Path setting = ZRFileManager::SettingPath();
    const Path log = ZRFileManager::LogFilePath();
    // Starts from the full default settings, so the later edit changes one value in a complete
    // document.
    Store(setting, PlainDefault("setting").dump());
    Store(log, R"({"detection":1,"error":0,"etc":0,"log":[]})");
    // The owner and mode are set after storing, because files that root creates belong to root.
    for (const Path& file : {setting, log}) {
        ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    }
    // The two files are changed by different commands, settings set here and encrypt below, and
    // both must keep the owner.
    const Outcome set =
        Capture([](std::ostream& o, std::ostream& e) { return MaintenanceCommands::SettingsSet("bgmvolume", "7", o, e); });
    ASSERT_EQ(set.code, 0) << set.err;
    std::istringstream input(R"({"detection":2,"error":0,"etc":0,"log":[]})");
    const Outcome encrypted =
        Capture([&](std::ostream&, std::ostream& e) { return MaintenanceCommands::Encrypt(log, input, true, e); });
    ASSERT_EQ(encrypted.code, 0) << encrypted.err;

    // The new values are checked first: an edit that wrote nothing would keep the owner as well.
    EXPECT_EQ(Stored(setting)["bgmvolume"], 7);
    EXPECT_EQ(Stored(log)["detection"], 2);
    for (const Path& file : {setting, log}) {
        SCOPED_TRACE(file);
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, 65534u);
        EXPECT_EQ(info.st_gid, 65534u);
        // This mask is wider than 0777 and covers the set-user, set-group and sticky bits, so none
        // of those may appear either.
        EXPECT_EQ(info.st_mode & 07777, 0640u);
    }
}

TEST_F(MaintenanceCommandsTest, SettingsSetChecksEachKeysTypeAndRange)
{
    // The cases run in order on the same settings, so accepted values stay for the check at the
    // end. The volume is tried on both sides of its upper limit: 101 is refused and 100 taken.
    const struct {
        const char* key;
        std::string value;
        int code;
    } cases[] = {
        {"bgmvolume", "-5", 1},         {"bgmvolume", "101", 1},      {"bgmvolume", "100", 0},
        {"effectvolume", "0", 0},       {"shotpointsize", "250", 1},  {"type", "99", 1},
        {"type", "-1", 1},              {"type", "3", 0},             {"subtype", std::string(100000, 'A'), 1},
        {"subtype", "B", 1},            {"subtype", "A", 0},          {"SB", "yes", 1},
        {"joystick", "true", 0},        {"nosuchkey", "1", 1},
    };
    for (const auto& c : cases) {
        const Outcome outcome =
            Capture([&](std::ostream& o, std::ostream& e) { return MaintenanceCommands::SettingsSet(c.key, c.value, o, e); });
        EXPECT_EQ(outcome.code, c.code) << c.key << " " << c.value.substr(0, 10) << ": " << outcome.err;
        if (c.code != 0) {
            EXPECT_EQ(outcome.out, "");
            // The refused value of 100000 letters must not be repeated whole in the message.
            EXPECT_LT(outcome.err.size(), 200u);
        }
    }
    // Refused values leave no trace: type was given 99, -1 and 3, and only the 3 is stored.
    const Json stored = Stored(ZRFileManager::SettingPath());
    EXPECT_EQ(stored["bgmvolume"], 100);
    EXPECT_EQ(stored["type"], 3);
    EXPECT_EQ(stored["subtype"], "A");
}

TEST_F(MaintenanceCommandsTest, ASettingThatCannotBeStoredIsAFailure)
{
    // Stored while the folder can still be written; this is the value that has to survive the
    // failed change.
    ASSERT_EQ(Capture([](std::ostream& o, std::ostream& e) { return MaintenanceCommands::SettingsSet("bgmvolume", "42", o, e); }).code, 0);
    // The storage becomes read-only for the user who runs the tool.
    const Path output = ZRFileManager::OutputDir();
    // Permission bits do not hold root back, so the files are given to an ordinary user and the
    // command is run as one. When the test is not run by root these calls change nothing.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_dir)) {
        ::lchown(entry.path().c_str(), 65534, 65534);
    }
    ::chown(m_dir.c_str(), 65534, 65534);
    // Read and search permission stay, so the present settings can be opened, but no file can be
    // created or renamed in the folder.
    std::filesystem::permissions(output, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    // The result comes back as one number, so three conditions are folded into it: 0 only if the
    // command failed, printed no success and named the storage as the cause.
    const int code = RunAsOrdinaryUser([] {
        std::ostringstream out;
        std::ostringstream err;
        engine::Log::SetConsoleEnabled(false);
        const int result = MaintenanceCommands::SettingsSet("bgmvolume", "5", out, err);
        return result != 0 && out.str().empty() && err.str().find("cannot store the settings") != std::string::npos
                   ? 0
                   : 1;
    });
    // Write permission is restored before the checks, so the folder does not stay read-only
    // whatever they find.
    std::filesystem::permissions(output, std::filesystem::perms::owner_all);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Stored(ZRFileManager::SettingPath())["bgmvolume"], 42);
}

TEST_F(MaintenanceCommandsTest, SolveRefusesAbsurdLinesOneByOne)
{
    // The options are the same for all the cases; only the input line differs.
    MaintenanceCommands::SolveOptions options;
    options.profile = "warning_27";
    options.model = 4;
    options.subtype = 0;
    // The place of a bad number decides the message. In the fifth field nan is read and then
    // refused as a temperature out of range, while in the first field it makes the line malformed.
    // The line of two million digits is refused for its length.
    const struct {
        std::string line;
        std::string expected;  // in the error; empty: solved
    } cases[] = {
        {"0 0 0 0 20", ""},
        {"0 0 0 0 nan", "temperature nan is outside"},
        {"0 0 0 0 inf", "temperature inf is outside"},
        {"0 0 0 0 1e308", "temperature 1e308 is outside"},
        {"0 0 0 0 -273.15", "temperature -273.15 is outside"},
        {"nan 0 0 0 20", "expected \"a b c d temperature"},
        {"1e308 0 0 0 20", "expected \"a b c d temperature"},
        {std::string(2'000'000, '7'), "longer than"},
        {"0 0 0 0 85", ""},
    };
    for (const auto& c : cases) {
        std::istringstream input(c.line + "\n");
        const Outcome outcome = Capture([&](std::ostream& o, std::ostream& e) { return MaintenanceCommands::Solve(options, input, o, e); });
        SCOPED_TRACE(c.line.substr(0, 40));
        if (c.expected.empty()) {
            EXPECT_EQ(outcome.code, 0) << outcome.err;
            // Four zeros solve to the same point at 20 and at 85 degrees, so one expected text
            // serves both accepted lines.
            EXPECT_EQ(outcome.out, "540.000000000 960.000000000 540 -960\n");
        } else {
            EXPECT_EQ(outcome.code, 1);
            // A refused line gives no coordinates at all, so a caller cannot mistake a default
            // point for a solved one.
            EXPECT_EQ(outcome.out, "");
            EXPECT_NE(outcome.err.find(c.expected), std::string::npos) << outcome.err;
        }
    }
}

// The kept accuracy checks as a technician reads them: the figures rounded as the page shows them,
// the verdict against each check's own tolerance, and a document that went bad said so.
TEST_F(MaintenanceCommandsTest, AccuracyPrintsTheKeptChecksOldestFirst)
{
    // Each call runs the command anew, so it shows whatever the stored document holds at that
    // moment.
    const auto accuracy = [] {
        return Capture([](std::ostream& o, std::ostream& e) { return MaintenanceCommands::Accuracy(o, e); });
    };
    const Outcome none = accuracy();
    // Having no checks yet is not an error: the exit code is 0 and the output says so in words.
    EXPECT_EQ(none.code, 0) << none.err;
    EXPECT_EQ(none.out, "no accuracy check kept\n");

    // 2026-12-24 09:30:00 UTC; mean 3.0 and max 6.0 worked by hand.
    const auto when = std::chrono::system_clock::time_point(std::chrono::seconds(1798104600));
    // The sum is 15.04, so the mean is 3.008 and prints as 3.0, and 1.04 prints as 1.0. The
    // largest error, 6, is within the tolerance of 10.
    ASSERT_TRUE(AccuracyResults::Add(AccuracyResult::FromErrors(when, {1.04, 2, 3, 3, 6}, 10)));
    // The sum is 75, so the mean is 15.0, and with a largest error of 16 against a tolerance of 10
    // this check fails.
    ASSERT_TRUE(AccuracyResults::Add(AccuracyResult::FromErrors(when + std::chrono::hours(1), {15, 16, 14, 15, 15}, 10)));
    const Outcome two = accuracy();
    EXPECT_EQ(two.code, 0) << two.err;
    EXPECT_EQ(two.out,
              "time (UTC)            centre t-left t-rght b-rght b-left    mean    max    tol  result\n"
              "2026-12-24T09:30:00Z     1.0    2.0    3.0    3.0    6.0     3.0    6.0   10.0  PASS\n"
              "2026-12-24T10:30:00Z    15.0   16.0   14.0   15.0   15.0    15.0   16.0   10.0  FAIL\n");

    // An entry that is not a result: the whole one is still shown, the damage named.
    Store(ZRFileManager::AccuracyResultsPath(),
          R"({"results":[{"time":"2026-12-24T09:30:00Z","errors":[1,2,3,3,6],"mean":3,"max":6,"tolerance":10,)"
          R"("pass":true},{"time":"x"}]})");
    // The second entry has no errors and a time that is no time. The output still carries the good
    // row, and the exit code tells a script that the list is not complete.
    const Outcome damaged = accuracy();
    EXPECT_EQ(damaged.code, 1);
    EXPECT_NE(damaged.out.find("2026-12-24T09:30:00Z     1.0"), std::string::npos) << damaged.out;
    EXPECT_NE(damaged.err.find("not an accuracy result"), std::string::npos) << damaged.err;

    // A folder cannot be made where a file stands, so the damaged document is removed first.
    std::filesystem::remove(ZRFileManager::AccuracyResultsPath());
    std::filesystem::create_directories(ZRFileManager::AccuracyResultsPath());
    const Outcome folder = accuracy();
    EXPECT_EQ(folder.code, 1);
    EXPECT_NE(folder.err.find("is a directory"), std::string::npos) << folder.err;
}

}  // namespace
