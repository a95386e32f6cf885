#pragma once
// Reads a whole file that must be a regular file of bounded size, without ever blocking: a FIFO,
// a device such as /dev/zero, a directory or a file beyond the cap is refused by what it is, not
// found out by waiting on it or by running out of memory. Used for every file the programs read
// whole (stored documents, deployment settings, key files).

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace engine {

class RegularFile {
public:
    enum class Status {
        Ok,
        Missing,     // nothing at the path
        Unreadable,  // there, but it could not be opened or read (permission, an I/O error)
        NotRegular,  // a directory, a FIFO, a device, a socket
        TooLarge,    // more than the cap
    };

    struct Result {
        Status status = Status::Missing;
        std::string bytes;
        std::string reason;  // names the file and what is wrong; empty when Ok

        bool Ok() const { return status == Status::Ok; }
    };

    static Result Read(const std::filesystem::path& path, std::size_t maxBytes);

    // Why a file must not be written or replaced at path: something other than a regular file is
    // there (links followed), which a write would block on (a FIFO), feed (a device) or destroy.
    // Nullopt for a regular file or nothing at all.
    static std::optional<std::string> NotWritable(const std::filesystem::path& path);
};

}  // namespace engine
