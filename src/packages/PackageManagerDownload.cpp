// The downloads of an update run, one after the other: the launcher's own installer first (kept
// as the launcher bundle that the device installs at its next start), then each content's
// installer, which is installed as soon as it is complete. Every installer is streamed to a
// temporary file that the HTTP client renames into place only when the whole body arrived, and a
// body announced larger than the free shared storage is not downloaded at all.

#include "packages/PackageManager.h"

#include "engine/Log.h"
#include "host/ContentServer.h"
#include "host/HttpRequest.h"
#include "packages/PackageNames.h"
#include "storage/ZRFileManager.h"

using packagenames::TextMember;

void PackageManager::UpdateStart()
{
    if (bIsDownloading) {
        engine::Log::Error("the downloads are already under way");
        return;
    }
    const bool launcher = !launcherDownloadVer.empty() && !launcherDownloadUri.empty();
    if (!launcher && apkList.empty()) {
        return;
    }
    bIsDownloading = true;
    m_failedInstalls.clear();
    // The update popup must not stay under the progress page: whatever closes the page later
    // opens its own popup, and closing that one returns to the state the run started from.
    if (m_hooks.ClosePopup) {
        m_hooks.ClosePopup();
    }
    if (m_hooks.ProgressStartShow) {
        m_hooks.ProgressStartShow();
    }
    if (launcher) {
        coDownload = StartRoutine(GetLauncherPath(launcherDownloadVer, launcherDownloadUri));
        return;
    }
    NextQueuedOrFinish();
}

void PackageManager::NextQueuedOrFinish()
{
    if (_bIsFactoryReset) {
        NextFactoryInstallOrFinish();
        return;
    }
    if (apkList.empty()) {
        FinishRun();
        return;
    }
    const std::string uri = apkList.front();
    apkList.pop_front();
    coDownload = StartRoutine(GetApkRequest(uri, {}, false));
}

void PackageManager::FinishRun()
{
    bIsDownloading = false;
    if (m_hooks.ProgressDelayClose) {
        m_hooks.ProgressDelayClose(false);
    }
}

// A failed job ends: nothing more is downloaded, installed or removed, and the progress page
// never stays up. A job of the package manager page goes back to that page under the popup.
void PackageManager::JobFailed(bool networkError, const std::optional<std::string>& text)
{
    const bool itemCheck = bIsItemCheck;
    bIsDownloading = false;
    bIsItemCheck = false;
    apkList.clear();
    if (networkError && !itemCheck) {
        LoadThisPackageList(false);
    }
    if (m_hooks.ProgressClose) {
        m_hooks.ProgressClose();
    }
    if (itemCheck && m_hooks.ReturnToPackageManagerPage) {
        m_hooks.ReturnToPackageManagerPage();
    }
    if (m_hooks.ShowErrorPopup) {
        m_hooks.ShowErrorPopup(text, nRunState);
    }
}

engine::Routine PackageManager::CoDownload(std::string uri, std::filesystem::path target, bool* ok)
{
    *ok = false;
    std::error_code ec;
    std::filesystem::create_directories(ZRFileManager::DownloadDir(), ec);
    std::shared_ptr<host::HttpRequest> request =
        m_outside.server ? m_outside.server->DownloadInstaller(uri, target) : nullptr;
    // The announced size is checked once it is known, which for a small body on a fast line can be
    // only when the whole body is already there: then the stored file goes again.
    bool sizeChecked = false;
    const auto fitsTheFreeSpace = [&] {
        std::int64_t size = request ? request->TotalBytes() : -1;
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
            JobFailed(false, std::string(strNoSpace));
            co_return;
        }
        if (m_hooks.ProgressDownload) {
            m_hooks.ProgressDownload({request->DownloadedBytes(), request->TotalBytes()});
        }
        co_await engine::NextFrame{};
    }
    if (!request || !request->IsSuccess()) {
        engine::Log::Error("download of {} failed: {}", uri, request ? request->ErrorText() : "no content server");
        JobFailed(true, std::nullopt);
        co_return;
    }
    if (!fitsTheFreeSpace()) {
        std::filesystem::remove(target, ec);
        JobFailed(false, std::string(strNoSpace));
        co_return;
    }
    if (m_hooks.ProgressDownload) {
        m_hooks.ProgressDownload({request->DownloadedBytes(), request->DownloadedBytes()});
    }
    *ok = true;
}

engine::Routine PackageManager::GetLauncherPath(std::string ver, std::string uri)
{
    engine::Log::Info("launcher {} download", ver);
    if (m_hooks.ProgressTable) {
        m_hooks.ProgressTable(kTableLauncherDownload);
    }
    bool ok = false;
    co_await CoDownload(uri, *ZRFileManager::DownloadPath(kLauncherSaveName), &ok);
    if (!ok) {
        co_return;
    }
    if (m_hooks.ProgressTable) {
        m_hooks.ProgressTable(kTableLauncherDownloaded);
    }
    co_await engine::WaitSeconds{3};
    NextQueuedOrFinish();
}

engine::Routine PackageManager::GetApkRequest(std::string uri, std::string fullname, bool itemCheck)
{
    const std::string saveName = host::ContentServer::InstallerSaveName(uri);
    const std::optional<std::filesystem::path> target = ZRFileManager::DownloadPath(saveName);
    // The launcher's bundle has its own name; a content must never overwrite it.
    if (!target || saveName == kLauncherSaveName) {
        engine::Log::Error("the installer address {} gives no usable file name; the content is skipped", uri);
        m_failedInstalls.push_back(fullname.empty() ? uri : fullname);
        NextQueuedOrFinish();
        co_return;
    }
    bIsItemCheck = itemCheck;
    std::string name;
    if (!fullname.empty()) {
        apkList.clear();
        name = fullname;
    } else if (GetUserPackageData.is_object() && GetUserPackageData.contains("package") &&
               GetUserPackageData["package"].is_array()) {
        for (const Json& entry : GetUserPackageData["package"]) {
            if (entry.is_object() && TextMember(entry, "name") == saveName) {
                name = TextMember(entry, "fullname");
                break;
            }
        }
    }
    strInstallPackageName = name;
    if (m_hooks.ProgressText) {
        m_hooks.ProgressText(name, kTextDownload);
    }
    bool ok = false;
    co_await CoDownload(uri, *target, &ok);
    if (!ok) {
        co_return;
    }
    if (m_hooks.ProgressText) {
        m_hooks.ProgressText(std::nullopt, kTextDownloadComplete);
    }
    co_await engine::NextFrame{};
    co_await engine::NextFrame{};
    InstallPackage(target->string());
}
