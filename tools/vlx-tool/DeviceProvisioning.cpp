/*
 * Sets up a device's storage key, its encrypted default documents and, when asked, the maker's
 * public key. Run checks the package folders and resolves the owner before the first write, then
 * handles the key, the documents and the maker's key in that order; it stops at the first failure
 * and leaves what is already written. The order matters because ProvisionKey also loads the key
 * into LibAES256, and ProvisionDocuments encrypts through MaintenanceCommands::EncryptFile, which
 * takes no key argument. Both key files go through WriteAtomically, so each is replaced as a
 * whole.
 */
#include "DeviceProvisioning.h"

#include "MaintenanceCommands.h"
#include "engine/RegularFile.h"
#include "storage/LibAES256.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>

namespace {

using Path = std::filesystem::path;

// The ids WriteAtomically gives a file. They can come from different users: the maker's key gets
// the caller's uid with the launcher's gid.
struct Owner {
    uid_t uid;
    gid_t gid;
};

// Reads errno, so call it before another library call can change the value.
std::string ErrnoText()
{
    return std::strerror(errno);
}

// Writes bytes to path through a temporary in the same folder, with its mode and owner set before
// the rename, so the secret is never readable by others, not even for a moment, and a power cut
// leaves the old file or the new one.
bool WriteAtomically(const Path& path, const std::string& bytes, mode_t mode, const Owner& owner, std::ostream& err)
{
    // An error here needs no message of its own: without the folder the open below fails and gives
    // the reason.
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    // The temporary sits beside its target because rename cannot cross filesystems.
    const Path temporary = path.string() + ".new";
    ::unlink(temporary.c_str());
    // The unlink above clears a leftover of an interrupted run; O_EXCL then fails if anything,
    // even a link, has appeared at this name since.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        err << "vlx-tool: cannot write " << temporary.string() << ": " << ErrnoText() << "\n";
        return false;
    }
    // The umask narrows open's mode (0640 becomes 0600 under umask 077), so fchmod sets the exact
    // bits. Both calls must precede the first byte written.
    bool ok = ::fchmod(fd, mode) == 0 && ::fchown(fd, owner.uid, owner.gid) == 0;
    // write may take less than it is given: if 60 of a key text's 98 bytes go out, the next round
    // sends the other 38.
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        ok = n > 0;
        done += ok ? static_cast<std::size_t>(n) : 0;
    }
    // Flushed before the rename; otherwise a power cut could leave the new name on a file whose
    // data never reached the disk.
    ok = ok && ::fsync(fd) == 0;
    // Kept now because close may change errno. If ok is still true below, it was the rename that
    // failed and errno is read afresh.
    const std::string reason = ok ? "" : ErrnoText();
    ::close(fd);
    if (!ok || ::rename(temporary.c_str(), path.c_str()) != 0) {
        err << "vlx-tool: cannot write " << path.string() << ": " << (ok ? ErrnoText() : reason) << "\n";
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

// An empty name means the caller's real ids. A named user gives its uid and primary gid, copied
// out because getpwnam's record may be overwritten by a later lookup.
std::optional<Owner> ResolveOwner(const std::string& name, std::ostream& err)
{
    if (name.empty()) {
        return Owner{::getuid(), ::getgid()};
    }
    const passwd* user = ::getpwnam(name.c_str());
    if (!user) {
        err << "vlx-tool: there is no user " << name << " (install the package first, it creates the user)\n";
        return std::nullopt;
    }
    return Owner{user->pw_uid, user->pw_gid};
}

// High half first, two digits a byte: 0xa7 becomes "a7".
std::string Hex(const unsigned char* bytes, std::size_t count)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0xf];
    }
    return text;
}

// A key file's text when it holds a valid key and IV; the cipher takes them as well.
std::optional<std::string> ReadKeyFile(const Path& file, std::ostream& err)
{
    const engine::RegularFile::Result read = engine::RegularFile::Read(file, 4096);
    if (!read.Ok()) {
        err << "vlx-tool: cannot read the key file: " << read.reason << "\n";
        return std::nullopt;
    }
    std::istringstream in(read.bytes);
    std::string key;
    std::string iv;
    in >> key >> iv;
    if (!LibAES256::SetKey(key, iv)) {
        err << "vlx-tool: " << file.string() << " does not hold a key of 64 and an IV of 32 hexadecimal digits\n";
        return std::nullopt;
    }
    // Rebuilt from the first two words, so whatever whitespace or further text the source had, the
    // result is two lines.
    return key + "\n" + iv + "\n";
}

// 48 random bytes are split into 32 for the key (64 digits) and 16 for the IV (32 digits). Returns
// an empty text when the generator fails, which the caller must check.
std::string NewKeyText()
{
    std::array<unsigned char, 48> random {};
    if (RAND_bytes(random.data(), static_cast<int>(random.size())) != 1) {
        return {};
    }
    return Hex(random.data(), 32) + "\n" + Hex(random.data() + 32, 16) + "\n";
}

// A given key source wins over a key already in place; without one the existing key is kept, and a
// new one is made when there is none. Each branch has passed the pair to SetKey before anything is
// written.
bool ProvisionKey(const DeviceProvisioning::Options& options, const Owner& owner, std::ostream& out, std::ostream& err)
{
    std::error_code error;
    std::string text;
    const char* what = "installed";
    if (!options.keySource.empty()) {
        const auto source = ReadKeyFile(options.keySource, err);
        if (!source) {
            return false;
        }
        text = *source;
    } else if (std::filesystem::exists(options.keyFile, error)) {
        // The stored files were written with this key: a damaged key file is reported, never
        // replaced by a new key that would make every stored file unreadable.
        const auto kept = ReadKeyFile(options.keyFile, err);
        if (!kept) {
            return false;
        }
        text = *kept;
        what = "kept";
    } else {
        text = NewKeyText();
        std::istringstream in(text);
        std::string key;
        std::string iv;
        in >> key >> iv;
        if (text.empty() || !LibAES256::SetKey(key, iv)) {
            err << "vlx-tool: no random key could be made\n";
            return false;
        }
        what = "created";
    }
    // A kept key is written again too, which puts its mode and owner right on a repeated run.
    if (!WriteAtomically(options.keyFile, text, 0600, owner, err)) {
        return false;
    }
    out << "storage key " << what << ": " << options.keyFile.string() << "\n";
    return true;
}

bool ProvisionDocuments(const DeviceProvisioning::Options& options, std::ostream& out, std::ostream& err)
{
    // The first folder that has a document wins, as the launcher's resource search does.
    std::map<std::string, Path> sources;
    for (const Path& root : options.resourceRoots) {
        std::error_code error;
        // With the error argument, a root without a Config folder gives an empty range and is
        // skipped instead of throwing.
        for (const auto& entry : std::filesystem::directory_iterator(root / "Config", error)) {
            if (entry.path().extension() == ".json") {
                // emplace does not replace an existing name, so the order of resourceRoots decides
                // which document is used.
                sources.emplace(entry.path().stem().string(), entry.path());
            }
        }
    }
    if (sources.empty()) {
        err << "vlx-tool: no default documents (Config/*.json) found in the resource folders\n";
        return false;
    }
    for (const auto& [name, source] : sources) {
        if (MaintenanceCommands::EncryptFile(options.documentsDir / "Config" / (name + ".bytes"), source, true, err) != 0) {
            return false;
        }
    }
    out << "default documents encrypted with the storage key: " << sources.size() << " in "
        << (options.documentsDir / "Config").string() << "\n";
    return true;
}

bool ProvisionMakerKey(const DeviceProvisioning::Options& options, const Owner& owner, std::ostream& out,
                       std::ostream& err)
{
    const engine::RegularFile::Result read = engine::RegularFile::Read(options.makerKey, 64 * 1024);
    if (!read.Ok()) {
        err << "vlx-tool: cannot read the maker's key: " << read.reason << "\n";
        return false;
    }
    // The BIO reads from read.bytes without copying it, so that buffer must outlive it. The 64 KiB
    // read limit keeps the size within int.
    const std::unique_ptr<BIO, decltype(&BIO_free)> bio(
        BIO_new_mem_buf(read.bytes.data(), static_cast<int>(read.bytes.size())), &BIO_free);
    // Parsed as a check only: the file installed below holds the original bytes, not a re-encoded
    // key.
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr, &EVP_PKEY_free);
    if (!key) {
        err << "vlx-tool: " << options.makerKey.string() << " is not a public key in PEM form\n";
        return false;
    }
    // Readable by the launcher's group, writable by root only: the launcher must not be able to
    // change the key that its own updates are checked with.
    if (!WriteAtomically(options.makerKeyFile, read.bytes, 0640, Owner{::getuid(), owner.gid}, err)) {
        return false;
    }
    out << "maker's key installed: " << options.makerKeyFile.string() << "\n";
    return true;
}

}  // namespace

bool DeviceProvisioning::PackageFoldersPresent(const Options& options, std::ostream& err)
{
    std::string missing;
    // Goes through the whole list before reporting, so one message names each missing folder. A
    // path that cannot be examined counts as missing, and an empty list passes.
    for (const Path& folder : options.packageFolders) {
        std::error_code ec;
        if (!std::filesystem::is_directory(folder, ec)) {
            missing += (missing.empty() ? "" : ", ") + folder.string();
        }
    }
    if (!missing.empty()) {
        err << "vlx-tool: the launcher's package is not installed here: " << missing
            << " missing (the package makes them); nothing was written. Install the package first, or name other "
               "places with --key-file, --documents and --maker-key-file\n";
        return false;
    }
    return true;
}

int DeviceProvisioning::Run(const Options& options, std::ostream& out, std::ostream& err)
{
    if (!PackageFoldersPresent(options, err)) {
        return 1;
    }
    const std::optional<Owner> owner = ResolveOwner(options.owner, err);
    // The short circuit is needed: owner is dereferenced only once it is known to hold a value,
    // and no document is encrypted unless the key step succeeded.
    if (!owner || !ProvisionKey(options, *owner, out, err) || !ProvisionDocuments(options, out, err)) {
        return 1;
    }
    if (!options.makerKey.empty() && !ProvisionMakerKey(options, *owner, out, err)) {
        return 1;
    }
    return 0;
}
