/*
 * Moves contents into and out of the games folder by renaming folders inside it, so that the slow
 * unpacking and deleting happens out of sight on the worker. Install queues InstallNow, whose
 * result string goes through m_results, guarded by m_mutex, to Poll; Remove renames on the calling
 * thread and queues only the deletion. Both work in a folder from MakeWorkFolder, and its name
 * prefix is what lets Recover find it again when the next installer is constructed.
 */
#include "packages/DesktopInstaller.h"

#include "engine/Log.h"
#include "host/ContentBundle.h"
#include "host/MakerKey.h"
#include "storage/ZRFileManager.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// Both prefixes start with a dot, which UsableKey refuses, so a content's folder can never be
// taken for a work folder.
constexpr const char* kInstallWork = ".install-";
constexpr const char* kRemoveWork = ".remove-";

// A key names a folder of the games folder; a hidden name would pass for a work folder.
bool UsableKey(const std::string& key)
{
    return ZRFileManager::IsPlainFileName(key) && key.front() != '.';
}

// The content key of an install work folder ".install-{key}-XXXXXX".
std::string KeyOfInstallWork(const std::string& folderName)
{
    const std::string rest = folderName.substr(std::strlen(kInstallWork));
    // The last dash is the one before mkdtemp's random characters, so the key may hold dashes
    // itself: ".install-my-game-a1B2c3" gives "my-game".
    const auto dash = rest.rfind('-');
    return dash == std::string::npos ? std::string() : rest.substr(0, dash);
}

}  // namespace

DesktopInstaller::DesktopInstaller(std::filesystem::path gamesDir, std::filesystem::path publicKeyFile)
    : m_gamesDir(std::move(gamesDir)), m_publicKeyFile(std::move(publicKeyFile))
{
    // Runs before this object can queue an install, so the scan never meets a work folder of its
    // own jobs.
    Recover();
}

void DesktopInstaller::Install(const std::filesystem::path& bundle, const host::ContentExpectation& expected)
{
    m_jobs.Queue([this, bundle, expected] {
        std::string result = InstallNow(bundle, expected);
        // Locked only for the push, so Poll and IsBusy on another thread do not wait while a
        // bundle is unpacked.
        std::lock_guard lock(m_mutex);
        m_results.push_back(std::move(result));
    });
}

std::string DesktopInstaller::InstallNow(const std::filesystem::path& bundle, const host::ContentExpectation& expected)
{
    const std::string key = bundle.stem().string();
    if (!UsableKey(key)) {
        return "Failure: " + bundle.string() + " names no content folder";
    }
    const host::MakerKey::Result publicKey = host::MakerKey::Read(m_publicKeyFile);
    if (!publicKey.Ok()) {
        return "Failure: the maker's key cannot be read: " + publicKey.reason;
    }
    std::string error;
    const std::filesystem::path work = MakeWorkFolder(kInstallWork + key, error);
    if (work.empty()) {
        return "Failure: " + error;
    }
    std::error_code ec;
    const std::filesystem::path unpacked = work / "content";
    auto manifest = host::ContentBundle::Unpack(bundle, publicKey.pem, unpacked, error);
    // The expectation can only be checked against the unpacked manifest; a mismatch clears it and
    // so takes the same cleanup path as a failed unpack.
    if (manifest && !expected.Admits(*manifest, error)) {
        manifest.reset();
    }
    if (!manifest) {
        std::filesystem::remove_all(work, ec);
        engine::Log::Error("install of {} refused: {}", bundle.string(), error);
        return "Failure: " + error;
    }
    const std::filesystem::path target = m_gamesDir / key;
    const std::filesystem::path old = work / "old";
    // One ec steers both renames: a missing target (a first install) leaves it clear and the new
    // content moves in, while a failed first rename leaves it set and skips the second.
    if (std::filesystem::exists(target, ec)) {
        std::filesystem::rename(target, old, ec);
    }
    if (!ec) {
        std::filesystem::rename(unpacked, target, ec);
    }
    if (ec) {
        const std::string why = ec.message();
        std::error_code back;
        // True only when the previous version has moved out and the new one has not arrived; if
        // the first rename failed, the target is still there and stays untouched.
        if (std::filesystem::exists(old, back) && !std::filesystem::exists(target, back)) {
            std::filesystem::rename(old, target, back);
        }
        std::filesystem::remove_all(work, back);
        engine::Log::Error("install of {}: cannot put the content into {}: {}", bundle.string(), target.string(), why);
        return "Failure: cannot put the content into " + target.string() + ": " + why;
    }
    // The install counts as done even if this deletion fails; the next installer's Recover finds
    // the folder by its name.
    std::filesystem::remove_all(work, ec);
    engine::Log::Info("installed {} {} into {}", manifest->name, manifest->ver, target.string());
    return "Success";
}

bool DesktopInstaller::Remove(const std::string& key)
{
    const std::filesystem::path folder = m_gamesDir / key;
    std::error_code ec;
    if (!UsableKey(key) || !std::filesystem::is_directory(folder, ec)) {
        engine::Log::Error("{} is not a content of {}; nothing is removed", key, m_gamesDir.string());
        return false;
    }
    std::string error;
    const std::filesystem::path work = MakeWorkFolder(kRemoveWork, error);
    if (work.empty()) {
        engine::Log::Error("{} is not removed: {}", key, error);
        return false;
    }
    // The work folder lies in the games folder itself, so this moves no file data and is quick
    // enough for the calling thread.
    std::filesystem::rename(folder, work / "content", ec);
    if (ec) {
        engine::Log::Error("{} is not removed: {}", folder.string(), ec.message());
        // Nothing was moved in, so the work folder is still empty and a plain remove is enough.
        std::filesystem::remove(work, ec);
        return false;
    }
    m_jobs.Queue([work] {
        std::error_code removeError;
        std::filesystem::remove_all(work, removeError);
        if (removeError) {
            engine::Log::Error("the removed content's files in {} stay: {}", work.string(), removeError.message());
        }
    });
    engine::Log::Info("removed {}", folder.string());
    return true;
}

void DesktopInstaller::Recover()
{
    std::error_code ec;
    std::vector<std::filesystem::path> leftovers;
    // Only collected here, because renaming or deleting entries during the iteration would make
    // its outcome unspecified. If the games folder does not exist, ec is set and the loop has no
    // rounds.
    for (const auto& entry : std::filesystem::directory_iterator(m_gamesDir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(kInstallWork) || name.starts_with(kRemoveWork)) {
            leftovers.push_back(entry.path());
        }
    }
    for (const std::filesystem::path& work : leftovers) {
        const std::string name = work.filename().string();
        const std::string key = name.starts_with(kInstallWork) ? KeyOfInstallWork(name) : std::string();
        std::error_code renameError;
        // A removal's work folder holds "content" and no "old", so a removal cut short is
        // completed, not undone. If the key's folder exists, a version is already in place and
        // "old" is deleted with the rest.
        if (UsableKey(key) && std::filesystem::is_directory(work / "old", renameError) &&
            !std::filesystem::exists(m_gamesDir / key, renameError)) {
            std::filesystem::rename(work / "old", m_gamesDir / key, renameError);
            engine::Log::Error("an interrupted install of {}: its previous version is put back", key);
        }
        m_jobs.Queue([work] {
            std::error_code removeError;
            std::filesystem::remove_all(work, removeError);
        });
    }
}

std::filesystem::path DesktopInstaller::MakeWorkFolder(const std::string& kind, std::string& error) const
{
    std::error_code ec;
    // The error is not looked at here: without the games folder mkdtemp fails too, and its reason
    // is the one reported.
    std::filesystem::create_directories(m_gamesDir, ec);
    // An install's kind ".install-game001" gets a dash added, ".remove-" already ends with one:
    // ".install-game001-XXXXXX" and ".remove-XXXXXX".
    std::string pattern = (m_gamesDir / (kind + (kind.ends_with('-') ? "" : "-") + "XXXXXX")).string();
    // mkdtemp writes the characters it chose into pattern, which therefore holds the real path
    // afterwards; callers take an empty path as failure.
    if (!::mkdtemp(pattern.data())) {
        error = "cannot make a folder in " + m_gamesDir.string() + ": " + std::strerror(errno);
        return {};
    }
    return pattern;
}

std::vector<std::string> DesktopInstaller::Poll()
{
    std::lock_guard lock(m_mutex);
    // The exchange leaves the member empty, so each result is handed out once.
    return std::exchange(m_results, {});
}

bool DesktopInstaller::IsBusy() const
{
    // The jobs first: a finished install has stored its result before the queue says it is idle.
    if (m_jobs.IsBusy()) {
        return true;
    }
    std::lock_guard lock(m_mutex);
    return !m_results.empty();
}

