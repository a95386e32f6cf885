/*
 * Makes, verifies and unpacks signed content bundles. A bundle is a gzip-compressed tar followed
 * by a fixed-size trailer: an Ed25519 signature, the archive's length and a magic. Create writes
 * the archive to a temporary file, hashes it, appends the trailer and renames the result into
 * place. Verify and Unpack share TakeBundle, which reads the trailer, fetches the manifest in a
 * first pass, and hashes and walks the entries in a second. Both passes use one descriptor, but
 * each RangeReader keeps its own offset.
 */
#include "host/ContentBundle.h"

#include "engine/RegularFile.h"
#include "host/BundleEntryRules.h"

#include <archive.h>
#include <archive_entry.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace host {
namespace {

constexpr char kMagic[8] = {'V', 'L', 'X', 'B', 'N', 'D', 'L', '1'};
constexpr std::size_t kSignatureSize = 64;
// 64 + 8 + 8 = 80 bytes: the signature starts at 0, the length at 64 and the magic at 72. Create
// and OpenAndReadTrailer must agree on this layout.
constexpr std::size_t kTrailerSize = kSignatureSize + 8 + sizeof kMagic;
constexpr std::size_t kDigestSize = 64;
// The signature covers this context followed by the archive's SHA-512, so a signature over some
// other 64 bytes can never pass for a bundle signature.
constexpr char kSignedContext[] = "vlx-content-bundle-v1\n";
constexpr std::size_t kMaxManifestBytes = 64 * 1024;
// A file put into a bundle is read whole; contents are programs and their data, far below this.
constexpr std::size_t kMaxSourceFileBytes = 512 * 1024 * 1024;
constexpr time_t kEntryTime = 946684800;  // fixed, so the same files give the same bundle

using Digest = std::array<unsigned char, kDigestSize>;

struct KeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdDeleter {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
struct ArchiveReadDeleter {
    void operator()(archive* a) const { archive_read_free(a); }
};
// Freeing also closes an archive that is still open, so an early return from Create lets go of the
// file.
struct ArchiveWriteDeleter {
    void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryDeleter {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using MdPtr = std::unique_ptr<EVP_MD_CTX, MdDeleter>;

// An open file descriptor that closes itself.
class Fd {
public:
    // A negative number means no descriptor, so the result of a failed open can be wrapped first
    // and tested through Get afterwards.
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    // A copy would close the same descriptor twice. With copying deleted there is no move either,
    // which is why OpenBundle holds its Fd through a unique_ptr.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// Parses a PEM key and accepts only Ed25519. Returns null with the reason in error.
KeyPtr ReadKey(const std::string& pem, bool isPrivate, std::string& error)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
    EVP_PKEY* key = nullptr;
    if (bio) {
        key = isPrivate ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr)
                        : PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr);
    }
    if (!key) {
        error = isPrivate ? "the signing key is not a PEM private key" : "the maker's key is not a PEM public key";
        return nullptr;
    }
    // Owned before the type is checked, so that a key of the wrong kind is freed on the way out.
    KeyPtr owned(key);
    // The trailer has room for exactly the 64 bytes of an Ed25519 signature, and signing and
    // verifying pass no digest name, as this key type requires.
    if (EVP_PKEY_get_base_id(key) != EVP_PKEY_ED25519) {
        error = "the maker's key is not an Ed25519 key";
        return nullptr;
    }
    return owned;
}

// Builds the exact bytes that are signed. Create and SignatureHolds both call it, so the two sides
// cannot drift apart; any change here makes existing bundles fail.
std::vector<unsigned char> SignedMessage(const Digest& digest)
{
    // The string's closing zero is left out: 22 bytes of context and 64 of digest make a message
    // of 86 bytes.
    constexpr std::size_t contextSize = sizeof kSignedContext - 1;
    std::vector<unsigned char> message(contextSize + digest.size());
    std::memcpy(message.data(), kSignedContext, contextSize);
    std::memcpy(message.data() + contextSize, digest.data(), digest.size());
    return message;
}

// Reads the archive part of a bundle through libarchive, hashing every byte it hands over.
struct RangeReader {
    // Borrowed from the OpenBundle, which has to outlive the reader.
    int fd = -1;
    std::uint64_t offset = 0;
    // The first byte after the archive. The trailer lies beyond it, so it is neither hashed nor
    // shown to libarchive.
    std::uint64_t end = 0;
    // Null in a pass that needs no digest, as in ReadManifest.
    EVP_MD_CTX* hash = nullptr;
    std::array<char, 64 * 1024> buffer{};
    // Why the last read failed; 0 while none has. libarchive sees only a failure, so callers take
    // the cause from here.
    int readErrno = 0;

    // The callback libarchive calls for more input; context is the RangeReader that OpenArchive
    // registered.
    static la_ssize_t Read(archive*, void* context, const void** out)
    {
        auto& reader = *static_cast<RangeReader*>(context);
        return reader.Next(out);
    }

    // Returns the number of bytes put at *out, 0 at the end of the range and -1 on failure. The
    // bytes stay valid only until the next call, since there is one buffer. An archive of 204800
    // bytes comes as three pieces of 65536 and one of 8192.
    la_ssize_t Next(const void** out)
    {
        const std::uint64_t want = std::min<std::uint64_t>(buffer.size(), end - offset);
        if (want == 0) {
            return 0;
        }
        ssize_t got = -1;
        do {
            got = ::pread(fd, buffer.data(), want, static_cast<off_t>(offset));
        } while (got < 0 && errno == EINTR);
        // Zero bytes before the end of the range means the file became shorter after its size was
        // taken; that counts as a read error, not as a normal end.
        if (got <= 0) {
            readErrno = got < 0 ? errno : EIO;
            return -1;
        }
        // The offset only moves forward, so each byte enters the hash once and in file order.
        if (hash) {
            EVP_DigestUpdate(hash, buffer.data(), static_cast<std::size_t>(got));
        }
        offset += static_cast<std::uint64_t>(got);
        *out = buffer.data();
        return got;
    }

    // Hashes what libarchive did not need to read (the tar's end padding).
    bool Drain()
    {
        const void* ignored = nullptr;
        // Every successful Next moves the offset, so the loop ends. On a fresh reader it covers
        // the whole range, which is how HashRange uses it.
        while (offset < end) {
            if (Next(&ignored) < 0) {
                return false;
            }
        }
        return true;
    }
};

// An open bundle: its descriptor and the archive range with the trailer's signature.
struct OpenBundle {
    std::unique_ptr<Fd> fd;
    std::uint64_t archiveLength = 0;
    std::array<unsigned char, kSignatureSize> signature{};
};

// Opens the bundle, checks the trailer's shape and fills out. Nothing is proved about the
// signature yet; SignatureHolds does that once the archive is hashed.
bool OpenAndReadTrailer(const std::filesystem::path& bundle, OpenBundle& out, std::string& error)
{
    // Non-blocking, so that a FIFO in the bundle's place is refused below instead of waited on.
    out.fd = std::make_unique<Fd>(::open(bundle.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (out.fd->Get() < 0) {
        error = "cannot open " + bundle.string() + ": " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    // The descriptor is asked, not the path, so the answer is about the very file that is read
    // from here on.
    if (::fstat(out.fd->Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        error = bundle.string() + " is not a file";
        return false;
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    std::array<unsigned char, kTrailerSize> trailer{};
    // The size is tested first because the subtraction in the read is unsigned and would wrap for
    // a file shorter than the trailer.
    if (size < kTrailerSize ||
        ::pread(out.fd->Get(), trailer.data(), kTrailerSize, static_cast<off_t>(size - kTrailerSize)) !=
            static_cast<ssize_t>(kTrailerSize) ||
        std::memcmp(trailer.data() + kSignatureSize + 8, kMagic, sizeof kMagic) != 0) {
        error = "the bundle carries no signature";
        return false;
    }
    std::copy_n(trailer.begin(), kSignatureSize, out.signature.begin());
    std::uint64_t length = 0;
    // The length is stored lowest byte first, so it is rebuilt from the highest down: the bytes
    // 0x10, 0x27 and six zeros give 0x27 = 39, then 39 * 256 + 16 = 10000.
    for (int i = 7; i >= 0; --i) {
        length = (length << 8) | trailer[kSignatureSize + static_cast<std::size_t>(i)];
    }
    // The match is exact: a file of 1080 bytes must state 1000. Extra bytes between archive and
    // trailer are refused here.
    if (length != size - kTrailerSize) {
        error = "the bundle's signature does not match its size";
        return false;
    }
    out.archiveLength = length;
    return true;
}

// Hashes the archive range without parsing it. Create uses this on its finished archive, while
// TakeBundle hashes during its walk.
bool HashRange(const OpenBundle& bundle, Digest& digest, std::string& error)
{
    MdPtr hash(EVP_MD_CTX_new());
    RangeReader reader;
    reader.fd = bundle.fd->Get();
    reader.end = bundle.archiveLength;
    reader.hash = hash.get();
    // The order matters: the reader already holds the context's pointer, and Drain may feed it
    // only after the digest has been set up.
    if (!hash || EVP_DigestInit_ex(hash.get(), EVP_sha512(), nullptr) != 1 || !reader.Drain()) {
        // If the digest could not be set up, no read took place and readErrno is still 0, so EIO
        // stands in.
        error = std::string("cannot read the bundle: ") + std::strerror(reader.readErrno ? reader.readErrno : EIO);
        return false;
    }
    unsigned int size = 0;
    EVP_DigestFinal_ex(hash.get(), digest.data(), &size);
    return true;
}

// Ed25519 is verified in one call over the whole message, with no digest named. A failed set-up is
// reported just like a wrong signature, so no error can pass as success.
bool SignatureHolds(const OpenBundle& bundle, EVP_PKEY* key, const Digest& digest, std::string& error)
{
    const std::vector<unsigned char> message = SignedMessage(digest);
    MdPtr ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key) != 1 ||
        EVP_DigestVerify(ctx.get(), bundle.signature.data(), bundle.signature.size(), message.data(),
                         message.size()) != 1) {
        error = "the bundle's signature is not the maker's";
        return false;
    }
    return true;
}

// Only tar, plain or gzip-compressed, is enabled. The archive keeps the address of reader, which
// must therefore outlive it.
std::unique_ptr<archive, ArchiveReadDeleter> OpenArchive(RangeReader& reader, std::string& error)
{
    std::unique_ptr<archive, ArchiveReadDeleter> a(archive_read_new());
    archive_read_support_filter_gzip(a.get());
    archive_read_support_format_tar(a.get());
    // No skip or seek callback is given, so libarchive has to pull even the data it passes over
    // through Read. TakeBundle's hash depends on that.
    if (archive_read_open(a.get(), &reader, nullptr, &RangeReader::Read, nullptr) != ARCHIVE_OK) {
        error = std::string("the bundle is not a content archive: ") + archive_error_string(a.get());
        return nullptr;
    }
    return a;
}

// Letters, digits, '.', '_' and '-' only, at most 200 bytes and no leading dot. With no slash
// possible, the id stays a single folder name: "com.example.app-2" passes, ".app" and "a/b" do
// not.
bool ValidId(const std::string& text)
{
    if (text.empty() || text.size() > 200 || text == "." || text == ".." || text.front() == '.') {
        return false;
    }
    return std::all_of(text.begin(), text.end(), [](char ch) {
        return std::isalnum(static_cast<unsigned char>(ch)) || ch == '.' || ch == '_' || ch == '-';
    });
}

// Finds the manifest in an unhashed pass of its own, because the walk needs the declared size
// before it starts. The raw bytes go to text, so that TakeBundle can compare them with those of
// the hashed pass.
std::optional<BundleManifest> ReadManifest(const OpenBundle& bundle, std::string& text, std::string& error)
{
    RangeReader reader;
    reader.fd = bundle.fd->Get();
    reader.end = bundle.archiveLength;
    auto a = OpenArchive(reader, error);
    if (!a) {
        return std::nullopt;
    }
    archive_entry* entry = nullptr;
    std::size_t entries = 0;
    while (archive_read_next_header(a.get(), &entry) == ARCHIVE_OK) {
        // The cap holds here too, since this pass runs before WalkEntries applies the entry rules.
        if (++entries > BundleEntryRules::kMaxEntries) {
            error = "the bundle has more than " + std::to_string(BundleEntryRules::kMaxEntries) + " entries";
            return std::nullopt;
        }
        // Cleaned as in WalkEntries, so a manifest name spelled with a leading "./" is recognised
        // in both passes.
        const auto path = BundleEntryRules::InsideFolder(archive_entry_pathname(entry));
        if (!path || *path != ContentBundle::kManifestName) {
            continue;
        }
        // Checked before the buffer is allocated, as the size comes from the entry's header.
        if (archive_entry_size(entry) > static_cast<la_int64_t>(kMaxManifestBytes)) {
            error = "the bundle's manifest is too large";
            return std::nullopt;
        }
        text.assign(static_cast<std::size_t>(archive_entry_size(entry)), '\0');
        if (archive_read_data(a.get(), text.data(), text.size()) != static_cast<la_ssize_t>(text.size())) {
            error = "cannot read the bundle's manifest";
            return std::nullopt;
        }
        // The first manifest decides; a second one is refused later by WalkEntries as a name given
        // twice.
        return BundleManifest::FromJson(text, error);
    }
    error = "the bundle has no manifest";
    return std::nullopt;
}

// FromJson accepts a manifest without a size, but TakeBundle cannot do without it: it is the byte
// budget of the walk and the figure compared with the free space.
bool DeclaresSize(const BundleManifest& manifest, std::string& error)
{
    if (!manifest.unpackedSize) {
        error = "the bundle's manifest declares no unpacked size";
        return false;
    }
    return true;
}

bool WriteAll(int fd, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    // write may take only part of the data, so the rest is offered again. A return of 0 counts as
    // failure, as it would otherwise repeat without end.
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Walks the entries of the archive as an install takes them: refuses anything but plain files and
// folders, names the entry rules refuse, and more bytes than the manifest declares. Writes them
// below destination when one is given; only checks them otherwise, with exactly the same rules.
// The manifest's bytes as the walk met them go to manifestText.
bool WalkEntries(archive* a, const std::filesystem::path* destination, std::uint64_t declared,
                 std::string& manifestText, std::string& error)
{
    archive_entry* entry = nullptr;
    int status = ARCHIVE_OK;
    std::uint64_t total = 0;
    // Returns false so that a caller can set the message and leave in one statement.
    const auto tooLarge = [&] {
        error = "the bundle unpacks to more than the " + std::to_string(declared) + " bytes its manifest declares";
        return false;
    };
    BundleEntryRules rules;
    while ((status = archive_read_next_header(a, &entry)) == ARCHIVE_OK) {
        const char* name = archive_entry_pathname(entry);
        const mode_t type = archive_entry_filetype(entry);
        const auto relative = rules.Admit(name, type == AE_IFDIR, error);
        if (!relative) {
            return false;
        }
        // A hard link can carry the type of a plain file, so it is asked for separately. The name
        // is not null here, because Admit refuses null.
        if (archive_entry_hardlink(entry) || (type != AE_IFREG && type != AE_IFDIR)) {
            error = std::string("the bundle's entry \"") + name + "\" is not a plain file or folder";
            return false;
        }
        // The manifest is not one of the content's files and has a cap of its own.
        const bool isManifest = *relative == ContentBundle::kManifestName;
        // With 1000 bytes declared and 400 already taken, 600 are left for this file. The min
        // keeps the unsigned subtraction from wrapping.
        const std::uint64_t budget = isManifest ? kMaxManifestBytes : declared - std::min(total, declared);
        // The header's size is checked before any byte is written, the data as it comes.
        if (type == AE_IFREG && archive_entry_size(entry) > 0 &&
            static_cast<std::uint64_t>(archive_entry_size(entry)) > budget) {
            return tooLarge();
        }
        std::unique_ptr<Fd> out;
        const std::filesystem::path target = destination ? *destination / *relative : std::filesystem::path();
        if (destination) {
            std::error_code ec;
            // Parent folders are made for every file, since an archive need not list them: Create
            // writes no folder entries at all.
            std::filesystem::create_directories(type == AE_IFDIR ? target : target.parent_path(), ec);
            if (ec) {
                error = "cannot create " + target.parent_path().string() + ": " + ec.message();
                return false;
            }
        }
        if (type == AE_IFDIR) {
            continue;
        }
        if (destination) {
            // Of the stored permissions only "executable by someone" survives: 0700 becomes 0755
            // and 0640 becomes 0644, while set-user-id and similar bits are dropped.
            const mode_t mode = (archive_entry_perm(entry) & 0111) != 0 ? 0755 : 0644;
            // O_EXCL makes an existing file an error instead of overwriting it, for instance when
            // the file system treats two admitted names as one. O_NOFOLLOW refuses a link in the
            // target's place.
            out = std::make_unique<Fd>(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
            if (out->Get() < 0) {
                error = "cannot create " + target.string() + ": " + std::strerror(errno);
                return false;
            }
        }
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        // The furthest byte reached, not the sum of the blocks: a single block of 10 bytes at
        // offset 500 counts as 510.
        std::uint64_t fileEnd = 0;
        int data = ARCHIVE_OK;
        while ((data = archive_read_data_block(a, &block, &size, &offset)) == ARCHIVE_OK) {
            // A sparse entry's holes count as well: they are part of the file's size.
            fileEnd = std::max(fileEnd, static_cast<std::uint64_t>(offset) + size);
            if (fileEnd > budget) {
                return tooLarge();
            }
            if (isManifest) {
                // The budget check above has already held fileEnd to the manifest's cap, so this
                // cannot grow past 64 KiB. Gaps between blocks are filled with zeros.
                manifestText.resize(std::max<std::size_t>(manifestText.size(), static_cast<std::size_t>(fileEnd)));
                std::memcpy(manifestText.data() + static_cast<std::size_t>(offset), block, size);
            }
            if (out && (::lseek(out->Get(), static_cast<off_t>(offset), SEEK_SET) < 0 || !WriteAll(out->Get(), block, size))) {
                error = "cannot write " + target.string() + ": " + std::strerror(errno);
                return false;
            }
        }
        // Anything but a clean end of the entry is refused, libarchive's warnings included.
        if (data != ARCHIVE_EOF) {
            error = std::string("the bundle is damaged: ") + archive_error_string(a);
            return false;
        }
        // The manifest stays out of the total, just as Create leaves it out of the size it
        // declares.
        total += isManifest ? 0 : fileEnd;
    }
    // The header loop also stops on errors and warnings; only a proper end of the archive is a
    // success.
    if (status != ARCHIVE_EOF) {
        error = std::string("the bundle is damaged: ") + archive_error_string(a);
        return false;
    }
    return true;
}

// Free bytes for an unprivileged writer on the file system holding folder.
std::optional<std::uint64_t> FreeBytes(const std::filesystem::path& folder)
{
    // f_bavail counts units of f_frsize: 1000 units of 4096 bytes are 4096000 bytes. When the file
    // system gives no answer the result is empty, and TakeBundle goes on without the space check.
    struct statvfs info {};
    if (::statvfs(folder.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

// Takes a bundle in one pass over its archive: every byte is hashed as it is read, the entries are
// checked (and written below destination when one is given) on the way, and the signature over
// the hash is checked at the end. Nothing written is used before then: an install unpacks into a
// work folder of its own and renames it into place only after this returned the manifest. When
// something else is wrong, the signature still has the last word, so that a bundle that is not the
// maker's is refused as such whatever its bytes make of it.
std::optional<BundleManifest> TakeBundle(const std::filesystem::path& bundle, const std::string& publicKeyPem,
                                         const std::filesystem::path* destination, std::string& error)
{
    OpenBundle opened;
    if (!OpenAndReadTrailer(bundle, opened, error)) {
        return std::nullopt;
    }
    const KeyPtr key = ReadKey(publicKeyPem, false, error);
    if (!key) {
        return std::nullopt;
    }
    MdPtr hash(EVP_MD_CTX_new());
    if (!hash || EVP_DigestInit_ex(hash.get(), EVP_sha512(), nullptr) != 1) {
        error = "cannot hash the bundle";
        return std::nullopt;
    }
    // Set only once this call has created the destination, so fail never removes a folder that was
    // there before.
    bool made = false;
    const auto fail = [&](std::string reason) -> std::optional<BundleManifest> {
        std::error_code ec;
        if (made) {
            std::filesystem::remove_all(*destination, ec);
        }
        error = std::move(reason);
        return std::nullopt;
    };

    // Holds the first thing found wrong while the hashing goes on. From here an empty manifest
    // means "refused, see refusal", and error is written only when the function leaves.
    std::string refusal;
    std::string manifestText;
    std::optional<BundleManifest> manifest = ReadManifest(opened, manifestText, refusal);
    if (manifest && !DeclaresSize(*manifest, refusal)) {
        manifest.reset();
    }
    if (manifest && destination) {
        std::error_code ec;
        // The destination must be new. This refusal does not wait for the signature, as it
        // concerns the target folder and not the bundle.
        if (std::filesystem::exists(*destination, ec) || !std::filesystem::create_directories(*destination, ec)) {
            return fail("cannot unpack into " + destination->string() + (ec ? ": " + ec.message() : ": it exists"));
        }
        made = true;
        // Tested before the walk writes anything. A shortage only drops the manifest, so the bytes
        // are still hashed and the signature is still judged.
        if (const auto free = FreeBytes(*destination); free && *manifest->unpackedSize > *free) {
            refusal = "the content needs " + std::to_string(*manifest->unpackedSize) + " bytes, only " +
                      std::to_string(*free) + " are free";
            manifest.reset();
        }
    }
    // A second reader starts again at offset 0 of the same descriptor. This one carries the hash,
    // so the signature is checked against the bytes this pass delivers.
    RangeReader reader;
    reader.fd = opened.fd->Get();
    reader.end = opened.archiveLength;
    reader.hash = hash.get();
    if (manifest) {
        std::string walkedManifest;
        // The archive borrows reader and is freed at the end of this block, before Drain continues
        // with the same reader.
        auto a = OpenArchive(reader, refusal);
        if (!a || !WalkEntries(a.get(), destination, *manifest->unpackedSize, walkedManifest, refusal)) {
            manifest.reset();
        } else if (walkedManifest != manifestText) {
            // The manifest was read in a pass of its own: the hashed one must be the same.
            refusal = "the bundle changed while it was read";
            manifest.reset();
        }
    }
    // The bytes the walk did not reach count for the signature too.
    if (!reader.Drain()) {
        return fail(std::string("cannot read the bundle: ") + std::strerror(reader.readErrno ? reader.readErrno : EIO));
    }
    // After Drain the reader stands at the end of the range, so the digest covers the whole
    // archive whether or not the walk ran or finished.
    Digest digest{};
    unsigned int size = 0;
    EVP_DigestFinal_ex(hash.get(), digest.data(), &size);
    if (std::string wrongSignature; !SignatureHolds(opened, key.get(), digest, wrongSignature)) {
        return fail(wrongSignature);
    }
    if (!manifest) {
        return fail(refusal);
    }
    return manifest;
}

}  // namespace

// ordered_json keeps the order of insertion, so equal manifests give equal bytes; reproducible
// bundles rely on it. A missing size is left out, not written as null, which FromJson would
// refuse.
std::string BundleManifest::ToJson() const
{
    nlohmann::ordered_json json;
    json["name"] = name;
    json["package"] = package;
    json["ver"] = ver;
    json["program"] = program;
    if (unpackedSize) {
        json["unpacked_size"] = *unpackedSize;
    }
    return json.dump(2) + "\n";
}

std::optional<BundleManifest> BundleManifest::FromJson(const std::string& text, std::string& error)
{
    // With exceptions turned off, broken text gives a discarded value. That is not an object
    // either, so the next test covers both cases.
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object()) {
        error = "the bundle's manifest is not a JSON object";
        return std::nullopt;
    }
    BundleManifest manifest;
    // Each key is paired with the field it fills. All four must be present as strings, though they
    // may be empty here; Check then refuses an empty package.
    for (auto [key, field] : {std::pair{"name", &manifest.name}, std::pair{"package", &manifest.package},
                              std::pair{"ver", &manifest.ver}, std::pair{"program", &manifest.program}}) {
        const auto it = json.find(key);
        if (it == json.end() || !it->is_string()) {
            error = std::string("the bundle's manifest has no text \"") + key + "\"";
            return std::nullopt;
        }
        *field = it->get<std::string>();
    }
    if (const auto it = json.find("unpacked_size"); it != json.end()) {
        // Only whole numbers from 0 up to the 64-bit limit pass: 5 is taken, while -5, 5.0 and "5"
        // are refused.
        if (!it->is_number_unsigned()) {
            error = "the bundle's manifest has no whole number \"unpacked_size\"";
            return std::nullopt;
        }
        manifest.unpackedSize = it->get<std::uint64_t>();
    }
    if (!manifest.Check(error)) {
        return std::nullopt;
    }
    return manifest;
}

bool BundleManifest::Check(std::string& error) const
{
    // The application id becomes a folder name and the program a path inside the folder.
    if (!ValidId(package)) {
        error = "the bundle's application id \"" + package + "\" is not a plain name";
        return false;
    }
    // An empty program is allowed and has to be let through first, because InsideFolder refuses an
    // empty name.
    if (!program.empty() && !BundleEntryRules::InsideFolder(program.c_str())) {
        error = "the bundle's program \"" + program + "\" lies outside the content's folder";
        return false;
    }
    return true;
}

bool ContentBundle::Create(const BundleManifest& manifest, const std::vector<BundleFile>& files,
                           const std::string& privateKeyPem, const std::filesystem::path& output, std::string& error)
{
    // Read before any file is made, so a wrong key leaves nothing behind.
    KeyPtr key = ReadKey(privateKeyPem, true, error);
    if (!key) {
        return false;
    }
    // Lies beside the output, so the final rename stays within one file system. Until that rename
    // an older bundle at output remains untouched.
    const std::filesystem::path temporary = output.string() + ".part";
    {
        std::unique_ptr<archive, ArchiveWriteDeleter> a(archive_write_new());
        archive_write_add_filter_gzip(a.get());
        // Without this the gzip header would carry the current time, and the same files would give
        // different bytes on each run.
        archive_write_set_filter_option(a.get(), "gzip", "timestamp", nullptr);
        archive_write_set_format_pax_restricted(a.get());
        if (archive_write_open_filename(a.get(), temporary.c_str()) != ARCHIVE_OK) {
            error = std::string("cannot write ") + temporary.string() + ": " + archive_error_string(a.get());
            return false;
        }
        // The files' contents first, so that the manifest can declare their size.
        std::vector<std::string> contents;
        BundleManifest declared = manifest;
        std::uint64_t size = 0;
        for (const BundleFile& file : files) {
            // A file with a source is read from disk and its data field is ignored; otherwise data
            // is the content.
            std::string data = file.data;
            if (!file.source.empty()) {
                engine::RegularFile::Result read = engine::RegularFile::Read(file.source, kMaxSourceFileBytes);
                if (!read.Ok()) {
                    error = read.reason;
                    return false;
                }
                data = std::move(read.bytes);
            }
            size += data.size();
            contents.push_back(std::move(data));
        }
        // A size set by the caller wins. Otherwise files of 300 and 700 bytes declare 1000, the
        // same sum WalkEntries builds up and compares.
        declared.unpackedSize = manifest.unpackedSize.value_or(size);
        // Holds pointers into manifestText and contents, so neither may change from here until the
        // entries are written.
        std::vector<std::pair<std::string, const std::string*>> all;
        const std::string manifestText = declared.ToJson();
        all.emplace_back(kManifestName, &manifestText);
        for (std::size_t i = 0; i < files.size(); ++i) {
            all.emplace_back(files[i].path, &contents[i]);
        }
        for (std::size_t i = 0; i < all.size(); ++i) {
            const std::string& data = *all[i].second;
            // Entry 0 is the manifest, so entry i belongs to files[i - 1]. The manifest is never
            // executable.
            const bool executable = i > 0 && files[i - 1].executable;
            std::unique_ptr<archive_entry, EntryDeleter> entry(archive_entry_new());
            archive_entry_set_pathname(entry.get(), all[i].first.c_str());
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            archive_entry_set_perm(entry.get(), executable ? 0755 : 0644);
            archive_entry_set_size(entry.get(), static_cast<la_int64_t>(data.size()));
            archive_entry_set_mtime(entry.get(), kEntryTime, 0);
            if (archive_write_header(a.get(), entry.get()) != ARCHIVE_OK ||
                archive_write_data(a.get(), data.data(), data.size()) != static_cast<la_ssize_t>(data.size())) {
                error = std::string("cannot write the bundle: ") + archive_error_string(a.get());
                return false;
            }
        }
        // Writes out the archive's end and whatever is still buffered, so a full disk may show up
        // only here.
        if (archive_write_close(a.get()) != ARCHIVE_OK) {
            error = std::string("cannot write the bundle: ") + archive_error_string(a.get());
            return false;
        }
    }

    OpenBundle opened;
    opened.fd = std::make_unique<Fd>(::open(temporary.c_str(), O_RDWR | O_CLOEXEC));
    struct stat info {};
    if (opened.fd->Get() < 0 || ::fstat(opened.fd->Get(), &info) != 0) {
        error = "cannot reopen " + temporary.string();
        return false;
    }
    // The file holds nothing but the archive at this point, so its size is the length the trailer
    // has to state.
    opened.archiveLength = static_cast<std::uint64_t>(info.st_size);
    Digest digest{};
    if (!HashRange(opened, digest, error)) {
        return false;
    }
    const std::vector<unsigned char> message = SignedMessage(digest);
    std::array<unsigned char, kTrailerSize> trailer{};
    // Passed in as the room available and set by the call to the length written.
    std::size_t signatureSize = kSignatureSize;
    MdPtr ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), trailer.data(), &signatureSize, message.data(), message.size()) != 1) {
        error = "cannot sign the bundle";
        return false;
    }
    // Lowest byte first, the reverse of the loop in OpenAndReadTrailer: 10000 = 0x2710 is stored
    // as 0x10, 0x27 and six zeros.
    for (int i = 0; i < 8; ++i) {
        trailer[kSignatureSize + static_cast<std::size_t>(i)] =
            static_cast<unsigned char>((opened.archiveLength >> (8 * i)) & 0xff);
    }
    std::memcpy(trailer.data() + kSignatureSize + 8, kMagic, sizeof kMagic);
    // Hashing went through pread, which leaves the file position at 0. Without the seek the
    // trailer would overwrite the start of the archive.
    if (::lseek(opened.fd->Get(), 0, SEEK_END) < 0 || !WriteAll(opened.fd->Get(), trailer.data(), trailer.size())) {
        error = "cannot write " + temporary.string();
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(temporary, output, ec);
    if (ec) {
        error = "cannot write " + output.string() + ": " + ec.message();
        return false;
    }
    return true;
}

// A dry run of the name and manifest rules that needs no key and reads no source file. Create does
// not make these checks itself, so a caller that wants an installable bundle has to call this as
// well.
bool ContentBundle::CheckInstallable(const BundleManifest& manifest, const std::vector<BundleFile>& files,
                                     std::string& error)
{
    if (!manifest.Check(error)) {
        return false;
    }
    // The manifest as Create writes it, with the largest size it could declare.
    BundleManifest declared = manifest;
    // UINT64_MAX has 20 digits, the longest text the number can take.
    declared.unpackedSize = manifest.unpackedSize.value_or(UINT64_MAX);
    if (declared.ToJson().size() > kMaxManifestBytes) {
        error = "the bundle's manifest is too large: an install would refuse it";
        return false;
    }
    BundleEntryRules rules;
    std::string reason;
    // Admitted first, as in the archive. It uses up one of the allowed entries, and a file with
    // the manifest's own name is then refused as a duplicate.
    if (!rules.Admit(kManifestName, false, reason)) {
        error = reason;
        return false;
    }
    for (const BundleFile& file : files) {
        if (!rules.Admit(file.path.c_str(), false, reason)) {
            error = "the file name \"" + file.path.substr(0, 80) + "\" cannot be in a bundle: an install would refuse it (" +
                    reason + ")";
            return false;
        }
    }
    return true;
}

// Lists the plain files below folder with paths relative to it. Contents are not read here: data
// stays empty and Create loads each file from source.
std::optional<std::vector<BundleFile>> ContentBundle::FilesOf(const std::filesystem::path& folder, std::string& error)
{
    std::vector<BundleFile> files;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const std::string path = std::filesystem::relative(it->path(), folder).generic_string();
        std::error_code typeError;
        // Links are tested first, since the directory and file tests below follow a link and would
        // answer for its target.
        if (it->is_symlink(typeError)) {
            error = "\"" + path + "\" is a link; a bundle holds only plain files";
            return std::nullopt;
        }
        // Folders get no entry of their own, so an empty one leaves no trace in the bundle.
        if (it->is_directory(typeError)) {
            continue;
        }
        if (!it->is_regular_file(typeError)) {
            error = "\"" + path + "\" is not a plain file";
            return std::nullopt;
        }
        const auto perms = it->status().permissions();
        BundleFile file;
        file.path = path;
        file.source = it->path();
        file.executable = (perms & std::filesystem::perms::owner_exec) != std::filesystem::perms::none;
        files.push_back(std::move(file));
    }
    // A listing error ends the loop just as the last file does; this test tells the two apart, so
    // a partial list is never returned.
    if (ec) {
        error = "cannot list " + folder.string() + ": " + ec.message();
        return std::nullopt;
    }
    // The order in which a directory is listed is unspecified; sorting makes the same folder give
    // the same bundle.
    std::sort(files.begin(), files.end(), [](const BundleFile& a, const BundleFile& b) { return a.path < b.path; });
    return files;
}

// With no destination the same walk runs but writes nothing, so names, types and sizes meet the
// same rules as in Unpack.
std::optional<BundleManifest> ContentBundle::Verify(const std::filesystem::path& bundle,
                                                    const std::string& publicKeyPem, std::string& error)
{
    return TakeBundle(bundle, publicKeyPem, nullptr, error);
}

// The destination must not exist yet. If anything fails after it was created, it is removed again
// with all it holds.
std::optional<BundleManifest> ContentBundle::Unpack(const std::filesystem::path& bundle,
                                                    const std::string& publicKeyPem,
                                                    const std::filesystem::path& destination, std::string& error)
{
    return TakeBundle(bundle, publicKeyPem, &destination, error);
}

bool ContentBundle::GenerateKeyPair(std::string& privateKeyPem, std::string& publicKeyPem, std::string& error)
{
    KeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    if (!key) {
        error = "cannot make an Ed25519 key";
        return false;
    }
    // Gives an empty string when the key cannot be written, which the check below turns into an
    // error. The private key is written without a passphrase.
    auto toPem = [&key](bool isPrivate) {
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
        const int ok = isPrivate ? PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr)
                                 : PEM_write_bio_PUBKEY(bio.get(), key.get());
        char* data = nullptr;
        const long size = ok == 1 ? BIO_get_mem_data(bio.get(), &data) : 0;
        // The bytes belong to the BIO, so they are copied into the string before it is freed.
        return std::string(data ? data : "", static_cast<std::size_t>(size));
    };
    privateKeyPem = toPem(true);
    publicKeyPem = toPem(false);
    if (privateKeyPem.empty() || publicKeyPem.empty()) {
        error = "cannot write the key pair";
        return false;
    }
    return true;
}

}  // namespace host
