// The install records ("thumbnail.bin"): which contents the operator wants on this device. They
// are reloaded at start-up and after every finished update run, every installed content is
// marked as wanted, records of contents the server no longer names are pruned, and the records
// are saved after every change and reported to the server.

#include "packages/PackageManager.h"

#include "engine/Log.h"
#include "host/ContentServer.h"
#include "host/DevicePlugin.h"
#include "host/HttpRequest.h"
#include "packages/DesktopGames.h"
#include "packages/PackageNames.h"
#include "storage/StoredDocuments.h"
#include "storage/ZRFileManager.h"

#include <algorithm>
#include <filesystem>

using packagenames::TextMember;

namespace {

PackageManager::Json EmptyRecords()
{
    return PackageManager::Json{{"item", PackageManager::Json::array()}};
}

}  // namespace

void PackageManager::OnInstallDataCheck()
{
    StopRoutine(coInstallDataCheck);
    coInstallDataCheck = StartRoutine(CoOnInstallDataCheck());
}

engine::Routine PackageManager::CoOnInstallDataCheck()
{
    co_await engine::NextFrame{};
    const std::optional<std::string> text = OnInstallDataLoad();
    if (text) {
        engine::Log::Info("{}", *text);
    }
    m_jObjectUserData = text ? Json::parse(*text, nullptr, false) : EmptyRecords();
    if (!m_jObjectUserData.is_object() || !m_jObjectUserData.contains("item") ||
        !m_jObjectUserData["item"].is_array()) {
        m_jObjectUserData = EmptyRecords();
    }
    co_await engine::NextFrame{};
    co_await engine::NextFrame{};
    co_await GetGameNames();
    auto named = engine::WaitUntil([this] { return m_jObjectGameName.is_object(); });
    co_await named;
    // After the names: the desktop's contents are named by the server's name map, and marked
    // before it arrives they would be missed or not, by the timing of the request.
    OnGetDeviceInstallData();
    co_await engine::NextFrame{};
    SetInstallPackagNameClear();
    co_await engine::NextFrame{};
    SetInstallPackageStruct();
}

PackageManager::Json* PackageManager::FindRecord(const std::string& name)
{
    return packagenames::FindByName(m_jObjectUserData["item"], name);
}

// Every installed content is wanted; nothing is saved here.
void PackageManager::OnGetDeviceInstallData()
{
    Json& records = m_jObjectUserData["item"];
    const auto mark = [&](Json found) {
        if (Json* record = packagenames::FindByName(records, TextMember(found, "name"))) {
            if (!record->contains("factoryReset")) {
                (*record)["factoryReset"] = false;
            }
            if (found.contains("ver") && !record->contains("ver")) {
                (*record)["ver"] = found["ver"];
            }
            if (!packagenames::IsTrue(*record, "install")) {
                (*record)["install"] = true;
            }
            return;
        }
        found["install"] = true;
        found["factoryReset"] = false;
        records.push_back(std::move(found));
    };
    if (IsAndroid()) {
        GetInstallPackageIndex();
        for (const int handle : _listPackageIndex) {
            Json info = Json::parse(m_outside.plugin->Packages().GetAPPInfo(handle), nullptr, false);
            if (info.is_object() && !TextMember(info, "name").empty()) {
                mark(std::move(info));
            }
        }
        return;
    }
    for (const DesktopGames::Game& game : DesktopGames::Scan(m_outside.gamesDir, m_jObjectGameName)) {
        mark(Json{{"ver", game.ver}, {"package", game.program.string()}, {"name", game.name}});
    }
}

// Records are pruned only against a name map that names something: an empty map would drop them all.
void PackageManager::SetInstallPackagNameClear()
{
    Json& records = m_jObjectUserData["item"];
    if (m_jObjectGameName.empty()) {
        engine::Log::Error("the content name map is empty; the install records are kept as they are");
    } else {
        for (auto i = records.size(); i-- > 0;) {
            const std::string name = TextMember(records[i], "name");
            const bool known = std::any_of(m_jObjectGameName.begin(), m_jObjectGameName.end(),
                                           [&](const Json& value) { return value.is_string() && value == name; });
            if (!known) {
                records.erase(i);
            }
        }
    }
    SaveAndReportRecords();
}

void PackageManager::SetInstallPackageStruct()
{
    for (const Json& record : m_jObjectUserData["item"]) {
        const std::string name = TextMember(record, "name");
        const bool listed = std::any_of(m_listPackageInstallInformation.begin(), m_listPackageInstallInformation.end(),
                                        [&](const PackageInstallInformation& info) { return info.name == name; });
        if (!listed && !name.empty()) {
            m_listPackageInstallInformation.push_back(
                {nullptr, nullptr, name, TextMember(record, "package"), packagenames::IsTrue(record, "install")});
        }
    }
    for (PackageInstallInformation& info : m_listPackageInstallInformation) {
        info.texture.reset();
        info.sprite.reset();
    }
    for (const PackageInstallInformation& info :
         std::vector<PackageInstallInformation>(m_listPackageInstallInformation)) {
        GetGameThumbnail(info.name, false);
    }
}

void PackageManager::SaveAndReportRecords()
{
    OnInstallDataSave(m_jObjectUserData.dump(2));
    OnSendInstallItem(m_jObjectUserData["item"]);
}

void PackageManager::OnInstallDataSave(const std::string& v)
{
    ZRFileManager::CreateDirectory("thumbnail");
    StoredDocuments::ClearWayFor(ZRFileManager::ThumbnailRecordsPath());
    ZRFileManager::Write(ZRFileManager::ThumbnailRecordsPath(), v);
}

// A device that has no records yet (a fresh one) reads nothing and logs no read error; records
// that cannot be read are left alone, damaged ones kept aside (StoredDocuments).
std::optional<std::string> PackageManager::OnInstallDataLoad() const
{
    const StoredDocuments::Loaded loaded =
        StoredDocuments::Load(ZRFileManager::ThumbnailRecordsPath(), "no install records are used");
    if (loaded.status != StoredDocuments::Loaded::Status::Ok) {
        return std::nullopt;
    }
    return loaded.document.dump();
}

void PackageManager::OnSendInstallItem(const Json& records)
{
    if (!(m_hooks.IsInternet && m_hooks.IsInternet()) || !m_outside.server) {
        return;
    }
    Json copy = records;
    for (Json& record : copy) {
        if (record.is_object()) {
            record.erase("package");
        }
    }
    std::string text = Json{{"item", copy}}.dump();
    std::erase_if(text, [](char ch) { return ch == ' ' || ch == '\r' || ch == '\n' || ch == '\t'; });
    StartRoutine(OnInstallDataUpdate(std::move(text)));
}

engine::Routine PackageManager::OnInstallDataUpdate(std::string mb_item)
{
    std::shared_ptr<host::HttpRequest> request = m_outside.server->InstallCheck(mb_item);
    auto answered = engine::WaitUntil([request] { return request->IsDone(); });
    co_await answered;
    if (!request->IsSuccess()) {
        engine::Log::Warning("get load error");
    }
}
