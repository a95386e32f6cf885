// Paths below the storage root, packaged defaults, the recovery of stored documents, and their
// writes off the caller's thread.

#include "StorageFixture.h"

#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using ZRFileManagerTest = StorageFixture;

// ReadConfig finds no stored settings here, so it returns the packaged default and also writes it
// to disk. CreateFile then tells whether that last ReadConfig had to write the file, which is why
// it turns false after the second read.
TEST_F(ZRFileManagerTest, FirstStartCreatesTheSettingsFromTheDefault)
{
    engine::LogCapture log;
    const Json settings = ZRFileManager::ReadConfig();
    // Nothing was there to remove, so nothing reports a failed removal.
    EXPECT_FALSE(log.Contains("Remove"));
    // Asked after ReadConfig, because that call is what decides the answer.
    EXPECT_TRUE(ZRFileManager::CreateFile());
    EXPECT_EQ(settings, PlainDefault("setting"));
    const auto file = m_dir / "shared/Android/data/com.kestrion.vlx/Output/setting";
    EXPECT_EQ(ZRFileManager::SettingPath(), file);
    EXPECT_EQ(Stored(file), PlainDefault("setting"));

    // The next start finds it.
    EXPECT_EQ(ZRFileManager::ReadConfig(), settings);
    EXPECT_FALSE(ZRFileManager::CreateFile());
}

TEST_F(ZRFileManagerTest, DamagedSettingsAreReplacedAndOverwritten)
{
    // The name only labels a failing case; the text is what gets stored.
    struct Case {
        const char* name;
        std::string text;
    };
    // The first three texts are valid JSON but not objects, the fourth does not parse and the last
    // is empty. All of them count as damage, so parsing successfully is not enough for a settings
    // file.
    const Case cases[] = {{"zero", "0"}, {"bare number", "12345678"}, {"array", "[1,2,3,4,5]"},
                          {"not json", "this is not json at all"}, {"empty text", ""}};
    // Each round checks the returned document, the CreateFile answer and the file on disk, since a
    // repair held only in memory would meet the same damage at the next start.
    for (const Case& c : cases) {
        Store(ZRFileManager::SettingPath(), c.text);
        EXPECT_EQ(ZRFileManager::ReadConfig(), PlainDefault("setting")) << c.name;
        EXPECT_TRUE(ZRFileManager::CreateFile()) << c.name;
        EXPECT_EQ(Stored(ZRFileManager::SettingPath()), PlainDefault("setting")) << c.name;
    }
    // A file written with another key.
    ASSERT_TRUE(LibAES256::SetKey(std::string(64, 'e'), std::string(32, 'f')));
    // Stored between the two SetKey calls: the document itself is a valid object, and only the key
    // makes it unreadable to the ReadConfig below.
    Store(ZRFileManager::SettingPath(), R"({"type":0,"subtype":"A"})");
    ASSERT_TRUE(LibAES256::SetKey(kKeyHex, kIvHex));
    EXPECT_EQ(ZRFileManager::ReadConfig(), PlainDefault("setting"));
    EXPECT_EQ(Stored(ZRFileManager::SettingPath()), PlainDefault("setting"));
}

TEST_F(ZRFileManagerTest, AnEmptyObjectIsUsedUnchanged)
{
    // An object without keys is still an object, so it passes the check that the damaged cases
    // fail, and no missing key is filled in from the default.
    Store(ZRFileManager::SettingPath(), "{}");
    EXPECT_EQ(ZRFileManager::ReadConfig(), Json::object());
    EXPECT_FALSE(ZRFileManager::CreateFile());
}

TEST_F(ZRFileManagerTest, SensorProfilesRecoverWithoutTouchingCreateFile)
{
    // Valid settings are read first so that CreateFile starts out false. Otherwise the false
    // expected after the sensor profile is restored would prove nothing.
    Store(ZRFileManager::SettingPath(), "{}");
    ZRFileManager::ReadConfig();
    engine::LogCapture log;
    EXPECT_EQ(ZRFileManager::ReadSensorConfig("warning_27"), PlainDefault("warning_27"));
    EXPECT_FALSE(log.Contains("Remove"));
    EXPECT_FALSE(ZRFileManager::CreateFile());
    EXPECT_EQ(Stored(ZRFileManager::OutputDir() / "warning_27"), PlainDefault("warning_27"));

    // A stored copy wins over the default.
    Store(ZRFileManager::OutputDir() / "warning_27", R"({"v":1})");
    EXPECT_EQ(ZRFileManager::ReadSensorConfig("warning_27"), Json::parse(R"({"v":1})"));

    // A name is a file name, never a path.
    for (const char* name : {"../setting", "..", "a/b", ""}) {
        // The first name would reach another file through the parent folder, and the empty one
        // would name the folder itself. All four give a null document instead of an exception.
        EXPECT_TRUE(ZRFileManager::ReadSensorConfig(name).is_null()) << name;
    }
}

TEST_F(ZRFileManagerTest, AMissingDefaultLeavesNoDocumentAndWritesNothing)
{
    // Takes away the fallback as well: with neither a stored copy nor a default, ReadSensorConfig
    // has nothing to return.
    std::filesystem::remove(m_dir / "resources/Config/warning_20.bytes");
    EXPECT_TRUE(ZRFileManager::ReadSensorConfig("warning_20").is_null());
    EXPECT_FALSE(std::filesystem::exists(ZRFileManager::OutputDir() / "warning_20"));
}

TEST_F(ZRFileManagerTest, ResourcesLoadWithOrWithoutJsonAndResetPicksTheScreenType)
{
    // The extension is optional in the resource name; both spellings must load the same text.
    EXPECT_EQ(ZRFileManager::LoadResourceTextfile("setting_27.json"), ZRFileManager::LoadResourceTextfile("setting_27"));
    EXPECT_EQ(ZRJsonParser::Instance()->parse(ZRFileManager::LoadResourceTextfile("nameList")), Json::object());
    // Codes 0 to 3 each have a document of their own. 4 gives setting_27, and so do 7 and -1, so a
    // code outside the known ones still yields usable settings.
    const std::pair<int, const char*> cases[] = {{0, "setting_32"}, {1, "setting_49"}, {2, "setting_20"},
                                                 {3, "setting_24"}, {4, "setting_27"}, {7, "setting_27"},
                                                 {-1, "setting_27"}};
    // The value called inch is the screen type code and not a size: 0 selects setting_32, for
    // example.
    for (const auto& [inch, name] : cases) {
        EXPECT_EQ(ZRFileManager::ResetConfig(inch), PlainDefault(name)) << inch;
    }
}

TEST_F(ZRFileManagerTest, PathsKeepTheDeviceLayoutBelowTheSharedRoot)
{
    // Two bases are in play: documents, thumbnails and icons lie below the application's folder,
    // while downloads and the log lie in QDV directly below the shared root.
    const auto shared = m_dir / "shared";
    const auto root = shared / "Android/data/com.kestrion.vlx";
    EXPECT_EQ(ZRFileManager::StorageRoot(), root);
    EXPECT_EQ(ZRFileManager::PathForDocumentsFile("Output/package.bin"), root / "Output/package.bin");
    // An absolute path comes back unchanged, as joining with the / operator of std::filesystem
    // would give; only relative names are placed below the root.
    EXPECT_EQ(ZRFileManager::PathForDocumentsFile("/etc/elsewhere"), "/etc/elsewhere");
    EXPECT_EQ(ZRFileManager::PackageListPath(), root / "Output/package.bin");
    EXPECT_EQ(ZRFileManager::ThumbnailRecordsPath(), root / "thumbnail/thumbnail.bin");
    EXPECT_EQ(ZRFileManager::IconPath("Shooter"), root / "Icon/Shooter.png");
    EXPECT_EQ(ZRFileManager::DownloadPath("Shooter"), shared / "QDV/Temp/Shooter.apk");
    EXPECT_EQ(ZRFileManager::LogFilePath(), shared / "QDV/Log/444F4E4F54455241534554484546494C452E.bin");
    // Names from the content server cannot leave their folder.
    EXPECT_EQ(ZRFileManager::DownloadPath("../../evil"), std::nullopt);
    // The result is an optional, so callers have to check it before they use the path.
    EXPECT_EQ(ZRFileManager::ThumbnailPath(".."), std::nullopt);

    ZRFileManager::CreateDirectory("Icon/sub");
    EXPECT_TRUE(std::filesystem::is_directory(root / "Icon/sub"));
    // Repeating the call on an existing folder must be harmless.
    ZRFileManager::CreateDirectory("Icon/sub");
    EXPECT_TRUE(std::filesystem::is_directory(root / "Icon/sub"));
}

TEST_F(ZRFileManagerTest, WritesLogTheirOutcome)
{
    {
        engine::LogCapture log;
        EXPECT_TRUE(ZRFileManager::Write(ZRFileManager::PackageListPath(), std::string(R"({"qvnd":[]})")));
        // The read waits for the write handed over.
        EXPECT_EQ(ZRFileManager::Read("Output/package.bin"), R"({"qvnd":[]})");
        EXPECT_TRUE(log.Contains("File Write Ok"));
    }
    // A directory in the way of the file: the failure is logged and reaches whoever waits for it.
    std::filesystem::create_directories(ZRFileManager::OutputDir() / "blocked");
    {
        engine::LogCapture log;
        EXPECT_FALSE(ZRFileManager::WriteAndWait("Output/blocked", Json::object()));
        EXPECT_TRUE(log.ContainsError("File Write Fall"));
    }
    engine::LogCapture log;
    EXPECT_TRUE(ZRFileManager::Write("Output/blocked", Json::object()));
    EXPECT_FALSE(ZRFileManager::WaitForWrite("Output/blocked"));
    EXPECT_TRUE(log.ContainsError("File Write Fall"));
    // Once the way is clear, the next write is stored and the document says so.
    std::filesystem::remove(ZRFileManager::OutputDir() / "blocked");
    EXPECT_TRUE(ZRFileManager::WriteAndWait("Output/blocked", Json::object()));
}

// A document of about 64 KB whose "n" tells which save it came from: large enough that writing it
// takes longer than handing over the next one.
nlohmann::ordered_json Numbered(int n)
{
    return nlohmann::ordered_json{{"n", n}, {"padding", std::string(64 * 1024, 'p')}};
}

int WritesOk(const engine::LogCapture& log, const std::filesystem::path& file)
{
    int n = 0;
    for (const auto& line : log.Lines()) {
        n += line.text == "File Write Ok " + file.string();
    }
    return n;
}

TEST_F(ZRFileManagerTest, ABurstOfSavesEndsWithTheNewestAndFewerWrites)
{
    const auto file = ZRFileManager::PackageListPath();
    // Serialised beforehand, so that handing a save over costs a copy while its write costs the
    // cipher and the flush to the disk.
    std::vector<std::string> texts;
    for (int n = 1; n <= 100; ++n) {
        texts.push_back(Numbered(n).dump());
    }
    engine::LogCapture log;
    for (const std::string& text : texts) {
        ASSERT_TRUE(ZRFileManager::Write(file, text));
    }
    // Readers of the document see the newest save at once, whichever way they read it.
    EXPECT_EQ(Stored(file)["n"], 100);
    EXPECT_EQ(StoredDocuments::Load(file, "").document["n"], 100);
    EXPECT_TRUE(ZRFileManager::WaitForWrite(file));
    const int writes = WritesOk(log, file);
    EXPECT_GE(writes, 1);
    EXPECT_LT(writes, 100);

    // Two documents saved in turn each end with their own newest content.
    const auto other = ZRFileManager::NameListPath();
    for (int n = 1; n <= 20; ++n) {
        ZRFileManager::Write(file, Numbered(1000 + n));
        ZRFileManager::Write(other, Numbered(2000 + n));
    }
    EXPECT_EQ(nlohmann::ordered_json::parse(*ZRFileManager::Read(file))["n"], 1020);
    EXPECT_EQ(nlohmann::ordered_json::parse(*ZRFileManager::Read(other))["n"], 2020);
}

TEST_F(ZRFileManagerTest, TheSettingsResetRemovesADocumentWhoseSaveIsPending)
{
    const auto profile = *ZRFileManager::SensorProfilePath("warning_27");
    ZRFileManager::Write(ZRFileManager::SettingPath(), PlainDefault("setting"));
    for (int n = 1; n <= 20; ++n) {
        ZRFileManager::Write(profile, Numbered(n));
    }
    Config::Instance()->Reset();
    ZRFileManager::FinishWrites();
    EXPECT_FALSE(std::filesystem::exists(profile));
    EXPECT_TRUE(std::filesystem::exists(ZRFileManager::SettingPath()));
}

// The program's end writes what is still pending: a child process saves a burst and returns from
// main without waiting.
TEST_F(ZRFileManagerTest, PendingSavesAreWrittenWhenTheProgramEnds)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (int n = 1; n <= 50; ++n) {
            ZRFileManager::Write(ZRFileManager::PackageListPath(), Numbered(n));
        }
        std::exit(0);  // the exit handlers run, as at the end of main
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Stored(ZRFileManager::PackageListPath())["n"], 50);
}

// Needs no storage folder, hence a plain TEST. It looks for the test program itself, the one
// process sure to be running.
TEST(ZRFileManagerProcess, FindsRunningProcessesByExactName)
{
    // Linux keeps at most 15 characters of a program's name here, so self may be a shortened name.
    std::ifstream comm("/proc/self/comm");
    std::string self;
    std::getline(comm, self);
    EXPECT_TRUE(ZRFileManager::ProcessCheck(self));
    // The name has 17 characters, of which comm holds "vlx_storage_tes". The check must allow for
    // that cut, and it relies on the test program being built under this name.
    EXPECT_TRUE(ZRFileManager::ProcessCheck("vlx_storage_tests"));  // longer than comm's 15 characters
    // A prefix such as "vlx_s" is not a match: only the cut at 15 characters is forgiven.
    EXPECT_FALSE(ZRFileManager::ProcessCheck(self.substr(0, 5)));
    EXPECT_FALSE(ZRFileManager::ProcessCheck("no-such-program-here"));
}

}  // namespace
