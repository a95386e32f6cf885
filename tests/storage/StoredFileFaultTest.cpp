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

#include <algorithm>
#include <functional>
#include <map>

namespace {

using StoredFileFaultTest = StorageFixture;
using Path = std::filesystem::path;

// Gives arrays nested levels deep, so DeepText(2) is "[[]]". The brackets balance, so the text is
// valid JSON and only its depth can be the reason to refuse it.
std::string DeepText(int levels)
{
    return std::string(static_cast<std::size_t>(levels), '[') + std::string(static_cast<std::size_t>(levels), ']');
}

// One way to spoil a document's place. make expects the parent folder to exist and nothing to
// stand at the path; MakeIn sees to both.
struct DamageCase {
    const char* name;
    // Returns nothing because ASSERT_ macros leave the enclosing function with a plain return; a
    // failure inside ends only this step, not the test that called it.
    std::function<void(const Path&)> make;
};

// The cases both damage tests run through. Opening a FIFO to read can block until a writer comes,
// and /dev/zero never ends, so a reader has to look at the kind of file before it reads. In the
// last case the object's brace is a level too: DeepText(8) inside it makes 9.
std::vector<DamageCase> DamageCases()
{
    return {
        {"a folder", [](const Path& p) { std::filesystem::create_directories(p / "kept"); }},
        {"a FIFO", [](const Path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"a link to /dev/zero", [](const Path& p) { std::filesystem::create_symlink("/dev/zero", p); }},
        {"larger than the cap",
         [](const Path& p) {
             // resize_file needs an existing file, so the left side of the comma creates it and
             // the right side passes the path on. The file ends 16 bytes past the cap without that
             // many bytes being written out here.
             std::filesystem::resize_file((std::ofstream(p), p), LibAES256::kMaxStoredBytes + 16);
         }},
        {"nested 100000 levels",
         [](const Path& p) { ASSERT_TRUE(LibAES256::Write(p, "{\"a\":" + DeepText(100000) + "}")); }},
        {"nested 9 levels", [](const Path& p) { ASSERT_TRUE(LibAES256::Write(p, "{\"a\":" + DeepText(8) + "}")); }},
    };
}

// Clears the place before damaging it: the pass before left a restored file there, and mkfifo and
// create_symlink both fail on a path that exists. remove_all takes a link itself, not what it
// points to.
void MakeIn(const Path& file, const DamageCase& c)
{
    std::filesystem::create_directories(file.parent_path());
    std::filesystem::remove_all(file);
    c.make(file);
}

// Runs every damage on two documents that are read through different calls, the settings by
// ReadConfig and a sensor profile by ReadSensorConfig, and expects the same handling of both.
TEST_F(StoredFileFaultTest, ADamagedSettingsDocumentOrProfileIsRestored)
{
    for (const DamageCase& c : DamageCases()) {
        for (const char* document : {"setting", "warning_27"}) {
            SCOPED_TRACE(std::string(document) + " is " + c.name);
            const Path file = ZRFileManager::OutputDir() / document;
            MakeIn(file, c);
            // Opened after MakeIn and anew for each pass, so the lines checked below come from
            // this one read.
            engine::LogCapture log;
            const Json read = std::string(document) == "setting" ? ZRFileManager::ReadConfig()
                                                                 : ZRFileManager::ReadSensorConfig(document);
            const Json expected = PlainDefault(std::string(document) == "setting" ? "setting" : "warning_27");
            EXPECT_EQ(read, expected);
            // The read already returned the defaults, but the restored file goes to disk through a
            // writer; the checks on the file below hold only once that has finished.
            ZRFileManager::FinishWrites();
            // The damage is the fault the log reports, naming the file; moving it aside is the routine
            // step after it.
            EXPECT_TRUE(log.ContainsError(file.string()));
            EXPECT_TRUE(log.Contains(std::string(document) + " Remove Ok"));
            // Kept, never deleted, and the log says which file, why and where it went.
            const Path kept = file.string() + ".damaged-1";
            // symlink_status looks at the entry itself. For the link case it is the link that must
            // have been moved, not the device behind it.
            EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(kept)));
            EXPECT_TRUE(log.ContainsError("The stored document " + file.string() + " is damaged ("));
            EXPECT_TRUE(log.ContainsError("it is kept as " + kept.string()));
            // With symlink_status a link does not count as a regular file, so this also fails if
            // the defaults were written through the old link.
            EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(file)));
            EXPECT_EQ(Stored(file), expected);
            std::error_code ec;
            // The next damage of the same document expects its copy under .damaged-1 again, so
            // this one has to go. remove_all is needed for the folder case, which is not empty.
            std::filesystem::remove_all(file.string() + ".damaged-1", ec);
        }
    }
}

// The log has no packaged default to return to: after damage it counts from zero, so one detection
// must give 1 in memory and in the file.
TEST_F(StoredFileFaultTest, ADamagedDetectionLogStartsANewOne)
{
    for (const DamageCase& c : DamageCases()) {
        SCOPED_TRACE(std::string("the log is ") + c.name);
        // Drops the count of the pass before; otherwise the second case would reach 2 instead of
        // 1. It comes before MakeIn so that the old log is finished with before its file is
        // replaced.
        ZRLogManager::Release();
        const Path file = ZRFileManager::LogFilePath();
        MakeIn(file, c);
        ZRLogManager::LoadLog();
        ZRLogManager::AddDetection();
        // Saving is the work of the log's own thread, so the file is looked at only after the
        // flush.
        ZRLogManager::Flush();
        EXPECT_EQ(ZRLogManager::GetDetection(), 1);
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(file)));
        // Stored gives a null value when the file does not decrypt to JSON. Indexing that yields
        // null again, so a bad file fails the comparison instead of throwing.
        EXPECT_EQ(Stored(file)["detection"], 1);
        std::error_code ec;
        std::filesystem::remove_all(file.string() + ".damaged-1", ec);
        std::filesystem::remove(file, ec);
    }
}

TEST_F(StoredFileFaultTest, AFolderInADocumentsPlaceIsMovedAsideWithItsFiles)
{
    const Path file = ZRFileManager::SettingPath();
    std::filesystem::create_directories(file);
    std::ofstream(file / "notes.txt") << "kept";
    EXPECT_EQ(ZRFileManager::ReadConfig(), PlainDefault("setting"));
    // Read straight after ReadConfig, with no wait for the writers: the move has to be done by the
    // time the read returns, and the folder's contents have to go with it.
    EXPECT_EQ(ReadPlain(file.string() + ".damaged-1/notes.txt"), "kept");
}

TEST_F(StoredFileFaultTest, TheParserRefusesTextNestedBeyondItsLimit)
{
    EXPECT_TRUE(ZRJsonParser::Instance()->parse(DeepText(100000)).is_null());
    // The limit is inclusive: one level more gives null, while exactly kMaxNesting levels parse to
    // an outer array with one element.
    EXPECT_TRUE(ZRJsonParser::Instance()->parse(DeepText(ZRJsonParser::kMaxNesting + 1)).is_null());
    EXPECT_EQ(ZRJsonParser::Instance()->parse(DeepText(ZRJsonParser::kMaxNesting)).size(), 1u);
    // Brackets inside texts are not nesting.
    EXPECT_TRUE(ZRJsonParser::Instance()->parse("{\"a\":\"" + DeepText(50) + "\"}").is_object());
}

TEST_F(StoredFileFaultTest, ADocumentThatCannotBeReadIsLeftUntouched)
{
    Json settings = PlainDefault("setting");
    // A value set by hand, to be found again at the end, which shows that the operator's own
    // settings survived and not just some valid document.
    settings["bgmvolume"] = 42;
    Store(ZRFileManager::SettingPath(), settings.dump());
    Store(ZRFileManager::LogFilePath(), R"({"detection":7,"error":0,"etc":0,"log":[]})");
    const std::string settingsBytes = ReadPlain(ZRFileManager::SettingPath());
    const std::string logBytes = ReadPlain(ZRFileManager::LogFilePath());
    // The packaged defaults stay readable to the other user; only the two documents are not.
    std::filesystem::permissions(m_dir, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                            std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                            std::filesystem::perms::others_exec);
    // Taken away only after the bytes were read above. Permission bits do not hold back root,
    // which is why the reading below is done as an ordinary user.
    std::filesystem::permissions(ZRFileManager::SettingPath(), std::filesystem::perms::none);
    std::filesystem::permissions(ZRFileManager::LogFilePath(), std::filesystem::perms::none);

    // The steps report by return value, not by EXPECT: 1 is a read that did not give the defaults,
    // 2 a missing error line, 3 a CreateFile that claimed success, 0 all as wanted.
    const int code = RunAsOrdinaryUser([] {
        engine::Log::SetConsoleEnabled(false);
        engine::LogCapture log;
        const Json read = ZRFileManager::ReadConfig();
        ZRLogManager::LoadLog();
        // The detection, the save, the flush and the release are each an occasion to write the
        // log; the byte comparison at the end shows that none of them did.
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
    // Given back before the comparison, since ReadPlain returns an empty string for a file it
    // cannot open.
    std::filesystem::permissions(ZRFileManager::SettingPath(), std::filesystem::perms::owner_all);
    std::filesystem::permissions(ZRFileManager::LogFilePath(), std::filesystem::perms::owner_all);
    EXPECT_EQ(ReadPlain(ZRFileManager::SettingPath()), settingsBytes);
    EXPECT_EQ(ReadPlain(ZRFileManager::LogFilePath()), logBytes);
    EXPECT_EQ(Stored(ZRFileManager::SettingPath())["bgmvolume"], 42);
    EXPECT_EQ(Stored(ZRFileManager::LogFilePath())["detection"], 7);
}

// Counts lines, not occurrences: the line must be at Error level and hold the text, and each such
// line adds one.
int ErrorsContaining(const engine::LogCapture& log, std::string_view text)
{
    int count = 0;
    for (const engine::LogLine& line : log.Lines()) {
        count += line.level == engine::LogLevel::Error && line.text.find(text) != std::string::npos;
    }
    return count;
}

// Lists folders as well as files, so that an added or removed folder shows too. Sorted because the
// order of a directory walk is unspecified.
std::vector<Path> FilesBelow(const Path& dir)
{
    std::vector<Path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// One wrong digit of the key: every document looks damaged, but none is replaced, moved or
// written; back on the right key everything is as it was.
TEST_F(StoredFileFaultTest, AStorageKeyThatOpensNoDocumentChangesNothing)
{
    Json settings = PlainDefault("setting");
    settings["bgmvolume"] = 42;
    Store(ZRFileManager::SettingPath(), settings.dump());
    Store(ZRFileManager::LogFilePath(), R"({"detection":7,"error":0,"etc":0,"log":["shot"]})");
    Store(ZRFileManager::PackageListPath(), R"({"qvnd":[{"name":"SNIPER RANGE","book":true}]})");
    const Path shared = ZRFileManager::SharedRoot();
    std::map<Path, std::string> before;
    for (const Path& file : FilesBelow(shared)) {
        // Folders are entered with an empty text, so for them only the path is compared; files are
        // compared byte for byte.
        before[file] = std::filesystem::is_regular_file(file) ? ReadPlain(file) : "";
    }

    std::string wrongKey = kKeyHex;
    // Picks a digit that differs from the one there, so the key always changes while staying hex
    // and of the same length.
    wrongKey[10] = wrongKey[10] == '0' ? '1' : '0';
    ASSERT_TRUE(LibAES256::SetKey(wrongKey, kIvHex));
    engine::LogCapture log;
    EXPECT_FALSE(StoredDocuments::CheckKey());
    // Exactly one line for the whole store, not one for each document that fails to open.
    EXPECT_EQ(ErrorsContaining(log, "the storage key does not open the stored documents: check the key"), 1);
    // A start and a run: loads, shots, a settings save, a package list save.
    Config::Instance()->SetObjectValue("bgmvolume", 10);
    Config::Instance()->Save();
    ZRLogManager::LoadLog();
    ZRLogManager::AddDetection();
    ZRLogManager::AddLog("another shot");
    ZRLogManager::SaveLog();
    ZRLogManager::Flush();
    EXPECT_EQ(ZRLogManager::GetDetection(), 1);  // counted in memory only
    EXPECT_FALSE(ZRFileManager::Write(ZRFileManager::PackageListPath(), std::string_view(R"({"qvnd":[]})")));
    // NotOurs is kept apart from damaged: a damaged document would be moved aside and replaced,
    // which under a wrong key would put away good data.
    EXPECT_EQ(StoredDocuments::Load(ZRFileManager::PackageListPath(), "an empty list is used").status,
              StoredDocuments::Loaded::Status::NotOurs);
    // Ends the log before the second snapshot, so that anything it still had to save would show up
    // there.
    ZRLogManager::Release();

    std::map<Path, std::string> after;
    for (const Path& file : FilesBelow(shared)) {
        after[file] = std::filesystem::is_regular_file(file) ? ReadPlain(file) : "";
    }
    EXPECT_EQ(after, before) << "no file added, moved, removed or changed";

    ASSERT_TRUE(LibAES256::SetKey(kKeyHex, kIvHex));
    // Config still holds the volume of 10 set under the wrong key. Only a new instance reads the
    // file again and finds 42.
    ResetSingletons();
    EXPECT_TRUE(StoredDocuments::CheckKey());
    EXPECT_EQ(Config::Instance()->GetValueInt("bgmvolume"), 42);
    ZRLogManager::LoadLog();
    EXPECT_EQ(ZRLogManager::GetDetection(), 7);
}

// Whether the key is what is wrong, or the documents that do not open are damaged.
TEST_F(StoredFileFaultTest, TheKeyIsWrongOnlyWhenNothingStoredOpens)
{
    const std::string otherKey(64, 'e');
    // The key is one setting for the whole process, so it is switched for this single write and
    // switched back; whatever runs afterwards works under the configured key.
    const auto storeUnder = [this](const std::string& keyHex, const Path& file, const std::string& text) {
        ASSERT_TRUE(LibAES256::SetKey(keyHex, kIvHex));
        Store(file, text);
        ASSERT_TRUE(LibAES256::SetKey(kKeyHex, kIvHex));
    };
    const std::string log = R"({"detection":3,"error":0,"etc":0,"log":[]})";
    const struct {
        const char* name;
        std::function<void()> store;
        // The answer expected from CheckKey, which also decides what must become of the log below.
        bool keyOpens;
    } cases[] = {
        {"nothing stored yet", [] {}, true},
        {"every document under another key, the packaged defaults too",
         [&] {
             storeUnder(otherKey, ZRFileManager::SettingPath(), PlainDefault("setting").dump());
             storeUnder(otherKey, ZRFileManager::LogFilePath(), log);
             // The defaults of this run are under the configured key: make them the other's too.
             ASSERT_TRUE(LibAES256::SetKey(otherKey, kIvHex));
             // InstallDefault encrypts with whichever key is set at that moment, hence the switch
             // around it. Only the setting default is rewritten; the others installed by SetUp
             // stay under the configured key.
             InstallDefault("setting", PlainDefault("setting").dump());
             ASSERT_TRUE(LibAES256::SetKey(kKeyHex, kIvHex));
         },
         false},
        {"one document under another key, the settings ours",
         [&] {
             Store(ZRFileManager::SettingPath(), PlainDefault("setting").dump());
             storeUnder(otherKey, ZRFileManager::LogFilePath(), log);
         },
         true},
        {"a lone document that does not open, the packaged defaults do",
         [&] { storeUnder(otherKey, ZRFileManager::LogFilePath(), log); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(ZRFileManager::SharedRoot());
        // Needed in every pass, because the second case leaves this default under the other key.
        InstallDefault("setting", PlainDefault("setting").dump());
        c.store();
        // Taken before CheckKey and LoadLog, as loading may move the log aside or start a new one.
        const bool hadLog = std::filesystem::exists(ZRFileManager::LogFilePath());
        const std::string logBytes = hadLog ? ReadPlain(ZRFileManager::LogFilePath()) : "";
        EXPECT_EQ(StoredDocuments::CheckKey(), c.keyOpens);
        ZRLogManager::LoadLog();
        ZRLogManager::Flush();
        const Path kept = ZRFileManager::LogFilePath().string() + ".damaged-1";
        if (c.keyOpens && hadLog) {
            // The log does not open while the key is right: damaged, so kept aside and started anew.
            EXPECT_EQ(ReadPlain(kept), logBytes);
            // The stored log had 3 detections, so 0 shows a newly started one.
            EXPECT_EQ(Stored(ZRFileManager::LogFilePath())["detection"], 0);
        } else {
            // Two situations end here: no log was stored, or the key is wrong. In neither may a
            // copy appear; with the wrong key the log must also keep its exact bytes.
            EXPECT_FALSE(std::filesystem::exists(kept));
            EXPECT_EQ(hadLog ? ReadPlain(ZRFileManager::LogFilePath()) : "", logBytes);
        }
        ZRLogManager::Release();
        // The cases expect different answers about the key, so nothing found out in this one may
        // carry over to the next.
        StoredDocuments::Reset();
    }
}

// Install records, the package list, the name map, the settings and the operator lock that
// cannot be read are left as they are and not written over by the saves of the run.
TEST_F(StoredFileFaultTest, UnreadableDocumentsAreLeftUntouchedAndNotWritten)
{
    // Asks for the status Unreadable itself, so a document taken for missing or damaged counts as
    // a failure too.
    const auto load = [](const Path& file) {
        return StoredDocuments::Load(file, "the default is used").status == StoredDocuments::Loaded::Status::Unreadable;
    };
    // The operator lock is read directly through ZRFileManager, where an empty result is the sign
    // of failure.
    const auto read = [](const Path& file) { return !ZRFileManager::Read(file).has_value(); };
    const struct {
        Path file;
        std::function<bool(const Path&)> readFails;
    } cases[] = {
        {ZRFileManager::PackageListPath(), load},
        {ZRFileManager::NameListPath(), load},
        {ZRFileManager::ThumbnailRecordsPath(), load},
        {ZRFileManager::SettingPath(), load},
        {ZRFileManager::OutputDir() / "operatorLock.bin", read},
    };
    std::vector<std::string> bytes;
    for (const auto& c : cases) {
        Store(c.file, R"({"kept":true})");
        bytes.push_back(ReadPlain(c.file));
    }
    // mkdtemp makes the folder for its owner alone; without these rights the other user could not
    // even reach the documents, and the failure would come from the folder.
    std::filesystem::permissions(m_dir, std::filesystem::perms::owner_all | std::filesystem::perms::others_read |
                                            std::filesystem::perms::others_exec);
    for (const auto& c : cases) {
        std::filesystem::permissions(c.file, std::filesystem::perms::none);
    }
    // The folders are the other user's to write in, so only the check can keep the files.
    for (const Path& dir : {ZRFileManager::OutputDir(), ZRFileManager::ThumbnailDir()}) {
        // Replacing a file by renaming another over it needs rights on the folder only, so the
        // missing rights on the file would not prevent it.
        std::filesystem::permissions(dir, std::filesystem::perms::all);
    }
    // The code tells the step and the row: 10 plus the row for a read that did not fail, 20 plus
    // the row for a write that was accepted. So 23 means the thumbnail records were written over.
    const int code = RunAsOrdinaryUser([&cases] {
        engine::Log::SetConsoleEnabled(false);
        int row = 0;
        for (const auto& c : cases) {
            ++row;
            engine::LogCapture log;
            if (!c.readFails(c.file)) {
                return 10 + row;
            }
            if (ZRFileManager::Write(c.file, std::string_view(R"({"new":true})"))) {
                return 20 + row;
            }
        }
        return 0;
    });
    EXPECT_EQ(code, 0);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        std::filesystem::permissions(cases[i].file, std::filesystem::perms::owner_all);
        EXPECT_EQ(ReadPlain(cases[i].file), bytes[i]) << cases[i].file;
    }
}

// The one error line of an unreadable document names the file and what the run uses instead.
TEST_F(StoredFileFaultTest, AnUnreadableDocumentIsOneErrorLine)
{
    const Path file = ZRFileManager::PackageListPath();
    Store(file, R"({"qvnd":[]})");
    std::filesystem::permissions(m_dir, std::filesystem::perms::owner_all | std::filesystem::perms::others_read |
                                            std::filesystem::perms::others_exec);
    std::filesystem::permissions(file, std::filesystem::perms::none);
    const int code = RunAsOrdinaryUser([&file] {
        engine::Log::SetConsoleEnabled(false);
        engine::LogCapture log;
        StoredDocuments::Load(file, "an empty list is used");
        int errors = 0;
        bool named = false;
        for (const engine::LogLine& line : log.Lines()) {
            // Counts every error line, whatever it says, so a second message about the same
            // document fails the test.
            errors += line.level == engine::LogLevel::Error;
            // Only the beginning and the end are fixed; the reason in between may vary.
            named = named || (line.text.starts_with("Cannot read " + file.string()) &&
                              line.text.ends_with("; an empty list is used and the file is left as it is"));
        }
        return errors == 1 && named ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
}

// Gives the id of a process that has ended. The wait matters: until it is collected, an ended
// child still holds its id and looks alive. The child leaves by _exit so that it runs none of the
// test program's exit handlers.
pid_t AFinishedProcess()
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    return child;
}

// A temporary is named after its document and the process that wrote it, as in
// ".setting.tmp-4242-0". It may be cleared only if the document is the one in use and the process
// is gone.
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
         [] {
             ZRFileManager::Write(ZRFileManager::SettingPath(), std::string_view("{}"));
             // The write is handed to a writer, so the clearing it brings can be checked only
             // after the wait.
             ZRFileManager::WaitForWrite(ZRFileManager::SettingPath());
         }},
        {"log at start", ZRFileManager::LogFilePath(), [] { ZRLogManager::LoadLog(); ZRLogManager::Flush(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Path dir = c.document.parent_path();
        std::filesystem::create_directories(dir);
        const std::string prefix = "." + c.document.filename().string() + ".tmp-";
        // Of the three files only this one meets both conditions: running has the id of this live
        // process, and other belongs to a different document although its writer is gone.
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
