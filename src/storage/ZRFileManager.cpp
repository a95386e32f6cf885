#include "storage/ZRFileManager.h"

#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/World.h"
#include "storage/DocumentWriters.h"
#include "storage/FailureCount.h"
#include "storage/LibAES256.h"
#include "storage/StoredDocuments.h"
#include "storage/ZRJsonParser.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cctype>
#include <fstream>
#include <memory>
#include <mutex>

namespace {

using Path = ZRFileManager::Path;
using Json = ZRFileManager::Json;

// The mutex guards both the root and the fallback resources. It is not recursive, so code that
// holds it must not call SharedRoot or a path method built on it.
struct State {
    std::mutex mutex;
    Path sharedRoot = "var/storage";
    std::unique_ptr<engine::Resources> resources = std::make_unique<engine::Resources>();
};

State& GetState()
{
    // A function-local static is constructed at first use, with thread-safe initialisation, so it
    // is ready even for a call made during static start-up.
    static State state;
    return state;
}

std::atomic<bool> s_createFile {false};

Path Shared(const char* relative)
{
    return ZRFileManager::SharedRoot() / relative;
}

// Removes every occurrence, not just a suffix. The text to remove must not be empty, because find
// would then match at the same place forever.
std::string Strip(std::string text, std::string_view what)
{
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) {
        text.erase(at, what.size());
    }
    return text;
}

// A file that cannot be opened gives an empty string, which ProcessCheck relies on when a process
// ends between the listing and the read.
std::string FirstLine(const Path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string line;
    std::getline(in, line);
    return line;
}

}  // namespace

void ZRFileManager::SetStorageRoot(const Path& sharedRoot)
{
    State& state = GetState();
    // Made absolute once here, so that a relative or empty root (the working directory) cannot be
    // joined to itself by a path built from another stored path.
    std::error_code ec;
    Path root = std::filesystem::absolute(sharedRoot.empty() ? Path(".") : sharedRoot, ec);
    std::lock_guard lock(state.mutex);
    // Normalising is purely lexical: "/a/b/../c" becomes "/a/c" without looking at links on disk.
    // If no absolute path can be formed, the root is kept as given.
    state.sharedRoot = ec ? sharedRoot : root.lexically_normal();
}

void ZRFileManager::SetResourceRoots(std::vector<Path> roots)
{
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    state.resources = std::make_unique<engine::Resources>(std::move(roots));
}

// Returns a copy, so the caller's path stays valid when another thread changes the root after the
// lock is released.
Path ZRFileManager::SharedRoot()
{
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    return state.sharedRoot;
}

Path ZRFileManager::StorageRoot()
{
    return Shared("Android/data/com.kestrion.vlx");
}

Path ZRFileManager::OutputDir()
{
    return StorageRoot() / "Output";
}

Path ZRFileManager::SettingPath()
{
    return OutputDir() / "setting";
}

bool ZRFileManager::IsPlainFileName(std::string_view name)
{
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    for (char ch : name) {
        // Both slash forms are refused whatever the platform, and a NUL is refused because it
        // would end the path early in a system call.
        if (ch == '/' || ch == '\\' || ch == '\0') {
            return false;
        }
    }
    return true;
}

std::optional<Path> ZRFileManager::SensorProfilePath(std::string_view name)
{
    if (!IsPlainFileName(name)) {
        return std::nullopt;
    }
    return OutputDir() / std::string(name);
}

Path ZRFileManager::PackageListPath()
{
    return OutputDir() / "package.bin";
}

Path ZRFileManager::NameListPath()
{
    return OutputDir() / "nameList.bin";
}

Path ZRFileManager::AccuracyResultsPath()
{
    return OutputDir() / "accuracy.bin";
}

Path ZRFileManager::ThumbnailDir()
{
    return StorageRoot() / "thumbnail";
}

Path ZRFileManager::ThumbnailRecordsPath()
{
    return ThumbnailDir() / "thumbnail.bin";
}

std::optional<Path> ZRFileManager::ThumbnailPath(std::string_view name)
{
    if (!IsPlainFileName(name)) {
        return std::nullopt;
    }
    // The suffix is appended to the string because names may hold dots: "a.b" becomes "a.b.png",
    // where replace_extension would give "a.png".
    return ThumbnailDir() / (std::string(name) + ".png");
}

Path ZRFileManager::IconDir()
{
    return StorageRoot() / "Icon";
}

std::optional<Path> ZRFileManager::IconPath(std::string_view name)
{
    if (!IsPlainFileName(name)) {
        return std::nullopt;
    }
    return IconDir() / (std::string(name) + ".png");
}

Path ZRFileManager::FactoryResetTempDir()
{
    return StorageRoot() / "temp";
}

Path ZRFileManager::DownloadDir()
{
    return Shared("QDV/Temp");
}

std::optional<Path> ZRFileManager::DownloadPath(std::string_view name)
{
    if (!IsPlainFileName(name)) {
        return std::nullopt;
    }
    return DownloadDir() / (std::string(name) + ".apk");
}

Path ZRFileManager::FactoryPackageDir()
{
    return Shared("QDV/Package");
}

Path ZRFileManager::FactoryIconDir()
{
    return Shared("QDV/Icon");
}

Path ZRFileManager::LogDir()
{
    return Shared("QDV/Log");
}

Path ZRFileManager::LogFilePath()
{
    return LogDir() / "444F4E4F54455241534554484546494C452E.bin";
}

Path ZRFileManager::PathForDocumentsFile(const Path& filename)
{
    // An absolute path passes through, so the results of the path methods above can be given to
    // Read and Write without the root being joined twice.
    return filename.is_absolute() ? filename : StorageRoot() / filename;
}

void ZRFileManager::CreateDirectory(const Path& strPath)
{
    // With an error code create_directories reports failure instead of throwing, so the caller
    // carries on after the log entry.
    std::error_code ec;
    const Path dir = PathForDocumentsFile(strPath);
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        engine::Log::Error("Cannot create the directory {}: {}", dir.string(), ec.message());
    }
}

std::optional<std::string> ZRFileManager::Read(const Path& path)
{
    const Path file = PathForDocumentsFile(path);
    LibAES256::Stored stored = LibAES256::ReadStored(file);
    if (stored.status == LibAES256::Stored::Status::Ok) {
        return std::move(stored.text);
    }
    if (stored.status == LibAES256::Stored::Status::Unreadable) {
        // It may be whole: the caller's later save must not replace it with what the run made of
        // nothing.
        StoredDocuments::LeaveAlone(file);
    }
    engine::Log::Info("LibAES256 READ ERROR");
    engine::Log::Info(stored.reason);
    return std::nullopt;
}

bool ZRFileManager::Write(const Path& path, const Json& jObject)
{
    // The text is compact, and invalid UTF-8 is replaced by U+FFFD; the default handler would
    // throw on it. The view points into a temporary string, which lives until the inner Write has
    // returned.
    return Write(path, std::string_view(jObject.dump(-1, ' ', false, Json::error_handler_t::replace)));
}

bool ZRFileManager::Write(const Path& path, std::string_view text)
{
    const Path file = PathForDocumentsFile(path);
    if (std::string why; !StoredDocuments::MayWrite(file, &why)) {
        engine::Log::Info("{} is not written: {}", file.string(), why);
        return false;
    }
    DocumentWriters::Queue(file, std::string(text), [file](const std::string& content) { return Store(file, content); });
    return true;
}

bool ZRFileManager::WriteAndWait(const Path& path, const Json& jObject)
{
    return Write(path, jObject) && WaitForWrite(path);
}

bool ZRFileManager::WaitForWrite(const Path& path)
{
    return DocumentWriters::WaitFor(PathForDocumentsFile(path));
}

void ZRFileManager::FinishWrites()
{
    DocumentWriters::FinishAll();
}

bool ZRFileManager::Store(const Path& file, const std::string& text)
{
    // Asked again: a load may have found the file unreadable since the write was handed over.
    if (std::string why; !StoredDocuments::MayWrite(file, &why)) {
        engine::Log::Info("{} is not written: {}", file.string(), why);
        return false;
    }
    CreateDirectory("Output");
    std::error_code ec;
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), ec);
    }
    std::string error;
    if (!LibAES256::Write(file, text, &error)) {
        FailureCount::Add(FailureKind::Storage);
        engine::Log::Error("File Write Fall");
        engine::Log::Error(error);
        return false;
    }
    engine::Log::Info("File Write Ok {}", file.string());
    return true;
}

std::optional<std::string> ZRFileManager::LoadResourceTextfile(std::string_view path)
{
    // "setting.json" becomes "Config/setting": packaged resources are looked up without their
    // extension.
    const std::string name = "Config/" + Strip(std::string(path), ".json");
    std::optional<std::string> bytes;
    if (engine::World* world = engine::World::Current()) {
        bytes = world->GetResources().LoadText(name);
    } else {
        State& state = GetState();
        // The lock is held during the load so that SetResourceRoots cannot destroy the resources
        // while they are being read.
        std::lock_guard lock(state.mutex);
        bytes = state.resources->LoadText(name);
    }
    if (!bytes) {
        engine::Log::Error("The packaged resource {} is missing", name);
        return std::nullopt;
    }
    return LibAES256::ReadText(*bytes);
}

Json ZRFileManager::DefaultDocument(std::string_view resource)
{
    // A default that is not an object is logged but still returned, so callers must test is_object
    // before they rely on its members.
    Json document = ZRJsonParser::Instance()->parse(LoadResourceTextfile(resource));
    if (!document.is_object()) {
        engine::Log::Error("The packaged default {} is not a JSON object", std::string(resource));
    }
    return document;
}

Json ZRFileManager::LoadWithRecovery(const Path& stored, std::string_view name, std::string_view resource,
                                     bool settings)
{
    StoredDocuments::Loaded loaded = StoredDocuments::Load(stored, "the packaged default is used");
    switch (loaded.status) {
    case StoredDocuments::Loaded::Status::Ok:
        return std::move(loaded.document);
    case StoredDocuments::Loaded::Status::Unreadable:
    case StoredDocuments::Loaded::Status::NotOurs:
        // The file may be whole and only unreadable for now (another user's, a failing card, a
        // wrong key): replacing it would lose it, so the run goes on with the default in memory.
        return DefaultDocument(resource);
    case StoredDocuments::Loaded::Status::Damaged:
        if (loaded.keptAs.empty()) {
            engine::Log::Error("{} Remove Fail", std::string(name));
        } else {
            engine::Log::Info("{} Remove Ok", std::string(name));
        }
        if (loaded.keptAs.empty()) {
            return DefaultDocument(resource);
        }
        break;
    case StoredDocuments::Loaded::Status::Missing:
        break;
    }
    if (settings) {
        s_createFile = true;
    }
    Json document = DefaultDocument(resource);
    // Writing a missing default back would only store a damaged document in place of none.
    if (document.is_object()) {
        Write(stored, document);
    }
    return document;
}

Json ZRFileManager::ReadConfig()
{
    // Cleared before each load, so the flag describes this call and not an earlier one.
    s_createFile = false;
    return LoadWithRecovery(SettingPath(), "setting", "setting.json", true);
}

Json ZRFileManager::ReadSensorConfig(std::string_view inch)
{
    const auto stored = SensorProfilePath(inch);
    if (!stored) {
        engine::Log::Error("Not a sensor profile name: {}", std::string(inch));
        return nullptr;
    }
    // One name serves both sides: "warning_27" is stored as "Output/warning_27" and falls back to
    // "Config/warning_27". A name that is refused above gives a null document instead.
    return LoadWithRecovery(*stored, inch, std::string(inch) + ".json", false);
}

Json ZRFileManager::ResetConfig(int inch)
{
    // The flag is cleared here too, so CreateFile returns false after a reset until a later
    // ReadConfig raises it again.
    s_createFile = false;
    // Preset for the default branch, so an unlisted screen type still gets a valid name.
    const char* name = "setting_27.json";
    switch (inch) {
    case 0:
        name = "setting_32.json";
        break;
    case 1:
        name = "setting_49.json";
        break;
    case 2:
        name = "setting_20.json";
        break;
    case 3:
        name = "setting_24.json";
        break;
    default:
        break;
    }
    return ZRJsonParser::Instance()->parse(LoadResourceTextfile(name));
}

// A false result also covers the case where "/proc" cannot be listed, so it does not prove that
// the process is absent.
bool ZRFileManager::ProcessCheck(std::string_view process)
{
    std::error_code ec;
    std::filesystem::directory_iterator it("/proc", ec);
    if (ec) {
        engine::Log::Error("Cannot list the processes: {}", ec.message());
        return false;
    }
    for (const auto& entry : it) {
        const std::string pid = entry.path().filename().string();
        // Process folders in "/proc" are named by number; the other entries, such as "sys", are
        // skipped. The cast is needed because isdigit is undefined for negative char values.
        if (pid.empty() || !std::isdigit(static_cast<unsigned char>(pid.front()))) {
            continue;
        }
        // comm holds at most 15 characters, so a longer name is matched on the program's path.
        if (FirstLine(entry.path() / "comm") == process) {
            return true;
        }
        std::ifstream cmdline(entry.path() / "cmdline", std::ios::binary);
        std::string argv0;
        // The arguments in cmdline are separated by NUL, so reading up to the first one gives the
        // program's path, and "/usr/bin/tool" is compared as "tool". Kernel threads have an empty
        // cmdline and can match only on comm.
        std::getline(cmdline, argv0, '\0');
        if (!argv0.empty() && Path(argv0).filename().string() == process) {
            return true;
        }
    }
    return false;
}

bool ZRFileManager::CreateFile()
{
    return s_createFile;
}
