#pragma once
// The partial files of downloads in progress: a download is written to a hidden file beside its
// target (".game001.apk.part-Ab12Cd") and moved onto the target only when complete. A run killed
// during a download leaves that file behind; the next start removes what earlier runs left, as
// downloads are not resumed.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace host {

class PartialDownloads {
public:
    // The mkstemp template of a download's partial file: hidden, beside the target, so that the
    // final rename stays on one file system.
    static std::string TemplateFor(const std::filesystem::path& target);
    // Where the previous target waits while the finished download takes its place.
    static std::filesystem::path OldNameFor(const std::filesystem::path& partial);
    // Whether a file name is one of the two above.
    static bool IsPartialName(std::string_view name);

    // Removes the partial files directly in folder (links too, never what they point at),
    // logging each; returns how many went. Call before any download into folder starts.
    static std::size_t RemoveLeftOvers(const std::filesystem::path& folder);
};

}  // namespace host
