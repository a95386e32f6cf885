#pragma once
// Which bytes of a published file a GET asks for, from its Range and If-Range headers: the whole
// file, one part of it, or nothing it holds (416). A client resuming a download sends the
// validator it was given in If-Range; when the file has changed since, it gets the whole new
// file rather than the rest of the new one spliced onto the start of the old.
// Several ranges in one request are answered with the whole file, which a server may always do.

#include <cstdint>
#include <string_view>

namespace contentserver {

struct ByteRange {
    enum class Kind { Whole, Part, Unsatisfiable };
    Kind kind = Kind::Whole;
    std::uint64_t first = 0;
    std::uint64_t last = 0;  // inclusive

    std::uint64_t Length() const { return last - first + 1; }

    // range and ifRange are the headers' values (empty when absent); etag and lastModified are
    // the file's validators as the answer gives them.
    static ByteRange Select(std::string_view range, std::string_view ifRange, std::uint64_t size,
                            std::string_view etag, std::string_view lastModified);
};

}  // namespace contentserver
