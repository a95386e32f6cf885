#pragma once
// Puts a device's secrets and key-dependent files in place, so that the package itself carries
// none: the storage key and IV of the stored files (a new random pair, or the fleet's pair handed
// in), the packaged default documents encrypted with that key, and the maker's public key that
// content bundles are checked with. Run again, it keeps the key it finds (the stored files
// depend on it) and encrypts the documents anew, so it is safe after every upgrade.

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

class DeviceProvisioning {
public:
    struct Options {
        std::filesystem::path keyFile;       // the key and IV, two lines of hex digits, kept 0600
        std::filesystem::path keySource;     // a key file to install instead of a new key; optional
        std::filesystem::path documentsDir;  // receives Config/<name>.bytes
        std::vector<std::filesystem::path> resourceRoots;  // where the plain Config/<name>.json are
        std::filesystem::path makerKey;      // the maker's public key (PEM) to install; optional
        std::filesystem::path makerKeyFile;  // where it is installed
        std::string owner;                   // the user the launcher runs as; empty: the caller
        // Folders that the launcher's package makes: each must be there already, so that a
        // machine without the package gets no system folders of a half installation.
        std::vector<std::filesystem::path> packageFolders;
    };

    // Returns the exit code; says what it did on out and what failed on err. Key material is
    // never printed.
    static int Run(const Options& options, std::ostream& out, std::ostream& err);
    // The system places that the package makes exist (checked before anything is asked or written).
    static bool PackageFoldersPresent(const Options& options, std::ostream& err);
};
