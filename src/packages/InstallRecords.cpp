#include "packages/InstallRecords.h"

#include "engine/Log.h"
#include "host/ContentServer.h"
#include "host/HttpRequest.h"
#include "packages/DesktopGames.h"
#include "packages/IconService.h"
#include "packages/PackageNames.h"
#include "packages/PackageRecords.h"
#include "storage/FailureCount.h"
#include "storage/StoredDocuments.h"
#include "storage/ZRFileManager.h"

#include <algorithm>
#include <filesystem>

using packagenames::TextMember;

namespace {

InstallRecords::Json EmptyRecords()
{
    return InstallRecords::Json{{"item", InstallRecords::Json::array()}};
}

}  // namespace

InstallRecords::InstallRecords(engine::Component& owner, const PackageOutside& outside, const PackageHooks& hooks,
                               PackageRecords& records, IconService& icons)
    : m_owner(owner), m_outside(outside), m_hooks(hooks), m_records(records), m_icons(icons)
{
}

void InstallRecords::OnInstallDataCheck()
{
    m_owner.StopRoutine(coInstallDataCheck);
    coInstallDataCheck = m_owner.StartRoutine(CoOnInstallDataCheck());
}

engine::Routine InstallRecords::CoOnInstallDataCheck()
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
    co_await m_records.Names().GetPackagesName(m_outside.server);
    auto named = engine::WaitUntil([this] { return m_records.Names().jObjectGameName().is_object(); });
    co_await named;
    // After the names: the desktop's contents are named by the server's name map, and marked
    // before it arrives they would be missed or not, by the timing of the request.
    OnGetDeviceInstallData();
    co_await engine::NextFrame{};
    SetInstallPackagNameClear();
    co_await engine::NextFrame{};
    SetInstallPackageStruct();
}

InstallRecords::Json* InstallRecords::FindRecord(const std::string& name)
{
    return packagenames::FindByName(m_jObjectUserData["item"], name);
}

bool InstallRecords::HasRecord(const std::string& name) const
{
    const auto records = m_jObjectUserData.find("item");
    return records != m_jObjectUserData.end() && records->is_array() &&
           std::any_of(records->begin(), records->end(),
                       [&](const Json& record) { return record.is_object() && TextMember(record, "name") == name; });
}

bool InstallRecords::PassesInstallTest(const Json& entry) const
{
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

void InstallRecords::SetWanted(const std::string& name, bool wanted)
{
    if (Json* record = FindRecord(name)) {
        (*record)["install"] = wanted;
    }
    for (PackageInstallInformation& info : m_listPackageInstallInformation) {
        if (info.name == name) {
            info.install = wanted;
            break;
        }
    }
    SaveAndReportRecords();
}

void InstallRecords::Drop(const std::string& name)
{
    Json& records = m_jObjectUserData["item"];
    for (auto i = records.size(); i-- > 0;) {
        if (TextMember(records[i], "name") == name) {
            records.erase(i);
            break;
        }
    }
    SaveAndReportRecords();
    SetInstallPackageStruct();
}

// Every installed content is wanted; nothing is saved here.
void InstallRecords::OnGetDeviceInstallData()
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
    if (m_outside.IsAndroid()) {
        for (auto& [handle, info] : m_records.Stored().GetInstallPackageIndex()) {
            if (info.is_object() && !TextMember(info, "name").empty()) {
                mark(std::move(info));
            }
        }
        return;
    }
    for (const DesktopGames::Game& game : DesktopGames::Scan(m_outside.gamesDir, m_records.Names().jObjectGameName())) {
        mark(Json{{"ver", game.ver}, {"package", game.program.string()}, {"name", game.name}});
    }
}

// Records are pruned only against a name map that names something: an empty map would drop them all.
void InstallRecords::SetInstallPackagNameClear()
{
    Json& records = m_jObjectUserData["item"];
    if (m_records.Names().jObjectGameName().empty()) {
        engine::Log::Error("the content name map is empty; the install records are kept as they are");
    } else {
        for (auto i = records.size(); i-- > 0;) {
            if (!m_records.Names().Names(TextMember(records[i], "name"))) {
                records.erase(i);
            }
        }
    }
    SaveAndReportRecords();
}

void InstallRecords::SetInstallPackageStruct()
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
    std::vector<std::string> names;
    for (PackageInstallInformation& info : m_listPackageInstallInformation) {
        info.texture.reset();
        info.sprite.reset();
        names.push_back(info.name);
    }
    for (const std::string& name : names) {
        m_icons.Request(name, IconLoader::Target::Thumbnail, [this, name](std::shared_ptr<engine::Texture> picture) {
            for (PackageInstallInformation& info : m_listPackageInstallInformation) {
                if (info.name == name) {
                    info.texture = picture;
                    info.sprite = picture;
                    return;
                }
            }
        });
    }
}

void InstallRecords::FixUpAfterReset(const std::set<std::string>& installed)
{
    if (!m_jObjectUserData.is_object()) {
        m_jObjectUserData = Json::object();
    }
    Json& records = m_jObjectUserData["item"];
    if (!records.is_array()) {
        records = Json::array();
    }
    for (Json& record : records) {
        if (!record.is_object()) {
            continue;
        }
        const std::string name = TextMember(record, "name");
        const bool isInstalled = installed.contains(name);
        const bool wanted = packagenames::IsTrue(record, "install") || packagenames::IsTrue(record, "factoryReset");
        record["install"] = isInstalled;
        record["factoryReset"] = !isInstalled && wanted;
        for (PackageInstallInformation& information : m_listPackageInstallInformation) {
            if (information.name == name) {
                information.install = isInstalled;
                break;
            }
        }
    }
    SaveAndReportRecords();
}

void InstallRecords::SaveAndReportRecords()
{
    OnInstallDataSave(m_jObjectUserData.dump(2));
    OnSendInstallItem(m_jObjectUserData["item"]);
}

void InstallRecords::OnInstallDataSave(const std::string& v)
{
    ZRFileManager::CreateDirectory("thumbnail");
    StoredDocuments::ClearWayFor(ZRFileManager::ThumbnailRecordsPath());
    ZRFileManager::Write(ZRFileManager::ThumbnailRecordsPath(), v);
}

// A device that has no records yet (a fresh one) reads nothing and logs no read error; records
// that cannot be read are left alone, damaged ones kept aside (StoredDocuments).
std::optional<std::string> InstallRecords::OnInstallDataLoad()
{
    const StoredDocuments::Loaded loaded =
        StoredDocuments::Load(ZRFileManager::ThumbnailRecordsPath(), "no install records are used");
    if (loaded.status != StoredDocuments::Loaded::Status::Ok) {
        return std::nullopt;
    }
    return loaded.document.dump();
}

void InstallRecords::OnSendInstallItem(const Json& records)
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
    m_owner.StartRoutine(OnInstallDataUpdate(std::move(text)));
}

engine::Routine InstallRecords::OnInstallDataUpdate(std::string mb_item)
{
    std::shared_ptr<host::HttpRequest> request = m_outside.server->InstallCheck(mb_item);
    auto answered = engine::WaitUntil([request] { return request->IsDone(); });
    co_await answered;
    if (!request->IsSuccess()) {
        FailureCount::Add(FailureKind::Server);
        engine::Log::Warning("get load error");
    }
}
