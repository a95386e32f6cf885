#include "packages/DownloadQueue.h"

#include "engine/Log.h"
#include "host/ContentServer.h"
#include "host/HttpRequest.h"
#include "packages/DownloadRun.h"
#include "packages/FailedInstallList.h"
#include "packages/Installer.h"
#include "packages/PackageNames.h"
#include "packages/ServerAnswer.h"
#include "storage/FailureCount.h"
#include "storage/ZRFileManager.h"

using packagenames::TextMember;
using Json = nlohmann::ordered_json;

DownloadQueue::DownloadQueue(engine::Component& owner, const PackageOutside& outside, const PackageHooks& hooks,
                             DownloadRun& run, Installer& installer, FailedInstallList& failed)
    : m_owner(owner), m_outside(outside), m_hooks(hooks), m_run(run), m_installer(installer), m_failed(failed),
      m_transfer(outside, hooks)
{
}

void DownloadQueue::Start(const std::string& launcherVer, const std::string& launcherUri)
{
    m_run.Begin();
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
    m_run.RememberState();
    m_run.Begin();
    coDownload = m_owner.StartRoutine(GetInstallItem(name));
}

void DownloadQueue::StartFactory(const std::vector<std::filesystem::path>& installers, std::function<void()> finished)
{
    m_factoryFinished = std::move(finished);
    ClearQueue();
    for (const std::filesystem::path& copy : installers) {
        m_offered.Add(copy.string());
    }
    NextQueuedOrFinish();
}

void DownloadQueue::NextQueuedOrFinish()
{
    if (m_installer.FactoryReset()) {
        // The factory reset's queue holds copied installers; empty, the reset ends.
        if (m_offered.Empty()) {
            if (m_factoryFinished) {
                m_factoryFinished();
            }
            return;
        }
        const std::string installer = m_offered.TakeFirst().first;
        // The reset shows no per-content lines; the name is the one a failure is reported under.
        m_installer.SetContentName(std::filesystem::path(installer).filename().string());
        // The factory set may hold any content, never the launcher.
        m_installer.InstallPackage(installer, {});
        return;
    }
    if (m_offered.Empty()) {
        m_run.Finish();
        return;
    }
    auto [uri, offeredFor] = m_offered.TakeFirst();
    coDownload = m_owner.StartRoutine(GetApkRequest(std::move(uri), {}, false, std::move(offeredFor)));
}

// A failed job ends the run; what is still queued is dropped with it.
void DownloadQueue::JobFailed(bool networkError, const std::optional<std::string>& text)
{
    ClearQueue();
    m_run.Fail(networkError, text);
}

engine::Routine DownloadQueue::GetInstallItem(std::string name)
{
    engine::Log::Info("Install item check");
    m_run.SetPageJob(true);
    std::shared_ptr<host::HttpRequest> request = m_outside.server ? m_outside.server->GetInstallItem(name) : nullptr;
    if (request) {
        auto answered = engine::WaitUntil([request] { return request->IsDone(); });
        co_await answered;
    }
    const Json answer = request && request->IsSuccess() ? ServerAnswer::Parse(request->Text(), "VLX.GetInstallItem.php") : Json();
    if (!answer.is_object() || TextMember(answer, "uri").empty() || TextMember(answer, "fullname").empty()) {
        FailureCount::Add(FailureKind::Server);
        engine::Log::Warning("NetworkError");
        JobFailed(false, std::nullopt);
        co_return;
    }
    // The installer must be the content the operator chose; its records are kept by that name.
    if (TextMember(answer, "fullname") != name) {
        FailureCount::Add(FailureKind::Server);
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
    InstallerTransfer::Result result = InstallerTransfer::Result::Failed;
    co_await m_transfer.CoDownload(std::move(uri), std::move(target), &result);
    *ok = result == InstallerTransfer::Result::Complete;
    if (result == InstallerTransfer::Result::NoSpace) {
        JobFailed(false, std::string(InstallerTransfer::strNoSpace));
    } else if (!*ok) {
        JobFailed(true, std::nullopt);
    }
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
        m_failed.Add(fullname.empty() ? uri : fullname);
        NextQueuedOrFinish();
        co_return;
    }
    m_run.SetPageJob(itemCheck);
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
            expected = m_offered.ExpectedFor(uri, saveName);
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
