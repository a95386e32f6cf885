#pragma once
// Reads the manifest.json of an installed content (the Linux device's contents folder, the
// desktop's games folder). It is read as a small regular file: a FIFO, a device or a huge file in
// its place makes that one content unlisted, never a hang or a read that runs out of memory.

#include "host/ContentBundle.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace host {

class ManifestFile {
public:
    // A manifest is a few lines of JSON; the same bound as for the manifest inside a bundle.
    static constexpr std::size_t kMaxBytes = 64 * 1024;

    struct Result {
        std::optional<BundleManifest> manifest;
        std::string error;     // names the file and what is wrong; empty when read
        bool missing = false;  // nothing at the path
    };

    static Result Read(const std::filesystem::path& file);
};

}  // namespace host
