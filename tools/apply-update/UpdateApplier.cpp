#include "UpdateApplier.h"

#include "engine/DurableFile.h"
#include "engine/Log.h"
#include "engine/RegularFile.h"
#include "host/ContentBundle.h"
#include "packages/VersionText.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

using engine::DurableFile;
using engine::Log;

namespace {

constexpr std::size_t kMaxKeyBytes = 64 * 1024;

struct FileDescriptor {
    explicit FileDescriptor(int descriptor) : fd(descriptor) {}
    ~FileDescriptor()
    {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int fd;
};

bool Exists(const std::filesystem::path& path)
{
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

bool IsFolder(const std::filesystem::path& path)
{
    std::error_code ec;
    return std::filesystem::is_directory(std::filesystem::symlink_status(path, ec));
}

}  // namespace

// m_versions reads the root from m_options, not from the moved parameter, so m_options has to stay
// declared before it.
UpdateApplier::UpdateApplier(Options options) : m_options(std::move(options)), m_versions(m_options.root) {}

bool UpdateApplier::Run()
{
    if (!Prepare()) {
        return LauncherVersions::Starts(m_versions.Current());
    }
    m_versions.RemoveUnused();
    // This goes before SettleTrial: when a broken version on trial is replaced here, its record no
    // longer matches `current` and is dropped as stale.
    ChooseStartable();
    SettleTrial();
    ApplyWaitingBundle();
    // Counting comes last so that a version switched to in this run has its first start on record
    // before it happens.
    CountStart();
    Step("remove-unused");
    // The links may have moved since the first pass; a version that was `previous` before a
    // switch, or one just rolled back, goes now.
    m_versions.RemoveUnused();
    const bool starts = LauncherVersions::Starts(m_versions.Current());
    if (!starts) {
        Log::Error("launcher update: there is no launcher that starts in {}", m_versions.Root().string());
    }
    return starts;
}

bool UpdateApplier::Prepare()
{
    std::error_code ec;
    if (std::filesystem::is_directory(m_versions.VersionsDir(), ec)) {
        return true;
    }
    Step("prepare");
    std::filesystem::create_directories(m_versions.VersionsDir(), ec);
    if (ec) {
        return Done(false, "cannot make " + m_versions.VersionsDir().string() + ": " + ec.message());
    }
    // The root may be new as well: its own name must survive a power cut like the links in it.
    std::string error;
    // absolute() comes first because a relative root of one part, such as state, has an empty
    // parent path.
    const std::filesystem::path above = std::filesystem::absolute(m_versions.Root()).parent_path();
    return Done(DurableFile::SyncFolder(m_versions.Root(), error) && DurableFile::SyncFolder(above, error), error);
}

// A `current` that cannot start (no link yet on a new device, or a version folder someone
// damaged) is replaced by the version to go back to, or else by the packaged launcher.
void UpdateApplier::ChooseStartable()
{
    const auto current = m_versions.Current();
    if (LauncherVersions::Starts(current)) {
        return;
    }
    std::optional<std::filesystem::path> packaged;
    if (!m_options.packagedDir.empty()) {
        packaged = m_options.packagedDir;
    }
    for (const auto& candidate : {m_versions.Previous(), packaged}) {
        if (!LauncherVersions::Starts(candidate)) {
            continue;
        }
        Step("choose-startable");
        std::string error;
        if (Done(m_versions.PointCurrent(*candidate, error), error)) {
            if (current) {
                Log::Error("launcher update: the current launcher {} cannot start; {} is current instead",
                           m_versions.NameOf(current), m_versions.NameOf(candidate));
            } else {
                Log::Info("launcher update: {} is current", m_versions.NameOf(candidate));
            }
        }
        return;
    }
}

void UpdateApplier::SettleTrial()
{
    const LoadedTrial loaded = TrialRecord::Load(m_versions.TrialFile());
    if (loaded.found == LoadedTrial::Found::None) {
        return;
    }
    const auto current = m_versions.Current();
    std::string error;
    // A record of another version is what a power cut leaves just before or after a switch.
    if (loaded.found == LoadedTrial::Found::Record && m_versions.VersionDir(loaded.record.version) != current) {
        Step("drop-stale-trial");
        Done(DurableFile::Remove(m_versions.TrialFile(), error), error);
        return;
    }
    TrialRecord trial = loaded.record;
    if (loaded.found == LoadedTrial::Found::Damaged) {
        // Nothing says the version ever started: it is held to the rule of a version out of starts.
        Log::Error("launcher update: the trial record {} cannot be read", m_versions.TrialFile().string());
        trial = {m_versions.NameOf(current), TrialRecord::kMaxStarts};
    }
    // The launcher writes its mark as a file; a folder there is not one.
    if (Exists(m_options.aliveFile) && !IsFolder(m_options.aliveFile)) {
        Step("confirm");
        if (Done(DurableFile::Remove(m_versions.TrialFile(), error), error)) {
            Log::Info("launcher update: {} reached its main loop; it stays current, {} is kept to go back to",
                      trial.version, m_versions.NameOf(m_versions.Previous()));
        }
        return;
    }
    if (trial.starts >= TrialRecord::kMaxStarts) {
        RollBack(trial, fmt::format("did not reach its main loop in {} starts (no mark at {})", trial.starts,
                                    m_options.aliveFile.string()));
    }
}

void UpdateApplier::RollBack(const TrialRecord& trial, const std::string& why)
{
    std::string error;
    const auto previous = m_versions.Previous();
    if (!LauncherVersions::Starts(previous) || previous == m_versions.Current()) {
        Log::Error("launcher update: {} {}, but there is no other version to go back to; it stays current",
                   trial.version, why);
        Step("end-trial");
        Done(DurableFile::Remove(m_versions.TrialFile(), error), error);
        return;
    }
    Step("roll-back");
    if (!Done(m_versions.PointCurrent(*previous, error), error)) {
        return;
    }
    Log::Error("launcher update: {} {}; back to {}", trial.version, why, m_versions.NameOf(previous));
    Step("end-trial");
    Done(DurableFile::Remove(m_versions.TrialFile(), error), error);
}

void UpdateApplier::ApplyWaitingBundle()
{
    const std::filesystem::path& bundle = m_options.bundle;
    if (bundle.empty() || !Exists(bundle)) {
        return;
    }
    const auto current = m_versions.Current();
    // Without the key the bundle cannot be judged; it waits for the key to be provisioned.
    const engine::RegularFile::Result key = engine::RegularFile::Read(m_options.publicKeyFile, kMaxKeyBytes);
    if (!key.Ok()) {
        Log::Error("launcher update: the maker's key cannot be read ({}); {} is kept until it can be checked",
                   key.reason, bundle.string());
        return;
    }
    // A trial needs the old mark gone, and the mark's path is only ever unlinked: a folder named
    // as the mark is someone's mistake whose files are not the apply step's to delete.
    if (IsFolder(m_options.aliveFile)) {
        Log::Error("launcher update: the alive mark {} is a folder, not a mark the launcher writes; it is left as it is "
                   "and {} waits until the folder is gone or [launcher_update] alive_file names a file",
                   m_options.aliveFile.string(), bundle.string());
        return;
    }
    std::string error;
    // Judged before anything is written, so that a bundle that is refused or has to wait costs no room.
    const auto manifest = host::ContentBundle::Verify(bundle, key.bytes, error);
    if (!manifest || !CheckLauncher(*manifest, error)) {
        Refuse(error);
        return;
    }
    const std::filesystem::path target = m_versions.VersionDir(manifest->ver);
    if (target == current) {
        Log::Info("launcher update: {} is already current; {} is removed", manifest->ver, bundle.string());
        Step("remove-bundle");
        Done(RemoveBundle(error), error);
        return;
    }
    if (!CheckNewer(manifest->ver, error)) {
        Refuse(error);
        return;
    }
    // The way back must be a version that proved itself, so a new version waits for the one on trial.
    if (Exists(m_versions.TrialFile())) {
        Log::Info("launcher update: {} waits until {} has reached its main loop", bundle.string(),
                  m_versions.NameOf(current));
        return;
    }
    if (!Fits(*manifest)) {
        return;
    }
    Step("unpack");
    if (!Done(DurableFile::Remove(m_versions.IncomingDir(), error), error)) {
        return;
    }
    if (!host::ContentBundle::Unpack(bundle, key.bytes, m_versions.IncomingDir(), error)) {
        // The bundle passed its checks a moment ago: unless it changed since, the failure is the
        // disk's (full, failing) and the next start tries again with the same bundle.
        std::string changed;
        if (!host::ContentBundle::Verify(bundle, key.bytes, changed)) {
            Refuse(changed);
        } else {
            Log::Error("launcher update: {} cannot be unpacked ({}); it is kept for the next start", bundle.string(),
                       error);
        }
        return;
    }
    if (!LauncherVersions::Starts(m_versions.IncomingDir())) {
        Refuse(std::string("it holds no program ") + LauncherVersions::kProgram);
        return;
    }
    Log::Info("launcher update: {} holds launcher {}, signed by the maker", bundle.string(), manifest->ver);
    Step("sync");
    if (!Done(DurableFile::SyncTree(m_versions.IncomingDir(), error), error)) {
        return;
    }
    // The running version becomes the way back before anything points away from it; a version
    // that cannot start is never kept as one.
    if (LauncherVersions::Starts(current)) {
        Step("keep-previous");
        if (!Done(m_versions.PointPrevious(*current, error), error)) {
            return;
        }
    }
    // A folder of this version left over from an earlier attempt is named by no link by now.
    Step("clear-target");
    if (!Done(DurableFile::Remove(target, error), error)) {
        return;
    }
    Step("place");
    if (!Done(DurableFile::Rename(m_versions.IncomingDir(), target, error), error)) {
        return;
    }
    // An old mark must not pass for the new version's, so it goes before the trial begins.
    Step("begin-trial");
    if (!Done(RemoveAliveMark(error), error) ||
        !Done(TrialRecord{manifest->ver, 0}.Save(m_versions.TrialFile(), error), error)) {
        return;
    }
    Step("switch");
    if (!Done(m_versions.PointCurrent(target, error), error)) {
        return;
    }
    Log::Info("launcher update: {} is current; {} is kept to go back to", manifest->ver,
              m_versions.NameOf(m_versions.Previous()));
    Step("remove-bundle");
    Done(RemoveBundle(error), error);
}

// A full disk is no fault of the bundle: it stays for a start with more room.
bool UpdateApplier::Fits(const host::BundleManifest& manifest) const
{
    struct statvfs info {};
    if (::statvfs(m_versions.VersionsDir().c_str(), &info) != 0) {
        return true;  // the unpack finds out, and keeps the bundle if it does not fit
    }
    const std::uint64_t free = static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
    const std::uint64_t needed = manifest.unpackedSize.value_or(0);
    if (needed <= free) {
        return true;
    }
    Log::Error("launcher update: {} needs {} bytes in {}, only {} are free; it is kept for the next start",
               m_options.bundle.string(), needed, m_versions.VersionsDir().string(), free);
    return false;
}

// Only a version newer than both the running one and the packaged one is applied, compared as the
// update check compares them: an old launcher signed by the maker is no update.
bool UpdateApplier::CheckNewer(const std::string& ver, std::string& error) const
{
    const std::optional<VersionText> offered = VersionText::Parse(ver);
    if (!offered) {
        error = "its version \"" + ver + "\" is not a version number";
        return false;
    }
    const auto current = m_versions.Current();
    std::string currentVersion;
    if (current && current->parent_path() == m_versions.VersionsDir()) {
        currentVersion = current->filename().string();
    } else if (current && !m_options.packagedDir.empty() && *current == m_options.packagedDir) {
        currentVersion = m_options.packagedVersion;
    }
    const struct {
        const char* which;
        const std::string& version;
    } others[] = {{"current", currentVersion}, {"packaged", m_options.packagedVersion}};
    for (const auto& other : others) {
        const std::optional<VersionText> known = VersionText::Parse(other.version);
        if (known && !(*offered > *known)) {
            error = "its version " + ver + " is not newer than the " + other.which + " launcher " + other.version;
            return false;
        }
    }
    return true;
}

// The bundle waits in the launcher's storage, whose folders its user may replace by links at any
// moment. Root unlinks it only in the folder really there below the storage root, reached without
// following a link, so that no link makes it delete a file elsewhere.
bool UpdateApplier::RemoveBundle(std::string& error) const
{
    const std::filesystem::path& bundle = m_options.bundle;
    const std::filesystem::path top = m_options.storageRoot.empty() ? bundle.parent_path() : m_options.storageRoot;
    const std::filesystem::path below = bundle.parent_path().lexically_relative(top);
    if (below.empty() || *below.begin() == "..") {
        error = "cannot remove " + bundle.string() + ": it is not below " + top.string();
        return false;
    }
    const FileDescriptor topFolder(::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    open_how how{};
    how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
    const FileDescriptor folder(topFolder.fd < 0 ? -1
                                                 : static_cast<int>(::syscall(SYS_openat2, topFolder.fd, below.c_str(),
                                                                              &how, sizeof how)));
    if (folder.fd < 0) {
        error = "cannot remove " + bundle.string() + ": its folder cannot be reached from " + top.string() +
                " without following a link (" + std::strerror(errno) + "); it is left as it is";
        return false;
    }
    if (::unlinkat(folder.fd, bundle.filename().c_str(), 0) != 0) {
        if (errno == ENOENT) {
            return true;
        }
        error = "cannot remove " + bundle.string() + ": " + std::strerror(errno);
        return false;
    }
    if (::fsync(folder.fd) != 0) {
        error = "cannot flush the folder of " + bundle.string() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool UpdateApplier::RemoveAliveMark(std::string& error) const
{
    if (::unlink(m_options.aliveFile.c_str()) != 0) {
        if (errno == ENOENT) {
            return true;
        }
        error = "cannot remove the alive mark " + m_options.aliveFile.string() + ": " + std::strerror(errno);
        return false;
    }
    const std::filesystem::path folder = m_options.aliveFile.parent_path();
    return DurableFile::SyncFolder(folder.empty() ? std::filesystem::path(".") : folder, error);
}

bool UpdateApplier::CheckLauncher(const host::BundleManifest& manifest, std::string& error) const
{
    if (manifest.package != kLauncherPackage) {
        error = "it is the bundle of \"" + manifest.package + "\", not of the launcher";
        return false;
    }
    if (!LauncherVersions::PlainVersion(manifest.ver)) {
        error = "its version \"" + manifest.ver + "\" cannot name a folder";
        return false;
    }
    if (manifest.program != LauncherVersions::kProgram) {
        error = std::string("it holds no program ") + LauncherVersions::kProgram;
        return false;
    }
    return true;
}

void UpdateApplier::Refuse(const std::string& why)
{
    Log::Error("launcher update: {} is refused: {}; it is removed, {} stays current", m_options.bundle.string(), why,
               m_versions.NameOf(m_versions.Current()));
    std::string error;
    Step("refuse");
    Done(DurableFile::Remove(m_versions.IncomingDir(), error) && RemoveBundle(error), error);
}

void UpdateApplier::CountStart()
{
    const LoadedTrial loaded = TrialRecord::Load(m_versions.TrialFile());
    if (loaded.found != LoadedTrial::Found::Record ||
        m_versions.VersionDir(loaded.record.version) != m_versions.Current()) {
        return;
    }
    TrialRecord trial = loaded.record;
    ++trial.starts;
    std::string error;
    Step("count-start");
    if (Done(trial.Save(m_versions.TrialFile(), error), error)) {
        Log::Info("launcher update: {} is on trial, start {} of {}", trial.version, trial.starts,
                  TrialRecord::kMaxStarts);
        return;
    }
    // An uncounted start could repeat for ever (a full disk) and the roll-back would never come:
    // a start that cannot be counted counts as one the version failed, and it does not get it.
    RollBack(trial, "could not be counted on its start " + std::to_string(trial.starts) + " of " +
                        std::to_string(TrialRecord::kMaxStarts) + ", which counts as a start without its mark");
}

// Callers write Done(change(error), error): error is bound by reference, so the text the change
// puts there is seen here whichever argument is evaluated first.
bool UpdateApplier::Done(bool ok, const std::string& error) const
{
    if (!ok) {
        Log::Error("launcher update: {}", error);
    }
    return ok;
}

void UpdateApplier::Step(std::string_view name) const
{
    if (m_options.beforeStep) {
        m_options.beforeStep(name);
    }
}
