/*
 * Treats the folders below the contents folder as the record of what is installed: GetList and
 * RunApp read them afresh, so no index file has to agree with them. InstallAPK, MoveData and
 * DeleteApk only queue a job; the job works through Install, MoveDataNow or Remove and leaves its
 * text in m_results, which Poll hands to the handlers. Install and Remove use hidden work folders
 * beside the contents and change the list by renames. Initialize has to come before the first job,
 * because Recover takes such hidden folders for leftovers.
 */
#include "host/LinuxPackageList.h"

#include "engine/Log.h"
#include "host/DeploymentSettings.h"
#include "host/MakerKey.h"
#include "host/ManifestFile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <thread>

namespace host {
namespace {

// Application ids and content numbers name folders: only plain names pass.
bool PlainName(const std::string& text)
{
    // Refusing a leading dot keeps out "." and ".." as well as the hidden work folders, and '/'
    // cannot pass, so the name stays one folder below its parent: "com.kestrion.game001" passes,
    // "../x" does not. The cast is needed because isalnum is undefined for negative char values.
    return !text.empty() && text.size() <= 200 && text.front() != '.' &&
           std::all_of(text.begin(), text.end(), [](char ch) {
               return std::isalnum(static_cast<unsigned char>(ch)) || ch == '.' || ch == '_' || ch == '-';
           });
}

// A fresh hidden folder below parent, for work that must not show in the list until it is done.
std::filesystem::path MakeWorkFolder(const std::filesystem::path& parent, const char* kind, std::string& error)
{
    // mkdtemp overwrites the X's in place, so it needs a writable buffer; kind "install" gives a
    // name such as ".install-a1B2c3". Recover looks for that prefix. An empty path returned means
    // failure, with the reason in error.
    std::string pattern = (parent / (std::string(".") + kind + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) {
        error = "cannot make a folder in " + parent.string() + ": " + std::strerror(errno);
        return {};
    }
    return pattern;
}

// Moves every entry of source into target, replacing what is there; across file systems by copy.
bool MoveInto(const std::filesystem::path& source, const std::filesystem::path& target, std::string& error)
{
    // Entries move one at a time, so a failure part-way leaves the earlier ones in target and the
    // rest in source.
    std::error_code ec;
    std::filesystem::create_directories(target, ec);
    for (const auto& entry : std::filesystem::directory_iterator(source, ec)) {
        const std::filesystem::path destination = target / entry.path().filename();
        // rename cannot replace a folder that has entries, so the old entry goes first. A
        // sub-folder is therefore replaced as a whole, not merged.
        std::filesystem::remove_all(destination, ec);
        std::filesystem::rename(entry.path(), destination, ec);
        if (ec) {
            // rename fails between file systems. The source entry is deleted only after its copy
            // has succeeded.
            std::filesystem::copy(entry.path(), destination, std::filesystem::copy_options::recursive, ec);
            if (!ec) {
                std::filesystem::remove_all(entry.path(), ec);
            }
        }
        if (ec) {
            error = "cannot move " + entry.path().string() + ": " + ec.message();
            return false;
        }
    }
    // A failed entry has already returned above, so an error here means that source could not be
    // opened and the loop had nothing to walk.
    if (ec) {
        error = "cannot read " + source.string() + ": " + ec.message();
        return false;
    }
    std::filesystem::remove(source, ec);
    return true;
}

}  // namespace

// pauseBetweenRenames keeps its default of 0, so an install set up from the settings does not
// pause.
LinuxPackageList::Options LinuxPackageList::Options::FromSettings(const DeploymentSettings& settings)
{
    return {settings.contentsDir, settings.publicKeyFile, settings.sharedRoot};
}

// Only a reference to runner is kept, so the runner must outlive this object.
LinuxPackageList::LinuxPackageList(Options options, ProcessRunner& runner)
    : m_options(std::move(options)), m_runner(runner)
{
}

LinuxPackageList::~LinuxPackageList() = default;

bool LinuxPackageList::Initialize()
{
    std::error_code ec;
    std::filesystem::create_directories(m_options.contentsDir, ec);
    if (ec) {
        engine::Log::Error("cannot make the contents folder {}: {}", m_options.contentsDir.string(), ec.message());
        return false;
    }
    Recover();
    return true;
}

// An install is put back only when its work folder has an "old" with a readable manifest and the
// content's own folder is absent. If that folder exists, "old" is deleted with the work folder.
// Removals keep their files under "content", not "old", so an interrupted removal is completed,
// not undone.
void LinuxPackageList::Recover()
{
    std::error_code ec;
    // The paths are gathered first because the loop below renames folders within contentsDir, and
    // a directory iterator need not show such changes consistently.
    std::vector<std::filesystem::path> leftovers;
    for (const auto& entry : std::filesystem::directory_iterator(m_options.contentsDir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".install-") || name.starts_with(".remove-")) {
            leftovers.push_back(entry.path());
        }
    }
    for (const std::filesystem::path& work : leftovers) {
        // An install's "old" is the previous version, moved out just before the new one came in.
        const std::filesystem::path old = work / "old";
        const std::optional<BundleManifest> manifest =
            std::filesystem::is_directory(old, ec) ? ManifestFile::Read(old / ContentBundle::kManifestName).manifest
                                                   : std::nullopt;
        if (manifest && PlainName(manifest->package) && !std::filesystem::exists(ContentFolder(manifest->package), ec)) {
            std::filesystem::rename(old, ContentFolder(manifest->package), ec);
            engine::Log::Error("an interrupted install of {}: its previous version {} is put back", manifest->package,
                               manifest->ver);
        }
        // Deleting a large folder can take long, so it runs as a job. It is queued after the
        // rename above, or the previous version would be deleted with its work folder.
        m_jobs.Queue([work] {
            std::error_code removeError;
            std::filesystem::remove_all(work, removeError);
        });
    }
}

std::vector<LinuxPackageList::Installed> LinuxPackageList::ReadInstalled() const
{
    std::vector<Installed> installed;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(m_options.contentsDir, ec)) {
        const std::string id = entry.path().filename().string();
        if (!entry.is_directory() || !PlainName(id)) {
            continue;  // hidden work folders of installs and removals in progress
        }
        ManifestFile::Result read = ManifestFile::Read(entry.path() / ContentBundle::kManifestName);
        // The folder name must equal the manifest's id, because other methods find a content
        // through ContentFolder(id) alone. A copy named "game001-backup" would otherwise be listed
        // under an id that leads to a different folder.
        if (!read.manifest || read.manifest->package != id) {
            engine::Log::Error("the content folder {} is not an installed content: {}", entry.path().string(),
                               read.manifest ? "its id differs" : read.error);
            continue;
        }
        installed.push_back({std::move(*read.manifest), entry.path()});
    }
    // Directory order is unspecified; sorting by id gives the same contents the same indices.
    std::sort(installed.begin(), installed.end(),
              [](const Installed& a, const Installed& b) { return a.manifest.package < b.manifest.package; });
    return installed;
}

// An index is a position among the matches: with "a.tool", "com.kestrion.game001" and
// "com.kestrion.game002" installed, "kestrion.game" gives 0 and 1. Each call replaces m_listed, so
// earlier indices no longer hold. An empty text matches every content.
std::vector<int> LinuxPackageList::GetList(const std::string& idPrefix)
{
    m_listed.clear();
    std::vector<int> indices;
    for (Installed& content : ReadInstalled()) {
        if (content.manifest.package.find(idPrefix) != std::string::npos) {
            indices.push_back(static_cast<int>(m_listed.size()));
            m_listed.push_back(std::move(content));
        }
    }
    return indices;
}

// Answers from the copy made by the last GetList, so it can still describe a content removed since
// then.
std::string LinuxPackageList::GetAPPInfo(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_listed.size()) {
        engine::Log::Error("GetAPPInfo: no content {}", index);
        return "{}";
    }
    const BundleManifest& manifest = m_listed[static_cast<std::size_t>(index)].manifest;
    nlohmann::ordered_json info;
    info["name"] = manifest.name;
    info["ver"] = manifest.ver;
    info["package"] = manifest.package;
    return info.dump();
}

std::string LinuxPackageList::InstallAPK(const std::string& installerPath, const ContentExpectation& expected)
{
    engine::Log::Info("InstallAPK {}", installerPath);
    // The job holds copies of the path and the expectation, because the caller's references may be
    // gone when the worker runs it.
    m_jobs.Queue([this, installer = std::filesystem::path(installerPath), expected] {
        Report(Handler::InstallSuccess, Install(installer, expected));
    });
    return "Installing";
}

// Runs on the worker. Up to the renames the installed version is untouched, so an unreadable key
// or a refused bundle leaves it as it was. The key is read for each install, so a changed key file
// counts without a restart.
std::string LinuxPackageList::Install(const std::filesystem::path& installer, const ContentExpectation& expected)
{
    const MakerKey::Result key = MakerKey::Read(m_options.publicKeyFile);
    if (!key.Ok()) {
        return "Failure: the maker's key cannot be read: " + key.reason;
    }
    std::string error;
    const std::filesystem::path work = MakeWorkFolder(m_options.contentsDir, "install", error);
    if (work.empty()) {
        return "Failure: " + error;
    }
    std::error_code ec;
    const std::filesystem::path unpacked = work / "content";
    auto manifest = ContentBundle::Unpack(installer, key.pem, unpacked, error);
    // Resetting the manifest sends a bundle that unpacked but is not the expected content through
    // the same exit as one that failed to unpack.
    if (manifest && !expected.Admits(*manifest, error)) {
        manifest.reset();
    }
    if (!manifest) {
        std::filesystem::remove_all(work, ec);
        engine::Log::Error("install of {} refused: {}", installer.string(), error);
        return "Failure: " + error;
    }
    // The old version leaves in one rename and the new one arrives in another, so the list never
    // shows a half-installed content.
    const std::filesystem::path target = ContentFolder(manifest->package);
    // work lies below contentsDir, which keeps both renames within one file system. Recover
    // depends on the name "old".
    const std::filesystem::path old = work / "old";
    if (std::filesystem::exists(target, ec)) {
        std::filesystem::rename(target, old, ec);
    }
    if (m_options.pauseBetweenRenames.count() > 0) {
        std::this_thread::sleep_for(m_options.pauseBetweenRenames);
    }
    // With no earlier version ec is clear and the new one simply moves in. If the old version
    // could not leave, ec is set and this rename is skipped.
    if (!ec) {
        std::filesystem::rename(unpacked, target, ec);
    }
    if (ec) {
        // Puts the previous version back only if it had left and nothing took its place. This has
        // to precede the removal of work, which contains old.
        if (std::filesystem::exists(old) && !std::filesystem::exists(target)) {
            std::filesystem::rename(old, target);
        }
        std::filesystem::remove_all(work, ec);
        return "Failure: cannot put the content into " + target.string();
    }
    // What remains in work is the previous version, if there was one, with everything in its
    // folder, "data" included.
    std::filesystem::remove_all(work, ec);
    engine::Log::Info("installed {} {} ({})", manifest->name, manifest->ver, manifest->package);
    return "Success";
}

std::string LinuxPackageList::MoveData(const std::string& contentNumber)
{
    m_jobs.Queue([this, contentNumber] { Report(Handler::CmdResult, MoveDataNow(contentNumber)); });
    return "Queued";
}

std::string LinuxPackageList::MoveDataNow(const std::string& contentNumber)
{
    // The check covers the joined id, so "001" gives "com.kestrion.game001" and a number
    // containing '/' is refused before any path is built from it.
    const std::string id = "com.kestrion.game" + contentNumber;
    if (!PlainName(id)) {
        return "MoveData Fail: bad content number";
    }
    const std::filesystem::path source = m_options.sharedRoot / "QDV/Temp" / id;
    const std::filesystem::path content = ContentFolder(id);
    std::error_code ec;
    // Without the test for the content folder, MoveInto would create one that has data but no
    // manifest.
    if (!std::filesystem::is_directory(source, ec) || !std::filesystem::is_directory(content, ec)) {
        return "MoveData Fail: " + id + " has no waiting data or is not installed";
    }
    std::string error;
    if (!MoveInto(source, content / "data", error)) {
        return "MoveData Fail: " + error;
    }
    return "MoveData Success";
}

void LinuxPackageList::DeleteApk(const std::string& applicationId)
{
    engine::Log::Info("DeleteApk {}", applicationId);
    m_jobs.Queue([this, applicationId] { Report(Handler::CmdResult, Remove(applicationId)); });
}

std::string LinuxPackageList::Remove(const std::string& applicationId)
{
    const std::filesystem::path folder = ContentFolder(applicationId);
    std::error_code ec;
    if (!PlainName(applicationId) || !std::filesystem::is_directory(folder, ec)) {
        return "Delete Fail: " + applicationId + " is not installed";
    }
    std::string error;
    const std::filesystem::path work = MakeWorkFolder(m_options.contentsDir, "remove", error);
    if (work.empty()) {
        return "Delete Fail: " + error;
    }
    // Out of the list in one rename, then deleted at leisure.
    std::filesystem::rename(folder, work / "content", ec);
    std::filesystem::remove_all(work, ec);
    // Success means that the folder has left the list. A failed rename leaves it there and is
    // reported; files left in the work folder are not, and the next Recover deletes them.
    if (std::filesystem::exists(folder)) {
        return "Delete Fail: cannot remove " + folder.string();
    }
    engine::Log::Info("removed {}", applicationId);
    return "Delete Success";
}

// Works at once on the caller's thread, not through the queue.
bool LinuxPackageList::WriteExternalStorage(const std::string& applicationId)
{
    const std::filesystem::path folder = ContentFolder(applicationId);
    std::error_code ec;
    if (!PlainName(applicationId) || !std::filesystem::is_directory(folder, ec)) {
        return false;
    }
    std::filesystem::create_directories(folder / "data", ec);
    // create_directories returns false for a folder that already exists, so the error code
    // decides.
    return !ec;
}

bool LinuxPackageList::RunApp(const std::string& applicationId)
{
    if (!PlainName(applicationId)) {
        engine::Log::Error("RunApp: {} is not an application id", applicationId);
        return false;
    }
    // Reads the disk and not m_listed, so no GetList is needed first and contents installed since
    // the last one are found.
    for (const Installed& content : ReadInstalled()) {
        if (content.manifest.package != applicationId) {
            continue;
        }
        if (content.manifest.program.empty()) {
            engine::Log::Error("RunApp: {} has no program", applicationId);
            return false;
        }
        std::string error;
        if (!m_runner.Start(content.folder / content.manifest.program, {}, content.folder, error)) {
            engine::Log::Error("RunApp: {}", error);
            return false;
        }
        return true;
    }
    engine::Log::Error("RunApp: {} is not installed", applicationId);
    return false;
}

void LinuxPackageList::CleanRam()
{
    ::malloc_trim(0);
}

// m_handlers has no lock, so this belongs on the thread that calls Poll.
void LinuxPackageList::SetHandlers(PackageHandlers handlers)
{
    m_handlers = std::move(handlers);
}

void LinuxPackageList::Poll()
{
    std::vector<std::pair<Handler, std::string>> results;
    {
        // The lock covers only the swap. Handlers run without it, so they can queue new work or
        // call IsBusy, which takes the same mutex, and the worker can report meanwhile. A result
        // whose handler is not set is dropped.
        std::lock_guard lock(m_mutex);
        results.swap(m_results);
    }
    for (auto& [handler, text] : results) {
        const auto& call = handler == Handler::InstallSuccess ? m_handlers.GetInstallSuccess : m_handlers.GetCmdResult;
        if (call) {
            call(text);
        }
    }
}

// Asking in the other order could find no result, then miss a job that reports and ends in
// between, and answer false with a result still waiting.
bool LinuxPackageList::IsBusy() const
{
    // The jobs first: a finished job has reported before the queue says it is idle.
    if (m_jobs.IsBusy()) {
        return true;
    }
    std::lock_guard lock(m_mutex);
    return !m_results.empty();
}

void LinuxPackageList::Report(Handler handler, std::string text)
{
    std::lock_guard lock(m_mutex);
    m_results.emplace_back(handler, std::move(text));
}

std::filesystem::path LinuxPackageList::ContentFolder(const std::string& applicationId) const
{
    return m_options.contentsDir / applicationId;
}

}  // namespace host
