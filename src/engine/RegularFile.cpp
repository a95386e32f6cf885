/*
 * Reads a file whole through a single descriptor: it opens the path, checks type and size on that
 * descriptor, then reads to the end of the file. A failure becomes a status with a reason that
 * names the path, and partly read bytes are not returned. A separate check looks at what is at a
 * path before a write, without opening it.
 */
#include "engine/RegularFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {
namespace {

const char* KindOf(mode_t mode)
{
    if (S_ISDIR(mode)) {
        return "a directory";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "not a regular file";
}

RegularFile::Result Failure(RegularFile::Status status, std::string reason)
{
    RegularFile::Result result;
    result.status = status;
    result.reason = std::move(reason);
    return result;
}

// Owns the descriptor so that every return in Read closes it; it cannot be copied, since two
// owners would close the same number twice.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

}  // namespace

RegularFile::Result RegularFile::Read(const std::filesystem::path& path, std::size_t maxBytes)
{
    const std::string name = path.string();
    // Non-blocking, so that opening a FIFO with no writer returns at once instead of waiting.
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0) {
        // Saved first, because building the message may allocate and change errno.
        const int error = errno;
        return Failure(error == ENOENT ? Status::Missing : Status::Unreadable,
                       "cannot open " + name + ": " + std::strerror(error));
    }
    struct stat info {};
    // Asks the open descriptor, not the path, so the checks hold for the very file being read even
    // if the path is replaced meanwhile.
    if (::fstat(fd.Get(), &info) != 0) {
        return Failure(Status::Unreadable, "cannot read " + name + ": " + std::strerror(errno));
    }
    if (!S_ISREG(info.st_mode)) {
        return Failure(Status::NotRegular, name + " is " + KindOf(info.st_mode) + ", not a regular file");
    }
    const std::string tooLarge = name + " is larger than " + std::to_string(maxBytes) + " bytes";
    if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
        return Failure(Status::TooLarge, tooLarge);
    }
    Result result;
    result.status = Status::Ok;
    result.bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t filled = 0;
    // The file may grow while it is read: one byte beyond the cap is enough to refuse it.
    for (;;) {
        // A full buffer is grown before the next read, so read is never asked for zero bytes and a
        // result of 0 means end of file. With a cap of 1000 and a 100-byte file, the buffer goes
        // from 100 to min(1001, 4096) = 1001 bytes; if the file has grown enough to fill that, the
        // next pass refuses it.
        if (filled == result.bytes.size()) {
            if (result.bytes.size() > maxBytes) {
                return Failure(Status::TooLarge, tooLarge);
            }
            result.bytes.resize(std::min(maxBytes + 1, std::max<std::size_t>(4096, 2 * result.bytes.size())));
        }
        const ssize_t got = ::read(fd.Get(), result.bytes.data() + filled, result.bytes.size() - filled);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return Failure(Status::Unreadable, "cannot read " + name + ": " + std::strerror(errno));
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    result.bytes.resize(filled);
    return result;
}

// Judges by type alone: a regular file passes whatever its permissions, which are left for the
// write to report.
std::optional<std::string> RegularFile::NotWritable(const std::filesystem::path& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        // Nothing there (a dangling link included) is made by the write; anything else it reports.
        return std::nullopt;
    }
    if (S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return path.string() + " is " + KindOf(info.st_mode) + ", not a regular file";
}

}  // namespace engine
