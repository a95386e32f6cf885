#include "storage/LibAES256.h"

#include "engine/Log.h"
#include "engine/RegularFile.h"
#include "storage/DocumentWriters.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The AES block size in bytes, which is the same for every key length.
constexpr std::size_t kBlock = 16;

struct KeyMaterial {
    std::mutex mutex;
    LibAES256::Key key {};
    LibAES256::IV iv {};
    bool set = false;
};

// The material is built on first use, and the language makes that construction safe when two
// threads arrive together.
KeyMaterial& Material()
{
    static KeyMaterial material;
    return material;
}

std::atomic<bool> s_readOnly {false};

// A copy of the key material for one call, wiped when the call ends.
struct CallKey {
    LibAES256::Key key {};
    LibAES256::IV iv {};
    bool set = false;

    CallKey()
    {
        KeyMaterial& m = Material();
        // Held just for the copy, so a slow cipher call does not block other threads, and key and
        // IV come from the same SetKey.
        std::lock_guard lock(m.mutex);
        key = m.key;
        iv = m.iv;
        set = m.set;
    }
    ~CallKey()
    {
        OPENSSL_cleanse(key.data(), key.size());
        OPENSSL_cleanse(iv.data(), iv.size());
    }
    CallKey(const CallKey&) = delete;
    CallKey& operator=(const CallKey&) = delete;
};

// The value of one hex digit in either case, or -1 for other characters: 'b' gives 98 - 97 + 10 =
// 11.
int HexDigit(char ch)
{
    if (ch >= '0' && ch <= '9') {
        return ch - '0';
    }
    if (ch >= 'a' && ch <= 'f') {
        return ch - 'a' + 10;
    }
    if (ch >= 'A' && ch <= 'F') {
        return ch - 'A' + 10;
    }
    return -1;
}

// Two digits make one byte, high digit first: "1f" gives 1 * 16 + 15 = 31. A bad digit stops the
// loop with out partly filled, so callers must drop out when this returns false.
template <std::size_t N>
bool ParseHex(std::string_view text, std::array<unsigned char, N>& out)
{
    if (text.size() != 2 * N) {
        return false;
    }
    for (std::size_t i = 0; i < N; ++i) {
        const int high = HexDigit(text[2 * i]);
        const int low = HexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        out[i] = static_cast<unsigned char>(high * 16 + low);
    }
    return true;
}

// AES-256-CBC over whole blocks; input.size() must be a multiple of 16.
std::optional<std::string> Cipher(std::string_view input, bool encrypt)
{
    const CallKey material;
    // OpenSSL takes the length as an int, hence the upper limit. With padding off, a partial block
    // would make the final step fail, so it is refused here.
    if (!material.set || input.size() % kBlock != 0 || input.size() > static_cast<std::size_t>(INT_MAX)) {
        return std::nullopt;
    }
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, material.key.data(), material.iv.data(),
                                  encrypt ? 1 : 0) != 1) {
        return std::nullopt;
    }
    // With padding on, encryption would append a block and decryption would reject the zero-filled
    // last block of a stored file.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    // One block of room beyond the input, as OpenSSL may ask for in an update; the resize below
    // cuts the output to the bytes really produced.
    std::string output(input.size() + kBlock, '\0');
    int written = 0;
    int final = 0;
    auto* out = reinterpret_cast<unsigned char*>(output.data());
    if (EVP_CipherUpdate(ctx.get(), out, &written, reinterpret_cast<const unsigned char*>(input.data()),
                         static_cast<int>(input.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), out + written, &final) != 1) {
        return std::nullopt;
    }
    output.resize(static_cast<std::size_t>(written + final));
    return output;
}

// Reads errno, so it must be called right after the failed system call, before another one can
// overwrite it.
std::string SystemError(const std::string& what, const std::filesystem::path& path)
{
    return what + " " + path.string() + ": " + std::strerror(errno);
}

// A write may take fewer bytes than offered: if 32 of 48 are taken, the loop goes on with the last
// 16. An interrupted call is simply repeated. On false, errno still holds the cause for
// SystemError.
bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Callers may pass no error target; the text is then dropped.
void SetError(std::string* error, std::string text)
{
    if (error) {
        *error = std::move(text);
    }
}

}  // namespace

// Both texts are parsed into locals first, so a good key with a bad IV leaves the earlier pair in
// force. The locals are wiped on success and on failure.
bool LibAES256::SetKey(std::string_view keyHex, std::string_view ivHex)
{
    Key key {};
    IV iv {};
    const bool ok = ParseHex(keyHex, key) && ParseHex(ivHex, iv);
    if (ok) {
        SetKey(key, iv);
    }
    OPENSSL_cleanse(key.data(), key.size());
    OPENSSL_cleanse(iv.data(), iv.size());
    return ok;
}

void LibAES256::SetKey(const Key& key, const IV& iv)
{
    KeyMaterial& m = Material();
    std::lock_guard lock(m.mutex);
    m.key = key;
    m.iv = iv;
    m.set = true;
}

bool LibAES256::HasKey()
{
    KeyMaterial& m = Material();
    std::lock_guard lock(m.mutex);
    return m.set;
}

void LibAES256::SetReadOnly(bool readOnly)
{
    s_readOnly = readOnly;
}

bool LibAES256::IsReadOnly()
{
    return s_readOnly;
}

std::optional<std::string> LibAES256::Encrypt(std::string_view text)
{
    // The text is followed by as many zero bytes as it is long, and only whole blocks are kept.
    // A text under 8 bytes would keep no block at all and be lost, so it fills one block instead;
    // the reader stops at the first zero byte either way.
    const std::size_t plainSize = std::max<std::size_t>(2 * text.size(), kBlock);
    // For 20 bytes of text, plainSize is 40 and 32 are kept: the text and 12 zeros. For 15 bytes
    // it is 30, cut to 16, which leaves one zero. At least one zero therefore follows the text at
    // every length, and Decrypt relies on it to find the end. A zero byte inside the text would
    // cut it short on reading.
    std::string plain(plainSize - plainSize % kBlock, '\0');
    std::memcpy(plain.data(), text.data(), text.size());
    auto out = Cipher(plain, true);
    OPENSSL_cleanse(plain.data(), plain.size());
    return out;
}

std::optional<std::string> LibAES256::Decrypt(std::string_view bytes)
{
    // Bytes after the last whole block are ignored: of 50 bytes, 48 are decrypted.
    auto plain = Cipher(bytes.substr(0, bytes.size() - bytes.size() % kBlock), false);
    if (plain) {
        // Without a zero byte the whole plain text is returned.
        const std::size_t end = plain->find('\0');
        if (end != std::string::npos) {
            plain->resize(end);
        }
    }
    return plain;
}

std::optional<std::string> LibAES256::ReadText(std::string_view bytes)
{
    return Decrypt(bytes);
}

LibAES256::Stored LibAES256::ReadStored(const std::filesystem::path& path)
{
    // A save handed to the document's writer and not yet on the disk must be read back.
    DocumentWriters::WaitFor(path);
    Stored stored;
    engine::RegularFile::Result file = engine::RegularFile::Read(path, kMaxStoredBytes);
    switch (file.status) {
    case engine::RegularFile::Status::Ok: break;
    case engine::RegularFile::Status::Missing: stored.status = Stored::Status::Missing; break;
    case engine::RegularFile::Status::Unreadable: stored.status = Stored::Status::Unreadable; break;
    case engine::RegularFile::Status::NotRegular:
    case engine::RegularFile::Status::TooLarge: stored.status = Stored::Status::Damaged; break;
    }
    if (!file.Ok()) {
        stored.reason = std::move(file.reason);
        return stored;
    }
    if (file.bytes.empty()) {
        stored.status = Stored::Status::Damaged;
        stored.reason = "the file " + path.string() + " is empty";
    } else if (auto text = Decrypt(file.bytes)) {
        stored.status = Stored::Status::Ok;
        stored.text = std::move(*text);
    } else if (HasKey()) {
        stored.status = Stored::Status::Damaged;
        stored.reason = "cannot decrypt " + path.string();
    } else {
        stored.status = Stored::Status::Unreadable;
        stored.reason = "no key is set to read " + path.string();
    }
    return stored;
}

std::optional<std::string> LibAES256::Read(const std::filesystem::path& path)
{
    Stored stored = ReadStored(path);
    if (stored.status == Stored::Status::Ok) {
        return std::move(stored.text);
    }
    // A missing file is routine (a first start); one that cannot be read or decrypted is a fault.
    const engine::LogLevel level =
        stored.status == Stored::Status::Missing ? engine::LogLevel::Info : engine::LogLevel::Error;
    engine::Log::Write(level, "LibAES256 READ ERROR");
    engine::Log::Write(level, stored.reason);
    return std::nullopt;
}

void LibAES256::RemoveStaleTemporaries(const std::filesystem::path& path)
{
    // Temporaries are named ".<file>.tmp-<pid>-<n>"; one whose process no longer runs was left by
    // a write that was killed. One of a running process may be a write in progress.
    const std::string prefix = "." + path.filename().string() + ".tmp-";
    const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::error_code ec;
    // Collected first and deleted after the walk, so that the directory does not change under the
    // iterator.
    std::vector<std::filesystem::path> stale;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        const std::string rest = name.substr(prefix.size());
        const std::size_t dash = rest.find('-');
        long pid = 0;
        // For a file named "setting", ".setting.tmp-1234-0" leaves "1234-0", and the digits before
        // the dash give process 1234.
        const auto parsed = std::from_chars(rest.data(), rest.data() + (dash == std::string::npos ? rest.size() : dash), pid);
        // Signal 0 sends nothing and only tests whether the process exists; EPERM means it does,
        // under another user. The pid must be positive because kill treats zero and negative
        // numbers as process groups. A name without a usable pid counts as stale.
        const bool running = parsed.ec == std::errc() && pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
        if (!running) {
            stale.push_back(it->path());
        }
    }
    for (const auto& file : stale) {
        std::error_code removeError;
        std::filesystem::remove(file, removeError);
    }
}

bool LibAES256::Write(const std::filesystem::path& path, std::string_view data, std::string* error)
{
    if (IsReadOnly()) {
        SetError(error, "the storage key does not open the stored documents: " + path.string() + " is not written");
        return false;
    }
    const auto bytes = Encrypt(data);
    if (!bytes) {
        SetError(error, HasKey() ? "cannot encrypt " + path.string() : "no key is set to write " + path.string());
        return false;
    }
    return ReplaceFile(path, *bytes, error);
}

bool LibAES256::ReplaceFile(const std::filesystem::path& path, std::string_view bytes, std::string* error)
{
    RemoveStaleTemporaries(path);
    static std::atomic<unsigned> counter {0};
    const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    const std::filesystem::path temp =
        dir / ("." + path.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));

    // Created like a plain new file (the umask applies), or with the owner, group and mode of the
    // file it replaces, so that other programs that read the file keep their access: root editing
    // a file of the launcher's user must not leave it one that the launcher cannot read.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        SetError(error, SystemError("cannot create", temp));
        return false;
    }
    std::string reason;
    struct stat previous {};
    if (::stat(path.c_str(), &previous) == 0) {
        // Only root may give a file away; another user's write goes on as that user's file.
        if (::fchown(fd, previous.st_uid, previous.st_gid) != 0 && ::geteuid() == 0) {
            reason = SystemError("cannot keep the owner and group of", path);
        }
        ::fchmod(fd, previous.st_mode & 07777);
    }
    const bool written = reason.empty() && WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    if (reason.empty() && !written) {
        reason = SystemError("cannot write", temp);
    }
    if (::close(fd) != 0 && written) {
        reason = SystemError("cannot close", temp);
    }
    if (reason.empty() && ::rename(temp.c_str(), path.c_str()) != 0) {
        reason = SystemError("cannot replace", path);
    }
    if (!reason.empty()) {
        ::unlink(temp.c_str());
        SetError(error, std::move(reason));
        return false;
    }
    // The rename reaches the disk with the directory.
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}
