#pragma once
// The file that a vlx-tool edit really changes. A path that the technician names may be a link
// (a settings file kept elsewhere and linked into place): the edit goes to the file the link
// points at and the link stays, as the launcher reads through it. Only links of the user running
// the tool or of root are followed. Something that is not a regular file there (a folder, a FIFO,
// a device) is refused, never replaced.

#include <filesystem>
#include <optional>
#include <string>

class EditTarget {
public:
    // The path to write for named, with every link of its last part followed; nullopt, with a
    // reason naming the path, when that is not a regular file, a link belongs to another user or
    // the links go round in a loop.
    static std::optional<std::filesystem::path> Resolve(const std::filesystem::path& named, std::string& error);
};
