#pragma once
// The maker's public key (the deployment settings' [packages] public_key_file), with which every
// content bundle is checked before it is unpacked. It is read as a small regular file, so a path
// typed wrong that names a device or a FIFO is refused at once instead of being read for ever or
// blocking the install worker, and it must hold a public key in PEM.

#include <cstddef>
#include <filesystem>
#include <string>

namespace host {

class MakerKey {
public:
    // A PEM public key is a few hundred bytes.
    static constexpr std::size_t kMaxBytes = 64 * 1024;

    struct Result {
        std::string pem;     // the key's text when ok
        std::string reason;  // names the file and what is wrong; empty when ok
        bool missing = false;

        bool Ok() const { return reason.empty(); }
    };

    static Result Read(const std::filesystem::path& file);
};

}  // namespace host
