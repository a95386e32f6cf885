/*
 * Turns a manifest file into a BundleManifest or an error text, with the size limit applied before
 * parsing.
 */
#include "host/ManifestFile.h"

#include "engine/RegularFile.h"

namespace host {

ManifestFile::Result ManifestFile::Read(const std::filesystem::path& file)
{
    Result result;
    const engine::RegularFile::Result read = engine::RegularFile::Read(file, kMaxBytes);
    if (!read.Ok()) {
        result.missing = read.status == engine::RegularFile::Status::Missing;
        result.error = read.reason;
        return result;
    }
    std::string error;
    result.manifest = BundleManifest::FromJson(read.bytes, error);
    if (!result.manifest) {
        // The parser sees only bytes, so the file's name is added here.
        result.error = file.string() + ": " + error;
    }
    return result;
}

}  // namespace host
