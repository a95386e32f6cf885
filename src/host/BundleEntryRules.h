#pragma once
// The rules every entry of a content bundle obeys, applied alike when a bundle is made, verified
// and unpacked, so that the bundle tool never passes what an install refuses: a capped number of
// entries, names that stay inside the content's folder and fit any file system, and no name
// given twice or used both as a file and as a folder.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace host {

class BundleEntryRules {
public:
    // A content is a program and its data: far fewer files than this. The cap keeps an archive
    // of hundreds of thousands of empty files from filling a device's folders.
    static constexpr std::size_t kMaxEntries = 20000;
    static constexpr std::size_t kMaxNameBytes = 255;   // one file or folder name (NAME_MAX)
    static constexpr std::size_t kMaxPathBytes = 1024;  // the whole path inside the content's folder
    static constexpr std::size_t kMaxDepth = 32;

    // The name as a path inside the content's folder, or nullopt when it would leave the folder
    // (absolute, "..", a backslash, or nothing but "." parts).
    static std::optional<std::filesystem::path> InsideFolder(const char* name);

    // Takes the next entry: its path inside the content's folder, or nullopt with the reason.
    std::optional<std::filesystem::path> Admit(const char* name, bool isFolder, std::string& error);

private:
    struct Node {
        std::uint32_t id = 0;
        bool isFile = false;
    };

    std::size_t m_entries = 0;
    // The names seen so far as a tree: (parent node, name) -> node; node 0 is the content's folder.
    std::map<std::pair<std::uint32_t, std::string>, Node> m_nodes;
};

}  // namespace host
