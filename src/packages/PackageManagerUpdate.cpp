// The update check: the launcher's own version, the server's content list for this device and the
// synchronisation of the device with it (removals first, then what is missing or outdated), and
// the update popup with its list. An answer that is not what the server promises counts as a
// failed request: nothing is removed, the list is reloaded from its file and the popup says so.

#include "packages/PackageManager.h"

#include "engine/Log.h"
#include "host/ContentServer.h"
#include "host/HttpRequest.h"
#include "packages/DesktopGames.h"
#include "packages/PackageNames.h"
#include "packages/VersionText.h"
#include "storage/ZRFileManager.h"

#include <fmt/format.h>

using packagenames::TextMember;

namespace {

// An entry of the content list that can be worked with: an object with a display name, an
// installer address and a version that is a version.
bool UsableEntry(const PackageManager::Json& entry)
{
    if (!entry.is_object()) {
        engine::Log::Error("a content list entry that is not an object is skipped");
        return false;
    }
    for (const char* member : {"fullname", "ver", "uri"}) {
        const auto found = entry.find(member);
        if (found == entry.end() || !found->is_string() || found->get<std::string>().empty()) {
            engine::Log::Error("content list entry {} has no \"{}\"; it is skipped", entry.dump(), member);
            return false;
        }
    }
    // The parsed value is dropped here, but the test matters later: InstallCheck dereferences the
    // parse of the same "ver" text without checking it again.
    if (!VersionText::Parse(TextMember(entry, "ver"))) {
        engine::Log::Error("content list entry {}: \"{}\" is not a version; it is skipped",
                           TextMember(entry, "fullname"), TextMember(entry, "ver"));
        return false;
    }
    return true;
}

// The part of an application id after its last ".".
std::string IdTail(const std::string& package)
{
    // "com.example.race" gives "race", a text without a dot comes back whole, and one that ends in
    // a dot gives an empty string.
    const auto dot = package.rfind('.');
    return dot == std::string::npos ? package : package.substr(dot + 1);
}

// The device's version of a list entry; a text that is not a version counts as 1000 (logged).
VersionText DeviceVersion(const PackageManager::Json& entry)
{
    // InstallCheck updates only what is older than the offer, so with 1000 counted here an offered
    // 2.5 leaves the content as it is.
    if (auto version = VersionText::Parse(TextMember(entry, "ver"), true)) {
        return *version;
    }
    engine::Log::Error("{}: the installed version \"{}\" is not a number; it counts as 1000",
                       TextMember(entry, "name"), TextMember(entry, "ver"));
    return VersionText::Single(1000);
}

}  // namespace

bool PackageManager::UpdateRunning() const
{
    // The routine handle covers the check from the launcher request to the popup, because each
    // step awaits the next. Downloads and a factory reset are tracked apart from it, and
    // CanInstallItem refuses on the same answer.
    return IsRoutineRunning(coUpdateCheck) || bIsDownloading || FactoryResetRunning();
}

void PackageManager::UpdateCheck(bool popup, bool boot)
{
    if (UpdateRunning()) {
        // The running one ends with its own popup; the caller's overlay must not wait for this one.
        engine::Log::Error("an update check is already under way; this one is not started");
        if (m_hooks.RunPackageCheck) {
            m_hooks.RunPackageCheck(false);
        }
        return;
    }
    bIsBoot = boot;
    bIsPopup = popup;
    // What an earlier run found is dropped before the first request. The later steps only append
    // to m_stringBuilder, and PopupStep reads an empty one as "nothing to update".
    launcherDownloadVer.clear();
    launcherDownloadUri.clear();
    // The state is taken once at the start and handed to whichever popup ends the run, even if the
    // current state has changed by then; without the hook it is 0.
    nRunState = m_hooks.CurrentState ? m_hooks.CurrentState() : 0;
    m_stringBuilder.clear();
    engine::Log::Info("Update Check!");
    coUpdateCheck = StartRoutine(GetLauncherVer());
}

void PackageManager::UpdateRequestFailed()
{
    LoadThisPackageList(false);
    if (m_hooks.RunPackageCheck) {
        m_hooks.RunPackageCheck(false);
    }
    if (m_hooks.ShowErrorPopup) {
        m_hooks.ShowErrorPopup(std::nullopt, nRunState);
    }
}

engine::Routine PackageManager::GetLauncherVer()
{
    engine::Log::Info("launcher update check.....");
    // The steps awaited from here use the server without testing it again, so a missing one has to
    // end the run at this point.
    if (!m_outside.server) {
        UpdateRequestFailed();
        co_return;
    }
    std::shared_ptr<host::HttpRequest> request = m_outside.server->LauncherCheck();
    auto answered = engine::WaitUntil([request] { return request->IsDone(); });
    co_await answered;
    // Parsing with exceptions off yields a discarded value for broken text, which is not an
    // object. A failed request, a broken body and an answer of the wrong type therefore all end in
    // the branch below.
    const Json answer = request->IsSuccess() ? Json::parse(request->Text(), nullptr, false) : Json();
    if (!answer.is_object() || !VersionText::Parse(TextMember(answer, "ver"))) {
        engine::Log::Error("launcher check failed: {}",
                           request->IsSuccess() ? "the answer has no launcher version" : request->ErrorText());
        UpdateRequestFailed();
        co_return;
    }
    if (answer.contains("icon") && answer["icon"].is_string()) {
        strIconBaseAddress = answer["icon"].get<std::string>();
    }
    const std::string ver = TextMember(answer, "ver");
    const std::optional<VersionText> own = VersionText::Parse(m_outside.launcherVersion);
    // An own version that cannot be parsed, or an answer without an address, offers no launcher
    // update but lets the content check go on. Own 1.4 against 1.5 is offered; 1.5 against 1.5 is
    // not. The answer's version was parsed above, so dereferencing it holds.
    if (own && *own < *VersionText::Parse(ver) && !TextMember(answer, "uri").empty()) {
        ZRFileManager::CreateDirectory("temp");
        // The title goes in with the launcher's line; AddToUpdateList then finds the text filled
        // and does not write a second one.
        m_stringBuilder += std::string(strUpdateTitle) + "\n";
        m_stringBuilder += fmt::format("LAUNCHER VER {}\n", ver);
        launcherDownloadVer = ver;
        launcherDownloadUri = TextMember(answer, "uri");
    }
    co_await GetBasePackageRequest();
}

engine::Routine PackageManager::GetBasePackageRequest()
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
    GetUserPackageData = Json::parse(request->Text(), nullptr, false);
    // An error page with status 200 or a cut-off body must never read as "nothing belongs here".
    if (!GetUserPackageData.is_object() || !GetUserPackageData.contains("package") ||
        !GetUserPackageData["package"].is_array()) {
        engine::Log::Error("the content list answer is not a list of contents; nothing is changed");
        GetUserPackageData = Json();
        UpdateRequestFailed();
        co_return;
    }
    engine::Log::Info("content list base checked");
    co_await LoadThisPackageList(GetUserPackageData);
}

bool PackageManager::PassesInstallTest(const Json& entry) const
{
    // The first record with the entry's full name decides, whatever the server says: "install"
    // false keeps out a content the server marks true, unless "factoryReset" is true. Only a
    // content without a record falls back to the server's own flag.
    const std::string fullname = TextMember(entry, "fullname");
    if (const auto records = m_jObjectUserData.find("item");
        records != m_jObjectUserData.end() && records->is_array()) {
        for (const Json& record : *records) {
            if (record.is_object() && TextMember(record, "name") == fullname) {
                return packagenames::IsTrue(record, "factoryReset") || packagenames::IsTrue(record, "install");
            }
        }
    }
    return packagenames::IsTrue(entry, "install");
}

void PackageManager::AddToUpdateList(const Json& entry)
{
    if (m_stringBuilder.empty()) {
        m_stringBuilder += std::string(strUpdateTitle) + "\n";
    }
    m_stringBuilder += fmt::format("{} VER {}\n", TextMember(entry, "fullname"), TextMember(entry, "ver"));
    apkList.push_back(TextMember(entry, "uri"));
}

engine::Routine PackageManager::LoadThisPackageList(Json js)
{
    // The parameter is held by value, so the list stays valid across the waits below whatever
    // happens to the caller's object.
    const Json packages = js["package"];
    ZRFileManager::CreateDirectory("temp");
    LoadListFile(true);
    CheckPackage();
    // With nothing on the device there is nothing to remove or compare, so each usable and wanted
    // entry goes straight to the update list.
    if (m_jArrayList.empty()) {
        apkList.clear();
        iconList.clear();
        for (const Json& entry : packages) {
            if (UsableEntry(entry) && PassesInstallTest(entry)) {
                AddToUpdateList(entry);
            }
        }
        PopupStep();
        co_return;
    }
    AllUndisableNew();
    engine::Log::Info("package remove check");
    removeApks.clear();
    for (const Json& entry : m_jArrayList) {
        if (!entry.is_object()) {
            continue;
        }
        const std::string name = TextMember(entry, "name");
        const std::string package = TextMember(entry, "package");
        // A desktop entry's package is its program's path: its key is the content's folder.
        const std::string tail =
            IsAndroid() ? IdTail(package) : DesktopGames::KeyOf(m_outside.gamesDir, package).value_or(IdTail(package));
        bool wanted = false;
        // UsableEntry is not asked here on purpose of the outcome: an offer with, say, a bad
        // version cannot be installed, yet it can still keep its content from being removed. An
        // offered content that fails the install test does not count as wanted.
        for (const Json& offered : packages) {
            if (offered.is_object() && (TextMember(offered, "name") == name || TextMember(offered, "name") == tail) &&
                PassesInstallTest(offered)) {
                wanted = true;
                break;
            }
        }
        if (!wanted) {
            RemoveIcon(packagenames::CommandPostIconName(name));
            removeApks.push_back({name, package});
        }
    }
    for (auto item = removeApks.rbegin(); item != removeApks.rend(); ++item) {
        // The index is tested before it is lowered, so three entries are visited as 2, 1, 0 and an
        // empty list not at all. One entry is erased for each removal.
        for (auto i = m_jArrayList.size(); i-- > 0;) {
            if (TextMember(m_jArrayList[i], "package") == item->package) {
                m_jArrayList.erase(i);
                break;
            }
        }
    }
    if (removeApks.empty()) {
        SaveJsonData();
        ListRefresh(0, false);
        co_await engine::WaitSeconds{0.5};
        co_await InstallCheck(packages);
        co_return;
    }
    // The loop suspends for two seconds per content, so it walks a local copy that changes to the
    // member list cannot disturb.
    const std::vector<::RemoveItem> removals = removeApks;
    for (const ::RemoveItem& item : removals) {
        RemovePackage(item, true);
        co_await engine::WaitSeconds{2};
        // With the last argument true only the record is dropped, saved and reported, and the
        // package is not read, so it is left empty. The list entry was already erased above.
        RemoveItem(item.name, {}, true);
    }
    ListRefresh(0, true);
    co_await engine::WaitSeconds{0.5};
    co_await InstallCheck(packages);
}

engine::Routine PackageManager::InstallCheck(Json packages)
{
    engine::Log::Info("package install check");
    apkList.clear();
    iconList.clear();
    for (const Json& entry : packages) {
        if (!UsableEntry(entry) || !PassesInstallTest(entry)) {
            continue;
        }
        const std::string fullname = TextMember(entry, "fullname");
        const Json* installed = nullptr;
        for (const Json& listed : m_jArrayList) {
            if (listed.is_object() &&
                (TextMember(listed, "name") == fullname || IdTail(TextMember(listed, "package")) == fullname)) {
                // The pointer refers into m_jArrayList and stays valid because nothing in this
                // loop changes that list or suspends.
                installed = &listed;
                break;
            }
        }
        if (!installed) {
            AddToUpdateList(entry);
            continue;
        }
        // Installed 1.3 against an offered 1.3 or 1.2 is skipped; installed 1.2 against 1.3 is
        // queued.
        if (DeviceVersion(*installed) >= *VersionText::Parse(TextMember(entry, "ver"))) {
            continue;
        }
        // Only outdated contents add an icon name, so iconList can be shorter than apkList and the
        // two must not be paired by index.
        iconList.push_back(packagenames::CommandPostIconName(TextMember(*installed, "name")));
        AddToUpdateList(entry);
    }
    PopupStep();
    // Nothing is awaited in this body; this statement is what makes it a coroutine that
    // LoadThisPackageList can await.
    co_return;
}

void PackageManager::PopupStep()
{
    bool isLong = true;
    if (m_stringBuilder.empty()) {
        // A boot check stays silent even when a popup was asked for. No popup follows on this
        // path, so the busy overlay is released here.
        if (bIsBoot || !bIsPopup) {
            if (m_hooks.RunPackageCheck) {
                m_hooks.RunPackageCheck(false);
            }
            return;
        }
        m_stringBuilder += std::string(strNotUpdateTitle) + "\n";
        isLong = false;
    }
    if (m_hooks.ShowUpdatePopup) {
        m_hooks.ShowUpdatePopup(m_stringBuilder, isLong, nRunState);
    }
}
