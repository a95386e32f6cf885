// Stored documents that are not what they should be: a folder, a FIFO, a link to a device, a huge
// file or a deeply nested text in a document's place is damaged and restored (never a crash, a
// hang or an unbounded read); a document that exists but cannot be read is left untouched; and
// the temporaries of interrupted writes are cleared.

#include "StorageFixture.h"
#include "support/OtherUser.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace {

using StoredFileFaultTest = StorageFixture;
using Path = std::filesystem::path;

std::string DeepText(int levels)
{
    return std::string(static_cast<std::size_t>(levels), '[') + std::string(static_cast<std::size_t>(levels), ']');
}

struct DamageCase {
    const char* name;
    std::function<void(const Path&)> make;
};

std::vector<DamageCase> DamageCases()
{
    return {
        {"a folder", [](const Path& p) { std::filesystem::create_directories(p / "kept"); }},
        {"a FIFO", [](const Path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"a link to /dev/zero", [](const Path& p) { std::filesystem::create_symlink("/dev/zero", p); }},
        {"larger than the cap",
         [](const Path& p) {
             std::filesystem::resize_file((std::ofstream(p), p), LibAES256::kMaxStoredBytes + 16);
         }},
        {"nested 100000 levels",
         [](const Path& p) { ASSERT_TRUE(LibAES256::Write(p, "{\"a\":" + DeepText(100000) + "}")); }},
        {"nested 9 levels", [](const Path& p) { ASSERT_TRUE(LibAES256::Write(p, "{\"a\":" + DeepText(8) + "}")); }},
    };
}

void MakeIn(const Path& file, const DamageCase& c)
{
    std::filesystem::create_directories(file.parent_path());
    std::filesystem::remove_all(file);
    c.make(file);
}

TEST_F(StoredFileFaultTest, ADamagedSettingsDocumentOrProfileIsRestored)
{
    for (const DamageCase& c : DamageCases()) {
        for (const char* document : {"setting", "warning_27"}) {
            SCOPED_TRACE(std::string(document) + " is " + c.name);
            const Path file = ZRFileManager::OutputDir() / document;
            MakeIn(file, c);
            engine::LogCapture log;
            const Json read = std::string(document) == "setting" ? ZRFileManager::ReadConfig()
                                                                 : ZRFileManager::ReadSensorConfig(document);
            const Json expected = PlainDefault(std::string(document) == "setting" ? "setting" : "warning_27");
            EXPECT_EQ(read, expected);
            // The damage is the fault the log reports, naming the file; removing it is the routine
            // step after it.
            EXPECT_TRUE(log.ContainsError(file.string()));
            EXPECT_TRUE(log.Contains(std::string(document) + " Remove Ok"));
            EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(file)));
            EXPECT_EQ(Stored(file), expected);
            std::error_code ec;
            std::filesystem::remove_all(file.string() + ".damaged", ec);
        }
    }
}

TEST_F(StoredFileFaultTest, ADamagedDetectionLogStartsANewOne)
{
    for (const DamageCase& c : DamageCases()) {
        SCOPED_TRACE(std::string("the log is ") + c.name);
        ZRLogManager::Release();
        const Path file = ZRFileManager::LogFilePath();
        MakeIn(file, c);
        ZRLogManager::LoadLog();
        ZRLogManager::AddDetection();
        ZRLogManager::Flush();
        EXPECT_EQ(ZRLogManager::GetDetection(), 1);
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(file)));
        EXPECT_EQ(Stored(file)["detection"], 1);
        std::error_code ec;
        std::filesystem::remove_all(file.string() + ".damaged", ec);
        std::filesystem::remove(file, ec);
    }
}

TEST_F(StoredFileFaultTest, AFolderInADocumentsPlaceIsMovedAsideWithItsFiles)
{
    const Path file = ZRFileManager::SettingPath();
    std::filesystem::create_directories(file);
    std::ofstream(file / "notes.txt") << "kept";
    EXPECT_EQ(ZRFileManager::ReadConfig(), PlainDefault("setting"));
    EXPECT_EQ(ReadPlain(file.string() + ".damaged/notes.txt"), "kept");
}

TEST_F(StoredFileFaultTest, TheParserRefusesTextNestedBeyondItsLimit)
{
    EXPECT_TRUE(ZRJsonParser::Instance()->parse(DeepText(100000)).is_null());
    EXPECT_TRUE(ZRJsonParser::Instance()->parse(DeepText(ZRJsonParser::kMaxNesting + 1)).is_null());
    EXPECT_EQ(ZRJsonParser::Instance()->parse(DeepText(ZRJsonParser::kMaxNesting)).size(), 1u);
    // Brackets inside texts are not nesting.
    EXPECT_TRUE(ZRJsonParser::Instance()->parse("{\"a\":\"" + DeepText(50) + "\"}").is_object());
}

TEST_F(StoredFileFaultTest, ADocumentThatCannotBeReadIsLeftUntouched)
{
    Json settings = PlainDefault("setting");
    settings["bgmvolume"] = 42;
    Store(ZRFileManager::SettingPath(), settings.dump());
    Store(ZRFileManager::LogFilePath(), R"({"detection":7,"error":0,"etc":0,"log":[]})");
    const std::string settingsBytes = ReadPlain(ZRFileManager::SettingPath());
    const std::string logBytes = ReadPlain(ZRFileManager::LogFilePath());
    // The packaged defaults stay readable to the other user; only the two documents are not.
    std::filesystem::permissions(m_dir, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                            std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                            std::filesystem::perms::others_exec);
    std::filesystem::permissions(ZRFileManager::SettingPath(), std::filesystem::perms::none);
    std::filesystem::permissions(ZRFileManager::LogFilePath(), std::filesystem::perms::none);

    const int code = RunAsOrdinaryUser([] {
        engine::Log::SetConsoleEnabled(false);
        engine::LogCapture log;
        const Json read = ZRFileManager::ReadConfig();
        ZRLogManager::LoadLog();
        ZRLogManager::AddDetection();
        ZRLogManager::SaveLog();
        ZRLogManager::Flush();
        ZRLogManager::Release();
        if (read != PlainDefault("setting")) {
            return 1;  // the run goes on with the defaults
        }
        if (!log.ContainsError("Cannot read " + ZRFileManager::SettingPath().string()) ||
            !log.ContainsError("Cannot read the log file")) {
            return 2;
        }
        return ZRFileManager::CreateFile() ? 3 : 0;
    });
    EXPECT_EQ(code, 0);
    std::filesystem::permissions(ZRFileManager::SettingPath(), std::filesystem::perms::owner_all);
    std::filesystem::permissions(ZRFileManager::LogFilePath(), std::filesystem::perms::owner_all);
    EXPECT_EQ(ReadPlain(ZRFileManager::SettingPath()), settingsBytes);
    EXPECT_EQ(ReadPlain(ZRFileManager::LogFilePath()), logBytes);
    EXPECT_EQ(Stored(ZRFileManager::SettingPath())["bgmvolume"], 42);
    EXPECT_EQ(Stored(ZRFileManager::LogFilePath())["detection"], 7);
}

pid_t AFinishedProcess()
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    return child;
}

TEST_F(StoredFileFaultTest, TemporariesOfInterruptedWritesAreRemoved)
{
    const pid_t gone = AFinishedProcess();
    const struct {
        const char* name;
        Path document;
        std::function<void()> use;
    } cases[] = {
        {"settings at start", ZRFileManager::SettingPath(), [] { ZRFileManager::ReadConfig(); }},
        {"settings on the next write", ZRFileManager::SettingPath(),
         [] { ZRFileManager::Write(ZRFileManager::SettingPath(), std::string_view("{}")); }},
        {"log at start", ZRFileManager::LogFilePath(), [] { ZRLogManager::LoadLog(); ZRLogManager::Flush(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Path dir = c.document.parent_path();
        std::filesystem::create_directories(dir);
        const std::string prefix = "." + c.document.filename().string() + ".tmp-";
        const Path stale = dir / (prefix + std::to_string(gone) + "-0");
        const Path running = dir / (prefix + std::to_string(::getpid()) + "-99");
        const Path other = dir / (".other.tmp-" + std::to_string(gone) + "-0");
        for (const Path& file : {stale, running, other}) {
            std::ofstream(file) << "partial";
        }
        c.use();
        EXPECT_FALSE(std::filesystem::exists(stale));
        EXPECT_TRUE(std::filesystem::exists(running));  // a write of a live process may be under way
        EXPECT_TRUE(std::filesystem::exists(other));
        std::filesystem::remove(running);
        std::filesystem::remove(other);
    }
}

}  // namespace
