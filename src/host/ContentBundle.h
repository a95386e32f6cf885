#pragma once
// A content bundle: the installer file of one content on the Linux device. It is a gzip'd tar of
// the content's files with a "manifest.json" at its root, followed by a trailer holding an Ed25519
// signature by the maker over the SHA-512 of the archive:
//
//   [archive bytes][signature: 64 bytes][archive length: 8 bytes, little endian]["VLXBNDL1"]
//
// Installing downloaded code unchecked would run whatever reached the temporary folder, so an
// install unpacks into a work folder of its own while it hashes the archive, checks the signature
// with the maker's public key at the end, and only then renames the folder into place; unpacking
// refuses links and entries that would land outside the content's folder.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace host {

// What a bundle says about its content; GetAPPInfo reports name, ver and package.
struct BundleManifest {
    std::string name;     // display name, the launcher's key of the content ("SNIPER RANGE")
    std::string package;  // application id, also the content's folder name ("com.kestrion.game001")
    std::string ver;      // version text ("1.0.2")
    std::string program;  // the program RunApp starts, relative to the content's folder
    // The bytes the files take once unpacked. Installs check it against the free space before
    // unpacking and refuse an archive whose entries add up to more; a bundle must declare it,
    // a manifest of an installed content read back may predate it.
    std::optional<std::uint64_t> unpackedSize;

    std::string ToJson() const;
    static std::optional<BundleManifest> FromJson(const std::string& text, std::string& error);
    // The checks every manifest passes: a plain application id, a program inside the folder.
    bool Check(std::string& error) const;
};

// One file of a bundle being made: its path inside the content's folder and either its bytes or
// a file to stream them from.
struct BundleFile {
    std::string path;
    std::string data;
    std::filesystem::path source;
    bool executable = false;
};

class ContentBundle {
public:
    static constexpr const char* kManifestName = "manifest.json";

    // Writes a signed bundle: the manifest plus the files, signed with the PEM private key. The
    // manifest declares the files' unpacked size unless it already declares one. It writes what it
    // is given (a test makes hostile bundles with it); the maker checks first with CheckInstallable.
    static bool CheckInstallable(const BundleManifest& manifest, const std::vector<BundleFile>& files,
                                 std::string& error);
    static bool Create(const BundleManifest& manifest, const std::vector<BundleFile>& files,
                       const std::string& privateKeyPem, const std::filesystem::path& output, std::string& error);
    // Every regular file below folder, in name order, as bundle files (executables keep their bit).
    // A link, a special file or a name an install would refuse gives nullopt and the reason: a
    // link would sign whatever it points at.
    static std::optional<std::vector<BundleFile>> FilesOf(const std::filesystem::path& folder, std::string& error);

    // Checks the bundle as an install does (signature against the PEM public key, manifest, every
    // entry's name, type and the declared unpacked size), writing nothing.
    static std::optional<BundleManifest> Verify(const std::filesystem::path& bundle, const std::string& publicKeyPem,
                                                std::string& error);
    // Unpacks into destination, which must not exist yet, with the checks of Verify: the archive
    // is read once, hashed as it is unpacked, and the signature over that hash decides at the
    // end, so what was unpacked is exactly what was signed. On any failure destination is removed
    // again and nothing stays behind; the manifest is returned only when everything held.
    static std::optional<BundleManifest> Unpack(const std::filesystem::path& bundle, const std::string& publicKeyPem,
                                                const std::filesystem::path& destination, std::string& error);

    // A new Ed25519 key pair as PEM texts (the maker's signing key and its public half).
    static bool GenerateKeyPair(std::string& privateKeyPem, std::string& publicKeyPem, std::string& error);
};

}  // namespace host
