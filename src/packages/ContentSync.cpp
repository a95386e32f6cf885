#include "packages/ContentSync.h"

#include "engine/Log.h"
#include "host/ContentServer.h"
#include "host/HttpRequest.h"
#include "packages/ContentRemoval.h"
#include "packages/DesktopGames.h"
#include "packages/DownloadQueue.h"
#include "packages/DownloadRun.h"
#include "packages/IconService.h"
#include "packages/InstallRecords.h"
#include "packages/Installer.h"
#include "packages/PackageNames.h"
#include "packages/PackageRecords.h"
#include "packages/RemoveItem.h"
#include "packages/ServerAnswer.h"
#include "packages/VersionText.h"
#include "storage/FailureCount.h"
#include "storage/ZRFileManager.h"

#include <fmt/format.h>

#include <vector>

using packagenames::TextMember;

namespace {

// An entry of the content list that can be worked with: an object with a display name, an
// installer address and a version that is a version.
bool UsableEntry(const ContentSync::Json& entry)
{
    if (!entry.is_object()) {
        FailureCount::Add(FailureKind::Server);
        engine::Log::Error("a content list entry that is not an object is skipped");
        return false;
    }
    for (const char* member : {"fullname", "ver", "uri"}) {
        const auto found = entry.find(member);
        if (found == entry.end() || !found->is_string() || found->get<std::string>().empty()) {
            FailureCount::Add(FailureKind::Server);
            engine::Log::Error("content list entry {} has no \"{}\"; it is skipped", entry.dump(), member);
            return false;
        }
    }
    if (!VersionText::Parse(TextMember(entry, "ver"))) {
        FailureCount::Add(FailureKind::Server);
        engine::Log::Error("content list entry {}: \"{}\" is not a version; it is skipped",
                           TextMember(entry, "fullname"), TextMember(entry, "ver"));
        return false;
    }
    return true;
}

// The part of an application id after its last ".".
std::string IdTail(const std::string& package)
{
    const auto dot = package.rfind('.');
    return dot == std::string::npos ? package : package.substr(dot + 1);
}

// The device's version of a list entry; a text that is not a version counts as 1000 (logged).
VersionText DeviceVersion(const ContentSync::Json& entry)
{
    if (auto version = VersionText::Parse(TextMember(entry, "ver"), true)) {
        return *version;
    }
    engine::Log::Error("{}: the installed version \"{}\" is not a number; it counts as 1000",
                       TextMember(entry, "name"), TextMember(entry, "ver"));
    return VersionText::Single(1000);
}

}  // namespace

ContentSync::ContentSync(engine::Component& owner, const PackageOutside& outside, const PackageHooks& hooks,
                         Parts parts)
    : m_owner(owner), m_outside(outside), m_hooks(hooks), m_parts(parts), m_popup(hooks)
{
}

void ContentSync::UpdateCheck(bool popup, bool boot)
{
    launcherDownloadVer.clear();
    launcherDownloadUri.clear();
    m_parts.run.RememberState();
    m_popup.Start(popup, boot);
    engine::Log::Info("Update Check!");
    coUpdateCheck = m_owner.StartRoutine(GetLauncherVer());
}

void ContentSync::UpdateRequestFailed()
{
    FailureCount::Add(FailureKind::Server);
    m_parts.records.LoadThisPackageList(false);
    PackageHooks::Call(m_hooks.RunPackageCheck, false);
    PackageHooks::Call(m_hooks.ShowErrorPopup, std::nullopt, m_parts.run.ReturnState());
}

engine::Routine ContentSync::GetLauncherVer()
{
    engine::Log::Info("launcher update check.....");
    if (!m_outside.server) {
        UpdateRequestFailed();
        co_return;
    }
    std::shared_ptr<host::HttpRequest> request = m_outside.server->LauncherCheck();
    auto answered = engine::WaitUntil([request] { return request->IsDone(); });
    co_await answered;
    const Json answer = request->IsSuccess() ? ServerAnswer::Parse(request->Text(), "VLX.LauncherCheck.php") : Json();
    if (!answer.is_object() || !VersionText::Parse(TextMember(answer, "ver"))) {
        engine::Log::Error("launcher check failed: {}",
                           request->IsSuccess() ? "the answer has no launcher version" : request->ErrorText());
        UpdateRequestFailed();
        co_return;
    }
    if (answer.contains("icon") && answer["icon"].is_string()) {
        m_parts.icons.SetBaseAddress(answer["icon"].get<std::string>());
    }
    const std::string ver = TextMember(answer, "ver");
    const std::optional<VersionText> own = VersionText::Parse(m_outside.launcherVersion);
    if (own && *own < *VersionText::Parse(ver) && !TextMember(answer, "uri").empty()) {
        ZRFileManager::CreateDirectory("temp");
        m_popup.AddLine(fmt::format("LAUNCHER VER {}", ver));
        launcherDownloadVer = ver;
        launcherDownloadUri = TextMember(answer, "uri");
    }
    co_await GetBasePackageRequest();
}

engine::Routine ContentSync::GetBasePackageRequest()
{
    engine::Log::Info("content list base check");
    std::shared_ptr<host::HttpRequest> request = m_outside.server->BaseCheck();
    auto answered = engine::WaitUntil([request] { return request->IsDone(); });
    co_await answered;
    if (!request->IsSuccess()) {
        engine::Log::Warning("NetworkError");
        UpdateRequestFailed();
        co_return;
    }
    Json offered = ServerAnswer::Parse(request->Text(), "VLX.BaseCheck.php");
    // An error page with status 200 or a cut-off body must never read as "nothing belongs here".
    if (!offered.is_object() || !offered.contains("package") || !offered["package"].is_array()) {
        engine::Log::Error("the content list answer is not a list of contents; nothing is changed");
        m_parts.queue.SetOffered(Json(), {});
        UpdateRequestFailed();
        co_return;
    }
    m_parts.queue.SetOffered(offered, launcherDownloadUri);
    engine::Log::Info("content list base checked");
    co_await LoadThisPackageList(std::move(offered));
}

void ContentSync::AddToUpdateList(const Json& entry)
{
    m_popup.AddLine(fmt::format("{} VER {}", TextMember(entry, "fullname"), TextMember(entry, "ver")));
    m_parts.queue.Enqueue(TextMember(entry, "uri"), {TextMember(entry, "fullname"), TextMember(entry, "name")});
}

engine::Routine ContentSync::LoadThisPackageList(Json js)
{
    const Json packages = js["package"];
    ZRFileManager::CreateDirectory("temp");
    StoredPackageList& stored = m_parts.records.Stored();
    stored.LoadListFile(true);
    m_parts.records.CheckPackage();
    if (stored.jArrayList().empty()) {
        m_parts.queue.ClearQueue();
        m_parts.installer.Outdated().Clear();
        for (const Json& entry : packages) {
            if (UsableEntry(entry) && m_parts.installRecords.PassesInstallTest(entry)) {
                AddToUpdateList(entry);
            }
        }
        m_popup.PopupStep(m_parts.run.ReturnState());
        co_return;
    }
    stored.AllUndisableNew();
    engine::Log::Info("package remove check");
    const std::vector<::RemoveItem> removeApks = Unwanted(packages);
    for (auto item = removeApks.rbegin(); item != removeApks.rend(); ++item) {
        stored.Erase("package", item->package);
    }
    if (removeApks.empty()) {
        stored.SaveJsonData();
        m_parts.records.ListRefresh(0, false);
        co_await engine::WaitSeconds{0.5};
        co_await InstallCheck(packages);
        co_return;
    }
    for (const ::RemoveItem& item : removeApks) {
        m_parts.removal.RemovePackage(item, true);
        co_await engine::WaitSeconds{2};
        m_parts.installRecords.Drop(item.name);
    }
    m_parts.records.ListRefresh(0, true);
    co_await engine::WaitSeconds{0.5};
    co_await InstallCheck(packages);
}

// Every listed content that no offered entry (by display name or by its id's or folder's key) wants
// any more, its command post icon deleted.
std::vector<::RemoveItem> ContentSync::Unwanted(const Json& packages)
{
    std::vector<::RemoveItem> removeApks;
    // A server that answers an empty list has lost its records far more likely than the device
    // lost every content: removals are only ever made against a list that names something.
    const bool removalsAllowed = !packages.empty();
    if (!removalsAllowed) {
        FailureCount::Add(FailureKind::Server);
        engine::Log::Error("the content list is empty; no content is removed");
    }
    static const Json kNothing = Json::array();
    for (const Json& entry : removalsAllowed ? m_parts.records.Stored().jArrayList() : kNothing) {
        if (!entry.is_object()) {
            continue;
        }
        const std::string name = TextMember(entry, "name");
        const std::string package = TextMember(entry, "package");
        // A desktop entry's package is its program's path: its key is the content's folder.
        const std::string tail = m_outside.IsAndroid()
                                     ? IdTail(package)
                                     : DesktopGames::KeyOf(m_outside.gamesDir, package).value_or(IdTail(package));
        bool wanted = false;
        for (const Json& offered : packages) {
            if (offered.is_object() && (TextMember(offered, "name") == name || TextMember(offered, "name") == tail) &&
                m_parts.installRecords.PassesInstallTest(offered)) {
                wanted = true;
                break;
            }
        }
        if (!wanted) {
            m_parts.icons.RemoveIcon(packagenames::CommandPostIconName(name));
            removeApks.push_back({name, package});
        }
    }
    return removeApks;
}

engine::Routine ContentSync::InstallCheck(Json packages)
{
    engine::Log::Info("package install check");
    m_parts.queue.ClearQueue();
    m_parts.installer.Outdated().Clear();
    const Json& listed = m_parts.records.Stored().jArrayList();
    for (const Json& entry : packages) {
        if (!UsableEntry(entry) || !m_parts.installRecords.PassesInstallTest(entry)) {
            continue;
        }
        const std::string fullname = TextMember(entry, "fullname");
        const Json* installed = nullptr;
        for (const Json& candidate : listed) {
            if (candidate.is_object() &&
                (TextMember(candidate, "name") == fullname || IdTail(TextMember(candidate, "package")) == fullname)) {
                installed = &candidate;
                break;
            }
        }
        if (!installed) {
            AddToUpdateList(entry);
            continue;
        }
        if (DeviceVersion(*installed) >= *VersionText::Parse(TextMember(entry, "ver"))) {
            continue;
        }
        m_parts.installer.Outdated().Add(packagenames::CommandPostIconName(TextMember(*installed, "name")));
        AddToUpdateList(entry);
    }
    m_popup.PopupStep(m_parts.run.ReturnState());
    co_return;
}
