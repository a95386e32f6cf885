// The package manager page's commands: installing one content (wanted again, its installer asked
// of the server, downloaded and installed with the progress shown) and uninstalling one (not
// wanted any more, removed from the device, its completion shown on the progress page after a
// while), and dropping the record of a content that the synchronisation removed.

#include "packages/PackageManager.h"

#include "engine/Log.h"
#include "engine/World.h"
#include "host/ContentServer.h"
#include "host/DevicePlugin.h"
#include "host/HttpRequest.h"
#include "packages/PackageNames.h"
#include "storage/Config.h"

#include <algorithm>

using packagenames::TextMember;

namespace {

constexpr double kRemoveCheckSeconds = 10.0;

}  // namespace

void PackageManager::InstallItem(const std::string& name)
{
    if (!CanInstallItem(name)) {
        engine::Log::Error("{} is not installed now: {}", name,
                           UpdateRunning() ? "an update run is under way" : "it has no install record");
        return;
    }
    (*FindRecord(name))["install"] = true;
    nRunState = m_hooks.CurrentState ? m_hooks.CurrentState() : 0;
    bIsDownloading = true;
    m_failedInstalls.clear();
    coDownload = StartRoutine(GetInstallItem(name));
    for (PackageInstallInformation& info : m_listPackageInstallInformation) {
        if (info.name == name) {
            info.install = true;
            break;
        }
    }
    SaveAndReportRecords();
}

bool PackageManager::CanInstallItem(const std::string& name) const
{
    if (UpdateRunning()) {
        return false;
    }
    const auto records = m_jObjectUserData.find("item");
    return records != m_jObjectUserData.end() && records->is_array() &&
           std::any_of(records->begin(), records->end(),
                       [&](const Json& record) { return record.is_object() && TextMember(record, "name") == name; });
}

engine::Routine PackageManager::GetInstallItem(std::string name)
{
    engine::Log::Info("Install item check");
    bIsItemCheck = true;
    std::shared_ptr<host::HttpRequest> request = m_outside.server ? m_outside.server->GetInstallItem(name) : nullptr;
    if (request) {
        auto answered = engine::WaitUntil([request] { return request->IsDone(); });
        co_await answered;
    }
    const Json answer = request && request->IsSuccess() ? Json::parse(request->Text(), nullptr, false) : Json();
    if (!answer.is_object() || TextMember(answer, "uri").empty() || TextMember(answer, "fullname").empty()) {
        engine::Log::Warning("NetworkError");
        JobFailed(false, std::nullopt);
        co_return;
    }
    engine::Log::Info("Install item checked");
    co_await GetApkRequest(TextMember(answer, "uri"), TextMember(answer, "fullname"), true);
}

void PackageManager::RemoveItem(const std::string& name, const std::string& package, bool remove)
{
    Json& records = m_jObjectUserData["item"];
    if (remove) {
        for (auto i = records.size(); i-- > 0;) {
            if (TextMember(records[i], "name") == name) {
                records.erase(i);
                break;
            }
        }
        SaveAndReportRecords();
        SetInstallPackageStruct();
        return;
    }
    if (Json* record = FindRecord(name)) {
        (*record)["install"] = false;
    }
    for (PackageInstallInformation& info : m_listPackageInstallInformation) {
        if (info.name == name) {
            info.install = false;
            break;
        }
    }
    SaveAndReportRecords();
    for (auto i = m_jArrayList.size(); i-- > 0;) {
        if (TextMember(m_jArrayList[i], "name") == name) {
            m_jArrayList.erase(i);
            break;
        }
    }
    RemoveIcon(name);
    if (name == kJoystickPackage) {
        Config::Instance()->CheckUsingJoystick(false);
    }
    RemovePackage({name, package}, false);
    SetPackageStruct();
    SortPackageList(m_hooks.CommandPostTab ? m_hooks.CommandPostTab() : m_sortIndex);
}

// The plugin removes in the background; after a while the device's list is read again and the
// progress page is told, which then says whether the content is gone.
engine::Routine PackageManager::CoDelayRemoveCheck(::RemoveItem item)
{
    double waited = 0;
    while (waited <= kRemoveCheckSeconds) {
        co_await engine::NextFrame{};
        waited += GetWorld().DeltaTime();
    }
    if (m_hooks.RemoveFinished) {
        m_hooks.RemoveFinished(item.name, item.package);
    }
    CheckPackage();
    SetPackageStruct();
    SortPackageList(m_sortIndex);
}

// On the desktop nothing removes a content's program, so it counts as installed while it exists.
bool PackageManager::IsInstalled(const std::string& package)
{
    return InstalledAmong({package}).contains(package);
}

std::set<std::string> PackageManager::InstalledAmong(const std::vector<std::string>& packages)
{
    std::set<std::string> installed;
    if (!IsAndroid()) {
        for (const std::string& package : packages) {
            std::error_code ec;
            if (!package.empty() && std::filesystem::exists(package, ec)) {
                installed.insert(package);
            }
        }
        return installed;
    }
    std::set<std::string> onDevice;
    GetInstallPackageIndex();
    for (const int handle : _listPackageIndex) {
        const Json info = Json::parse(m_outside.plugin->Packages().GetAPPInfo(handle), nullptr, false);
        if (info.is_object()) {
            onDevice.insert(TextMember(info, "package"));
        }
    }
    for (const std::string& package : packages) {
        if (!package.empty() && onDevice.contains(package)) {
            installed.insert(package);
        }
    }
    return installed;
}
