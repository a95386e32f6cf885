#pragma once
// The validators a published file is answered with: an entity tag and a Last-Modified date, both
// from its size and modification time, so that a file replaced by a new build gets new ones and a
// resuming client learns that its part belongs to an older file.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace contentserver {

struct FileValidators {
    std::uint64_t size = 0;
    std::string etag;          // "\"<size>-<mtime>\"" in hexadecimal, a strong tag
    std::string lastModified;  // an HTTP date, "Sun, 06 Nov 1994 08:49:37 GMT"

    // nullopt when the file cannot be examined.
    static std::optional<FileValidators> Of(const std::filesystem::path& file);
    static std::string HttpDate(std::int64_t secondsSinceEpoch);
};

}  // namespace contentserver
