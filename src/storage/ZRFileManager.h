#pragma once
// Where the launcher keeps its files and how its JSON documents are read and written. Every path
// keeps the device's layout below the shared storage root (the device's "/storage/emulated/0", a
// deployment setting), so stored files move between a device and a desktop unchanged. Documents
// are encrypted (LibAES256); a stored document that is missing or damaged (not a regular file,
// too large, not a JSON object) is restored from its packaged default under "Config" and
// written back, the damaged one kept aside (StoredDocuments). One that exists but cannot be read,
// or that the storage key does not open, is left alone: the default is used in memory and the
// file is not written in this run.
//
// All operations are class-wide and run on the main thread; the path accessors may be used from
// any thread.

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Resources;
}

class ZRFileManager {
public:
    using Json = nlohmann::ordered_json;
    using Path = std::filesystem::path;

    // Set once at start by the shell (and by tools and tests): the folder that stands for the
    // device's shared storage "/storage/emulated/0".
    static void SetStorageRoot(const Path& sharedRoot);
    // Packaged resources when no world exists (tools, tests): the folders searched in order.
    // With a world, its resources are used.
    static void SetResourceRoots(std::vector<Path> roots);

    // The layout. Names that come from outside (package names) must be plain file names: a name
    // with a path separator, "." or ".." gives nullopt, so it cannot reach another folder.
    static Path SharedRoot();                  // "/storage/emulated/0"
    static Path StorageRoot();                 // ".../Android/data/com.kestrion.vlx"
    static Path OutputDir();                   // root "Output"
    static Path SettingPath();                 // root "Output/setting"
    static std::optional<Path> SensorProfilePath(std::string_view name);  // root "Output/{0}"
    static Path PackageListPath();             // root "Output/package.bin"
    static Path NameListPath();                // root "Output/nameList.bin"
    static Path AccuracyResultsPath();         // root "Output/accuracy.bin"
    static Path ThumbnailDir();                // root "thumbnail"
    static Path ThumbnailRecordsPath();        // root "thumbnail/thumbnail.bin"
    static std::optional<Path> ThumbnailPath(std::string_view name);  // root "thumbnail/{0}.png"
    static Path IconDir();                     // root "Icon"
    static std::optional<Path> IconPath(std::string_view name);       // root "Icon/{0}.png"
    static Path FactoryResetTempDir();         // root "temp"
    static Path DownloadDir();                 // "QDV/Temp"
    static std::optional<Path> DownloadPath(std::string_view name);   // "QDV/Temp/{0}.apk"
    static Path FactoryPackageDir();           // "QDV/Package"
    static Path FactoryIconDir();              // "QDV/Icon"
    static Path LogDir();                      // "QDV/Log"
    static Path LogFilePath();                 // "QDV/Log/444F4E4F54455241534554484546494C452E.bin"
    static bool IsPlainFileName(std::string_view name);

    // The storage root joined with filename; an absolute path is returned unchanged.
    static Path PathForDocumentsFile(const Path& filename);
    // Creates root/strPath with any missing parents; an existing directory is left as it is.
    static void CreateDirectory(const Path& strPath);

    // The decrypted text of a stored file (relative paths below the storage root), an empty text
    // when it decrypts to nothing, or nullopt when it cannot be read; a file that is there but
    // cannot be read is then not written in this run.
    static std::optional<std::string> Read(const Path& path);
    // Stores a document at root/path, replacing the file atomically, on the document's writer
    // thread (DocumentWriters): the caller's frame does not wait for the disk. The writer logs
    // "File Write Ok" with the file, or "File Write Fall" and the reason. Returns false when the
    // write is refused at once: a file left alone by its load (StoredDocuments::MayWrite).
    static bool Write(const Path& path, const Json& jObject);
    // The same for a JSON text that is already serialised, at path as given.
    static bool Write(const Path& path, std::string_view text);
    static bool Write(const Path& path, const std::string& text) { return Write(path, std::string_view(text)); }
    static bool Write(const Path& path, const char* text) { return Write(path, std::string_view(text)); }
    // Write, then waits until the document is on the disk; returns whether it was stored. For
    // callers that are off the main thread already or must tell the operator of a failure.
    static bool WriteAndWait(const Path& path, const Json& jObject);
    // Waits for the pending write of the document at root/path; returns whether its newest write
    // was stored (true when it had none in this run).
    static bool WaitForWrite(const Path& path);
    // Waits until every document handed to Write is on the disk (quit, the factory and settings
    // resets).
    static void FinishWrites();

    // The packaged text resource "Config/{path without .json}", decrypted.
    static std::optional<std::string> LoadResourceTextfile(std::string_view path);

    // The settings document, restored from the packaged default "setting" when needed.
    static Json ReadConfig();
    // The sensor profile named inch ("warning_27", ...), restored the same way from "{inch}.json".
    static Json ReadSensorConfig(std::string_view inch);
    // The packaged default settings of a screen type (0 -> setting_32, 1 -> setting_49,
    // 2 -> setting_20, 3 -> setting_24, any other -> setting_27), not stored.
    static Json ResetConfig(int inch);

    // True when a running process has exactly this name.
    static bool ProcessCheck(std::string_view process);

    // The settings document was created from its default by the last ReadConfig.
    static bool CreateFile();

private:
    static Json LoadWithRecovery(const Path& stored, std::string_view name, std::string_view resource,
                                 bool settings);
    static Json DefaultDocument(std::string_view resource);
    // The write itself, on the document's writer thread.
    static bool Store(const Path& file, const std::string& text);
};
