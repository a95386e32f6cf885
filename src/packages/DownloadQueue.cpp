#include "packages/DownloadQueue.h"

#include "engine/Log.h"
#include "host/ContentServer.h"
#include "host/HttpRequest.h"
#include "host/PartialDownloads.h"
#include "packages/DownloadRetry.h"
#include "packages/Installer.h"
#include "packages/PackageNames.h"
#include "packages/PackageRecords.h"
#include "packages/ServerAnswer.h"
#include "storage/ZRFileManager.h"

#include <set>

using packagenames::TextMember;

DownloadQueue::DownloadQueue(engine::Component& owner, const PackageOutside& outside, const PackageHooks& hooks,
                             PackageRecords& records, Installer& installer)
    : m_owner(owner), m_outside(outside), m_hooks(hooks), m_records(records), m_installer(installer)
{
}

void DownloadQueue::SetOffered(Json offered, const std::string& launcherUri)
{
    GetUserPackageData = std::move(offered);
    if (!GetUserPackageData.is_object() || !GetUserPackageData.contains("package") ||
        !GetUserPackageData["package"].is_array()) {
        return;
    }
    std::set<std::string> offeredUris;
    for (const Json& entry : GetUserPackageData["package"]) {
        if (entry.is_object()) {
            offeredUris.insert(TextMember(entry, "uri"));
        }
    }
    if (!launcherUri.empty()) {
        offeredUris.insert(launcherUri);
    }
    host::PartialDownloads::RemoveUnlisted(ZRFileManager::DownloadDir(), offeredUris);
}

void DownloadQueue::Start(const std::string& launcherVer, const std::string& launcherUri)
{
    bIsDownloading = true;
    m_installer.ClearFailed();
    // The update popup must not stay under the progress page: whatever closes the page later
    // opens its own popup, and closing that one returns to the state the run started from.
    PackageHooks::Call(m_hooks.ClosePopup);
    PackageHooks::Call(m_hooks.ProgressStartShow);
    if (!launcherVer.empty() && !launcherUri.empty()) {
        coDownload = m_owner.StartRoutine(GetLauncherPath(launcherVer, launcherUri));
        return;
    }
    NextQueuedOrFinish();
}

void DownloadQueue::StartItem(const std::string& name)
{
    RememberState();
    bIsDownloading = true;
    m_installer.ClearFailed();
    coDownload = m_owner.StartRoutine(GetInstallItem(name));
}

void DownloadQueue::StartFactory(const std::vector<std::filesystem::path>& installers, std::function<void()> finished)
{
    m_factoryFinished = std::move(finished);
    ClearQueue();
    for (const std::filesystem::path& copy : installers) {
        apkList.push_back(copy.string());
    }
    NextQueuedOrFinish();
}

void DownloadQueue::NextQueuedOrFinish()
{
    if (m_installer.FactoryReset()) {
        // The factory reset's queue holds copied installers; empty, the reset ends.
        if (apkList.empty()) {
            if (m_factoryFinished) {
                m_factoryFinished();
            }
            return;
        }
        const std::string installer = apkList.front();
        apkList.pop_front();
        // The reset shows no per-content lines; the name is the one a failure is reported under.
        m_installer.SetContentName(std::filesystem::path(installer).filename().string());
        // The factory set may hold any content, never the launcher.
        m_installer.InstallPackage(installer, {});
        return;
    }
    if (apkList.empty()) {
        FinishRun();
        return;
    }
    const std::string uri = apkList.front();
    apkList.pop_front();
    host::ContentExpectation offeredFor;
    if (!m_offeredFor.empty()) {
        offeredFor = std::move(m_offeredFor.front());
        m_offeredFor.pop_front();
    }
    coDownload = m_owner.StartRoutine(GetApkRequest(uri, {}, false, std::move(offeredFor)));
}

void DownloadQueue::FinishRun()
{
    bIsDownloading = false;
    PackageHooks::Call(m_hooks.ProgressDelayClose, false);
}

// A failed job ends: nothing more is downloaded, installed or removed, and the progress page
// never stays up. A job of the package manager page goes back to that page under the popup.
void DownloadQueue::JobFailed(bool networkError, const std::optional<std::string>& text)
{
    const bool itemCheck = bIsItemCheck;
    bIsDownloading = false;
    bIsItemCheck = false;
    ClearQueue();
    if (networkError && !itemCheck) {
        m_records.LoadThisPackageList(false);
    }
    PackageHooks::Call(m_hooks.ProgressClose);
    if (itemCheck) {
        PackageHooks::Call(m_hooks.ReturnToPackageManagerPage);
    }
    PackageHooks::Call(m_hooks.ShowErrorPopup, text, nRunState);
}

engine::Routine DownloadQueue::GetInstallItem(std::string name)
{
    engine::Log::Info("Install item check");
    bIsItemCheck = true;
    std::shared_ptr<host::HttpRequest> request = m_outside.server ? m_outside.server->GetInstallItem(name) : nullptr;
    if (request) {
        auto answered = engine::WaitUntil([request] { return request->IsDone(); });
        co_await answered;
    }
    const Json answer = request && request->IsSuccess() ? ServerAnswer::Parse(request->Text(), "VLX.GetInstallItem.php") : Json();
    if (!answer.is_object() || TextMember(answer, "uri").empty() || TextMember(answer, "fullname").empty()) {
        engine::Log::Warning("NetworkError");
        JobFailed(false, std::nullopt);
        co_return;
    }
    // The installer must be the content the operator chose; its records are kept by that name.
    if (TextMember(answer, "fullname") != name) {
        engine::Log::Error("the server answers {} for the content {}; nothing is installed",
                           TextMember(answer, "fullname"), name);
        JobFailed(false, std::nullopt);
        co_return;
    }
    engine::Log::Info("Install item checked");
    const host::ContentExpectation anyContent;
    co_await GetApkRequest(TextMember(answer, "uri"), TextMember(answer, "fullname"), true, anyContent);
}

engine::Routine DownloadQueue::CoDownload(std::string uri, std::filesystem::path target, bool* ok)
{
    *ok = false;
    for (int retry = 0;; ++retry) {
        Attempt attempt = Attempt::Failed;
        std::shared_ptr<host::HttpRequest> request;
        co_await CoTryDownload(uri, target, &attempt, &request);
        if (attempt == Attempt::Complete) {
            *ok = true;
            co_return;
        }
        if (attempt == Attempt::NoSpace) {
            JobFailed(false, std::string(strNoSpace));
            co_return;
        }
        const std::string why = request ? request->ErrorText() : "no content server";
        if (!request || retry == DownloadRetry::kRetries ||
            !DownloadRetry::Retryable(request->GetOutcome(), request->ResponseCode())) {
            engine::Log::Error("download of {} failed: {}", uri, why);
            JobFailed(true, std::nullopt);
            co_return;
        }
        const double wait =
            DownloadRetry::WaitSeconds(retry + 1, m_jitter(m_random), request->RetryAfterSeconds());
        engine::Log::Warning("download of {} failed: {}; try {} of {} in {:.1f} s", uri, why, retry + 1,
                             DownloadRetry::kRetries, wait);
        PackageHooks::Call(m_hooks.ProgressDownload,
                           DownloadProgress{request->DownloadedBytes(), request->TotalBytes(), retry + 1,
                                            DownloadRetry::kRetries});
        co_await engine::WaitSeconds{wait};
    }
}

engine::Routine DownloadQueue::CoTryDownload(std::string uri, std::filesystem::path target, Attempt* attempt,
                                             std::shared_ptr<host::HttpRequest>* made)
{
    *attempt = Attempt::Failed;
    std::error_code ec;
    std::filesystem::create_directories(ZRFileManager::DownloadDir(), ec);
    std::shared_ptr<host::HttpRequest> request =
        m_outside.server ? m_outside.server->DownloadInstaller(uri, target) : nullptr;
    *made = request;
    // The announced size is checked once it is known, which for a small body on a fast line can be
    // only when the whole body is already there: then the stored file goes again.
    bool sizeChecked = false;
    const auto fitsTheFreeSpace = [&] {
        // A resumed download needs room only for the rest.
        std::int64_t size = request && request->TotalBytes() >= 0 ? request->TotalBytes() - request->ResumedBytes() : -1;
        if (request && request->IsSuccess()) {
            std::error_code sizeError;
            const std::uintmax_t stored = std::filesystem::file_size(target, sizeError);
            size = sizeError ? -1 : static_cast<std::int64_t>(stored);
        }
        if (sizeChecked || size < 0) {
            return true;
        }
        sizeChecked = true;
        std::error_code spaceError;
        const std::uintmax_t available = m_outside.freeSpace
                                             ? m_outside.freeSpace()
                                             : std::filesystem::space(ZRFileManager::SharedRoot(), spaceError).available;
        if (spaceError || static_cast<std::uintmax_t>(size) <= available) {
            return true;
        }
        engine::Log::Error("{} needs {} bytes; the shared storage has {} free", uri, size, available);
        return false;
    };
    while (request && !request->IsDone()) {
        if (!fitsTheFreeSpace()) {
            request->Stop();
            *attempt = Attempt::NoSpace;
            co_return;
        }
        PackageHooks::Call(m_hooks.ProgressDownload, DownloadProgress{request->DownloadedBytes(), request->TotalBytes()});
        co_await engine::NextFrame{};
    }
    if (!request || !request->IsSuccess()) {
        co_return;
    }
    if (!fitsTheFreeSpace()) {
        std::filesystem::remove(target, ec);
        *attempt = Attempt::NoSpace;
        co_return;
    }
    PackageHooks::Call(m_hooks.ProgressDownload, DownloadProgress{request->DownloadedBytes(), request->DownloadedBytes()});
    *attempt = Attempt::Complete;
}

engine::Routine DownloadQueue::GetLauncherPath(std::string ver, std::string uri)
{
    engine::Log::Info("launcher {} download", ver);
    PackageHooks::Call(m_hooks.ProgressTable, progresslines::kTableLauncherDownload);
    bool ok = false;
    co_await CoDownload(uri, *ZRFileManager::DownloadPath(packagenames::kLauncherSaveName), &ok);
    if (!ok) {
        co_return;
    }
    PackageHooks::Call(m_hooks.ProgressTable, progresslines::kTableLauncherDownloaded);
    co_await engine::WaitSeconds{3};
    NextQueuedOrFinish();
}

engine::Routine DownloadQueue::GetApkRequest(std::string uri, std::string fullname, bool itemCheck,
                                             host::ContentExpectation offeredFor)
{
    const std::string saveName = host::ContentServer::InstallerSaveName(uri);
    const std::optional<std::filesystem::path> target = ZRFileManager::DownloadPath(saveName);
    // The launcher's bundle has its own name; a content must never overwrite it.
    if (!target || saveName == packagenames::kLauncherSaveName) {
        engine::Log::Error("the installer address {} gives no usable file name; the content is skipped", uri);
        m_installer.AddFailed(fullname.empty() ? uri : fullname);
        NextQueuedOrFinish();
        co_return;
    }
    bIsItemCheck = itemCheck;
    std::string name;
    host::ContentExpectation expected;
    if (!fullname.empty()) {
        ClearQueue();
        name = fullname;
        expected.name = fullname;
    } else {
        // The entry that queued the address names the content; it is the save name's entry
        // unless the address belongs to another content.
        // Plain statements: in this coroutine g++ 12 freed a conditional expression's temporary
        // twice (seen under the address sanitizer).
        if (offeredFor.name.empty()) {
            expected = ExpectedFor(uri, saveName);
        } else {
            expected = offeredFor;
        }
        name = expected.name;
    }
    m_installer.SetContentName(name);
    PackageHooks::Call(m_hooks.ProgressText, name, progresslines::kTextDownload);
    bool ok = false;
    co_await CoDownload(uri, *target, &ok);
    if (!ok) {
        co_return;
    }
    PackageHooks::Call(m_hooks.ProgressText, std::nullopt, progresslines::kTextDownloadComplete);
    co_await engine::NextFrame{};
    co_await engine::NextFrame{};
    m_installer.InstallPackage(target->string(), expected);
}

host::ContentExpectation DownloadQueue::ExpectedFor(const std::string& uri, const std::string& saveName) const
{
    const Json* byName = nullptr;
    if (GetUserPackageData.is_object() && GetUserPackageData.contains("package") &&
        GetUserPackageData["package"].is_array()) {
        for (const Json& entry : GetUserPackageData["package"]) {
            if (!entry.is_object()) {
                continue;
            }
            if (TextMember(entry, "uri") == uri) {
                return {TextMember(entry, "fullname"), TextMember(entry, "name")};
            }
            if (!byName && TextMember(entry, "name") == saveName) {
                byName = &entry;
            }
        }
    }
    // Queued addresses come from the list's entries; without one, the save name's entry speaks.
    return byName ? host::ContentExpectation{TextMember(*byName, "fullname"), saveName} : host::ContentExpectation{};
}
