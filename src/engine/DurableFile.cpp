/*
 * Replaces files and links so that a power cut leaves the old one or the new one, not a
 * half-written mix. The new one is made under a temporary name beside the target and renamed over
 * it, and then the folder is flushed, because the rename is a change to the folder. Failures come
 * back as false with a text in error; if only the last flush failed, the new state is already
 * visible but may not survive a power cut.
 */
#include "engine/DurableFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {
namespace {

std::string Failed(const std::string& what, const std::filesystem::path& path)
{
    // Reads errno, so call it before close or unlink can overwrite the value.
    return "cannot " + what + " " + path.string() + ": " + std::strerror(errno);
}

bool SyncPath(const std::filesystem::path& path, bool folder, std::string& error)
{
    const int fd = ::open(path.c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        error = Failed("open", path);
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    if (!ok) {
        error = Failed("flush", path);
    }
    ::close(fd);
    return ok;
}

std::filesystem::path FolderOf(const std::filesystem::path& path)
{
    // A bare file name has an empty parent, which open would reject, so it stands for the current
    // folder.
    const std::filesystem::path parent = path.parent_path();
    return parent.empty() ? std::filesystem::path(".") : parent;
}

}  // namespace

std::filesystem::path DurableFile::TemporaryOf(const std::filesystem::path& path)
{
    // Stays in the target's folder because rename cannot cross file systems: data/a.json gives
    // data/.a.json.new. The name is fixed, so two writers of one file must not overlap.
    return path.parent_path() / ("." + path.filename().string() + ".new");
}

bool DurableFile::Write(const std::filesystem::path& file, std::string_view bytes, std::string& error)
{
    const std::filesystem::path temporary = TemporaryOf(file);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        error = Failed("create", temporary);
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        // write may take only part of the bytes, so the loop goes on from done, and a call
        // interrupted by a signal is repeated.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            error = Failed("write", temporary);
            ::close(fd);
            ::unlink(temporary.c_str());
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    // Must come before the rename, or the new name could reach the disk ahead of its bytes and a
    // power cut leave a short file.
    if (::fsync(fd) != 0) {
        error = Failed("flush", temporary);
        ::close(fd);
        ::unlink(temporary.c_str());
        return false;
    }
    ::close(fd);
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        error = Failed("rename " + temporary.string() + " to", file);
        ::unlink(temporary.c_str());
        return false;
    }
    return SyncFolder(FolderOf(file), error);
}

bool DurableFile::PointLink(const std::filesystem::path& link, const std::filesystem::path& target, std::string& error)
{
    const std::filesystem::path temporary = TemporaryOf(link);
    // A temporary link left by a power cut is stale: it was never renamed into place.
    ::unlink(temporary.c_str());
    // symlink does not overwrite an existing name, so the switch needs the rename below.
    if (::symlink(target.c_str(), temporary.c_str()) != 0) {
        error = Failed("make the link", temporary);
        return false;
    }
    if (::rename(temporary.c_str(), link.c_str()) != 0) {
        error = Failed("rename " + temporary.string() + " to", link);
        ::unlink(temporary.c_str());
        return false;
    }
    return SyncFolder(FolderOf(link), error);
}

bool DurableFile::Rename(const std::filesystem::path& from, const std::filesystem::path& to, std::string& error)
{
    if (::rename(from.c_str(), to.c_str()) != 0) {
        error = Failed("rename " + from.string() + " to", to);
        return false;
    }
    // The target's folder is flushed first, so the new name is on disk before the loss of the old
    // one is flushed.
    return SyncFolder(FolderOf(to), error) && (FolderOf(from) == FolderOf(to) || SyncFolder(FolderOf(from), error));
}

bool DurableFile::Remove(const std::filesystem::path& path, std::string& error)
{
    std::error_code ec;
    const std::uintmax_t removed = std::filesystem::remove_all(path, ec);
    if (ec) {
        error = "cannot remove " + path.string() + ": " + ec.message();
        return false;
    }
    // Nothing removed is nothing to flush, and the folder may not even exist.
    return removed == 0 || SyncFolder(FolderOf(path), error);
}

bool DurableFile::SyncTree(const std::filesystem::path& folder, std::string& error)
{
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        // SyncPath would fail on a link because of O_NOFOLLOW; the flush of its folder covers the
        // link itself.
        if (it->is_symlink(typeError)) {
            continue;
        }
        if (!SyncPath(it->path(), it->is_directory(typeError), error)) {
            return false;
        }
    }
    // An error also ends the loop, so this tells a failed listing from a finished one.
    if (ec) {
        error = "cannot list " + folder.string() + ": " + ec.message();
        return false;
    }
    // The iterator does not yield the starting folder itself.
    return SyncFolder(folder, error);
}

bool DurableFile::SyncFolder(const std::filesystem::path& folder, std::string& error)
{
    return SyncPath(folder, true, error);
}

}  // namespace engine
