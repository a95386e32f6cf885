#pragma once
// File changes that survive a power cut: each one is either fully done or not done at all once it
// returns, because the data is flushed to the disk before it is renamed into place and the folder
// holding the name is flushed after. Used where a half-written file would keep a device from
// starting (the launcher's version switch and its start records).

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

class DurableFile {
public:
    // Replaces the file's whole content: written beside it under a temporary name, flushed, renamed.
    static bool Write(const std::filesystem::path& file, std::string_view bytes, std::string& error);
    // Points the link at target: a new link under a temporary name renamed over the old one, so the
    // link always names either the old or the new target.
    static bool PointLink(const std::filesystem::path& link, const std::filesystem::path& target, std::string& error);
    // Renames within one file system and flushes both folders.
    static bool Rename(const std::filesystem::path& from, const std::filesystem::path& to, std::string& error);
    // Removes a file, a link or a whole folder; nothing there is not a failure.
    static bool Remove(const std::filesystem::path& path, std::string& error);
    // Flushes every file and folder below folder, and folder itself, to the disk.
    static bool SyncTree(const std::filesystem::path& folder, std::string& error);
    static bool SyncFolder(const std::filesystem::path& folder, std::string& error);

    // The name the temporary files of Write and PointLink take beside their target.
    static std::filesystem::path TemporaryOf(const std::filesystem::path& path);
};

}  // namespace engine
