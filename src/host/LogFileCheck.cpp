/*
 * Compares places on disk, not spellings, to decide whether a log file would collide with a kept
 * file or fall inside the storage root. Problem asks SameFile for each kept file and then Within
 * for the root, and both resolve paths through Real.
 */
#include "host/LogFileCheck.h"

#include <algorithm>

namespace host {
namespace {

std::filesystem::path Real(const std::filesystem::path& path)
{
    // weakly_canonical also accepts a path whose last parts do not exist yet, as with a log not
    // yet created.
    std::error_code ec;
    std::filesystem::path real = std::filesystem::weakly_canonical(path, ec);
    return ec ? path.lexically_normal() : real;
}

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b)
{
    if (Real(a) == Real(b)) {
        return true;
    }
    std::error_code ec;
    // Catches hard links, whose resolved paths differ.
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

bool Within(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    const std::filesystem::path inner = Real(path);
    const std::filesystem::path outer = Real(folder);
    // Comparing whole parts keeps "/data/store2/log" out of "/data/store".
    const auto [outerEnd, innerAt] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    // A folder written with a trailing separator ends in an empty part.
    return outerEnd == outer.end() || (std::next(outerEnd) == outer.end() && outerEnd->empty());
}

}  // namespace

std::optional<std::string> LogFileCheck::Problem(const std::filesystem::path& logFile, const std::vector<Kept>& kept,
                                                 const std::filesystem::path& storageRoot)
{
    if (logFile.empty()) {
        return std::nullopt;
    }
    for (const Kept& file : kept) {
        // An empty path stands for no file and is skipped.
        if (!file.path.empty() && SameFile(logFile, file.path)) {
            return "the log would be written into " + file.what + "; name a file of its own";
        }
    }
    if (!storageRoot.empty() && Within(logFile, storageRoot)) {
        return "the log would be written into the storage root " + storageRoot.string() +
               " ([storage] shared_root), whose files the launcher reads back; name a file outside it";
    }
    return std::nullopt;
}

}  // namespace host
