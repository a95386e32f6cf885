#pragma once
// Where the deployment settings' log file may not be. The log is appended to for ever, so a log
// file that is also a file the programs read back (the settings file, a key file, a stored
// document under the storage root) would corrupt it with the first line: the next start could not
// read it and the device would stay down.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace host {

class LogFileCheck {
public:
    struct Kept {
        std::filesystem::path path;
        std::string what;  // "the settings file", "the key file ([storage] aes_key_file)"
    };

    // Why logFile must not be used, or nullopt. A log file is the same as a kept file when their
    // paths name the same place once links are followed, or when both exist and are one file.
    static std::optional<std::string> Problem(const std::filesystem::path& logFile, const std::vector<Kept>& kept,
                                              const std::filesystem::path& storageRoot);
};

}  // namespace host
