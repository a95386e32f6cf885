#include "packages/PackageManager.h"

#include "engine/Log.h"
#include "engine/World.h"
#include "host/ContentServer.h"
#include "host/DevicePlugin.h"
#include "packages/DesktopGames.h"
#include "packages/DesktopInstaller.h"
#include "packages/NameCollator.h"
#include "packages/PackageNames.h"
#include "storage/ZRFileManager.h"

#include <algorithm>
#include <set>

using packagenames::TextMember;

void PackageManager::StartA()
{
    if (IsAndroid()) {
        m_outside.plugin->Packages().SetHandlers(
            {[this](const std::string& result) { GetInstallSuccess(result); }, [](const std::string&) {}});
        m_outside.plugin->Packages().Initialize();
    }
    if (m_outside.server) {
        strIconBaseAddress = m_outside.server->BaseAddress();
    }
    m_listPackageInformation.clear();
    m_listPackageInstallInformation.clear();
    LoadThisPackageList(true);
}

void PackageManager::LoadThisPackageList(bool isBoot)
{
    LoadListFile();
    if (isBoot) {
        StartRoutine(BootCheckPackage());
        return;
    }
    CheckPackage();
    SetPackageStruct();
    SortPackageList(0);
}

// A damaged list is kept beside the file as "package.bin.bad" (the newest one only) rather than
// deleted, so that the operator's bookmarks can still be recovered by hand.
void PackageManager::LoadListFile(bool forSync)
{
    const std::filesystem::path path = ZRFileManager::PackageListPath();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        m_jArrayList = Json::array();
        m_jObjectPackageInformation = Json::object();
        m_jObjectPackageInformation[key] = m_jArrayList;
        return;
    }
    Json document = Json::parse(ZRFileManager::Read(path).value_or(""), nullptr, false);
    if (!document.is_object()) {
        std::filesystem::path aside = path;
        aside += ".bad";
        std::filesystem::rename(path, aside, ec);
        if (ec) {
            engine::Log::Error("Output/package.bin Remove Fail: {}", ec.message());
        } else {
            engine::Log::Error("Output/package.bin Remove Ok");
        }
        engine::Log::Error(forSync ? "object formet error" : "jsonfile formet error");
        document = Json::object();
    }
    m_jObjectPackageInformation = std::move(document);
    if (auto found = m_jObjectPackageInformation.find(key);
        found != m_jObjectPackageInformation.end() && found->is_array()) {
        m_jArrayList = *found;
        engine::Log::Info(forSync ? "load object" : "load jarrayList");
    } else {
        m_jArrayList = Json::array();
        engine::Log::Info(forSync ? "new object" : "new jarrayList");
    }
    if (!forSync && !m_jArrayList.empty()) {
        AllUndisableNew();
    }
}

void PackageManager::CheckPackage()
{
    GetInstallPackageIndex();
    GetInstallPackageInformation();
    SaveJsonData();
}

void PackageManager::GetInstallPackageIndex()
{
    engine::Log::Info("GetInstallPackageIndex Loop");
    if (IsAndroid()) {
        _listPackageIndex = m_outside.plugin->Packages().GetList(kContentIdPrefix);
    }
}

void PackageManager::GetInstallPackageInformation()
{
    engine::Log::Info("GetInstallPackageInformation Loop");
    if (!IsAndroid()) {
        // The games folder is the desktop's report: a content installed there since the boot joins.
        MergeDesktopGames();
        return;
    }
    for (const int handle : _listPackageIndex) {
        Json info = Json::parse(m_outside.plugin->Packages().GetAPPInfo(handle), nullptr, false);
        if (!info.is_object() || TextMember(info, "name").empty()) {
            engine::Log::Error("GetAPPInfo {} is not a content description", handle);
            continue;
        }
        if (Json* entry = packagenames::FindByName(m_jArrayList, TextMember(info, "name"))) {
            (*entry)["ver"] = TextMember(info, "ver");
            continue;
        }
        info["book"] = false;
        info["new"] = true;
        m_jArrayList.push_back(std::move(info));
    }
}

void PackageManager::SaveJsonData()
{
    m_jObjectPackageInformation[key] = m_jArrayList;
    ZRFileManager::Write(ZRFileManager::PackageListPath(), m_jObjectPackageInformation.dump(2));
}

void PackageManager::SetPackageStruct()
{
    StopRoutine(CoCheckTexture);
    CoCheckTexture = {};

    std::vector<std::string> gone;
    for (const PackageInformation& record : m_listPackageInformation) {
        if (!packagenames::FindByName(m_jArrayList, record.name)) {
            gone.push_back(record.name);
        }
    }
    for (auto name = gone.rbegin(); name != gone.rend(); ++name) {
        auto last = std::find_if(m_listPackageInformation.rbegin(), m_listPackageInformation.rend(),
                                 [&](const PackageInformation& record) { return record.name == *name; });
        if (last != m_listPackageInformation.rend()) {
            m_listPackageInformation.erase(std::next(last).base());
        }
    }

    std::set<std::string> known;
    for (const PackageInformation& record : m_listPackageInformation) {
        known.insert(record.name);
    }
    for (const Json& entry : m_jArrayList) {
        if (!entry.is_object() || known.contains(TextMember(entry, "name"))) {
            continue;
        }
        PackageInformation record;
        record.name = TextMember(entry, "name");
        record.package = TextMember(entry, "package");
        record.ver = TextMember(entry, "ver");
        record.book = entry.value("book", false);
        record.newGame = entry.value("new", false);
        known.insert(record.name);
        m_listPackageInformation.push_back(std::move(record));
    }

    // Every rebuild asks for every icon again; unchanged files come back from the loader's cache.
    m_iconLoader.CancelPending();
    for (PackageInformation& record : m_listPackageInformation) {
        record.texture.reset();
        record.sprite.reset();
    }
    for (const PackageInformation& record : m_listPackageInformation) {
        GetGameThumbnail(record.name, true);
    }

    StopRoutine(CoCheckNetworkGames);
    CoCheckNetworkGames = StartRoutine(CheckNetworkGames());
}

// A new sort replaces the running one and its icon wait, so a tab change during a refresh never
// hands over the order of the tab that was left.
void PackageManager::SortPackageList(int sort)
{
    StopRoutine(coSortPackageList);
    StopRoutine(CoCheckTexture);
    CoCheckTexture = {};
    coSortPackageList = StartRoutine(CoSortPackageList(sort));
}

engine::Routine PackageManager::CoSortPackageList(int sort)
{
    co_await engine::NextFrame{};
    m_sortIndex = sort;
    {
        static const NameCollator collator;
        std::vector<std::string> names;
        names.reserve(m_listPackageInformation.size());
        for (const PackageInformation& record : m_listPackageInformation) {
            names.push_back(record.name);
        }
        std::vector<PackageInformation> sorted;
        sorted.reserve(names.size());
        for (const std::size_t i : collator.Order(names)) {
            sorted.push_back(std::move(m_listPackageInformation[i]));
        }
        m_listPackageInformation = std::move(sorted);
    }
    co_await engine::NextFrame{};
    if (sort == 0) {
        std::stable_partition(m_listPackageInformation.begin(), m_listPackageInformation.end(),
                              [](const PackageInformation& record) { return record.newGame; });
    } else if (sort == 1) {
        std::stable_partition(m_listPackageInformation.begin(), m_listPackageInformation.end(),
                              [](const PackageInformation& record) { return record.book; });
    }
    co_await engine::NextFrame{};
    StopRoutine(CoCheckTexture);
    CoCheckTexture = StartRoutine(CheckTexture());
}

void PackageManager::ListRefresh(double dealy, bool checkPackage)
{
    StopRoutine(coListRefresh);
    coListRefresh = StartRoutine(CoListRefresh(dealy, checkPackage));
}

engine::Routine PackageManager::CoListRefresh(double dealy, bool checkPackage)
{
    co_await engine::WaitSeconds{dealy};
    if (checkPackage) {
        CheckPackage();
    }
    SetPackageStruct();
    SortPackageList(m_sortIndex);
}

bool PackageManager::ListComplete() const
{
    return std::all_of(m_listPackageInformation.begin(), m_listPackageInformation.end(),
                       [](const PackageInformation& record) { return record.texture && record.sprite; });
}

// Icons arrive from disk within a few frames and from the server later. A picture that has not
// come from the server after kIconWaitSeconds (a server that stalls) gets the fallback, so the
// list is never held back for ever.
engine::Routine PackageManager::CheckTexture()
{
    m_textureCheck = true;
    co_await engine::NextFrame{};
    const double started = GetWorld().Time();
    while (!ListComplete()) {
        // Files on disk always decode (or fail) on the loader's worker; only the server can stall.
        if (GetWorld().Time() - started >= kIconWaitSeconds && m_iconLoader.PendingCount() == 0) {
            for (PackageInformation& record : m_listPackageInformation) {
                if (!record.texture || !record.sprite) {
                    engine::Log::Error("{}: no icon after {} s, the fallback picture is shown", record.name,
                                       kIconWaitSeconds);
                    record.texture = FallbackIcon(record.name);
                    record.sprite = record.texture;
                }
            }
            break;
        }
        co_await engine::NextFrame{};
    }
    co_await engine::NextFrame{};
    // The network pictures share the same deadline: the whole wait is bounded, not each part.
    const double netStarted = started;
    const auto netComplete = [this] {
        return std::all_of(m_listNetPackageInformation.begin(), m_listNetPackageInformation.end(),
                           [](const NetPackageInformation& net) {
                               return net.titletexture && net.titlesprite && net.mastertexture && net.mastersprite;
                           });
    };
    while (!netComplete()) {
        if (GetWorld().Time() - netStarted >= kIconWaitSeconds && m_iconLoader.PendingCount() == 0) {
            for (NetPackageInformation& net : m_listNetPackageInformation) {
                if (!net.titletexture || !net.titlesprite) {
                    engine::Log::Error("{}: no title picture after {} s", net.name, kIconWaitSeconds);
                    SetNetworkPackageInformation(FallbackIcon(net.name + " Title"), net.name, true);
                }
                if (!net.mastertexture || !net.mastersprite) {
                    engine::Log::Error("{}: no network picture after {} s", net.name, kIconWaitSeconds);
                    SetNetworkPackageInformation(FallbackIcon(net.name + " Network"), net.name, false);
                }
            }
            break;
        }
        co_await engine::NextFrame{};
    }
    m_textureCheck = false;
    co_await CommandPostPackageCheck();
}

// A network title whose master variant is installed is listed once, as its master record.
engine::Routine PackageManager::CommandPostPackageCheck()
{
    m_checkPackages = m_listPackageInformation;
    std::set<std::string> masters;
    for (const PackageInformation& record : m_checkPackages) {
        if (packagenames::IsMaster(record.name)) {
            masters.insert(packagenames::WithoutVariant(record.name));
        }
    }
    for (auto i = m_checkPackages.size(); i-- > 0;) {
        const std::string& name = m_checkPackages[i].name;
        if (packagenames::IsSlave(name) && masters.contains(packagenames::WithoutVariant(name))) {
            m_checkPackages.erase(m_checkPackages.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    m_bootListPending = false;
    ++m_handOverCount;
    if (m_hooks.ChangePackage) {
        m_hooks.ChangePackage(m_checkPackages);
    }
    co_await engine::NextFrame{};
}

void PackageManager::BookmarkCheck(const std::string& game, bool bookmark)
{
    for (PackageInformation& record : m_listPackageInformation) {
        if (record.name == game) {
            record.book = bookmark;
            break;
        }
    }
    if (Json* entry = packagenames::FindByName(m_jArrayList, game)) {
        (*entry)["book"] = bookmark;
    }
    SaveJsonData();
}

void PackageManager::AllUndisableNew()
{
    for (Json& entry : m_jArrayList) {
        if (entry.is_object() && entry.contains("new")) {
            entry["new"] = false;
        }
    }
    SaveJsonData();
}

engine::Routine PackageManager::BootCheckPackage()
{
    m_bootCheckRunning = true;
    m_bootListPending = true;
    if (m_hooks.BootPackageCheck) {
        m_hooks.BootPackageCheck(true);
    }
    if (IsAndroid()) {
        GetInstallPackageIndex();
        GetInstallPackageInformation();
    } else {
        co_await GetGames();
    }
    co_await engine::NextFrame{};
    SaveJsonData();
    SetPackageStruct();
    // In the order of the tab the command post opens on (Favorites), so it is right at once.
    SortPackageList(m_hooks.CommandPostTab ? m_hooks.CommandPostTab() : 0);
    m_bootCheckRunning = false;
    if (m_hooks.BootPackageCheck) {
        m_hooks.BootPackageCheck(false);
    }
}

engine::Routine PackageManager::GetGames()
{
    co_await GetGameNames();
    MergeDesktopGames();
    SaveJsonData();
    SetPackageStruct();
    SortPackageList(m_sortIndex);
}

// The games folder holds one folder per content; its name is the key of the name map, and the
// content's own manifest names its program and version.
void PackageManager::MergeDesktopGames()
{
    for (const DesktopGames::Game& game : DesktopGames::Scan(m_outside.gamesDir, m_jObjectGameName)) {
        if (Json* entry = packagenames::FindByName(m_jArrayList, game.name)) {
            (*entry)["ver"] = game.ver;
            continue;
        }
        Json entry = Json::object();
        entry["package"] = game.program.string();
        entry["ver"] = game.ver;
        entry["name"] = game.name;
        entry["book"] = false;
        entry["new"] = true;
        m_jArrayList.push_back(std::move(entry));
    }
}

engine::Routine PackageManager::GetGameNames()
{
    co_await GetPackagesName();
}

engine::Routine PackageManager::GetPackagesName()
{
    if (m_outside.server) {
        std::shared_ptr<host::HttpRequest> request = m_outside.server->GetPackages();
        auto answered = engine::WaitUntil([request] { return request->IsDone(); });
        co_await answered;
        if (request->IsSuccess()) {
            const Json answer = Json::parse(request->Text(), nullptr, false);
            const auto names = answer.is_object() ? answer.find("appName") : answer.end();
            if (answer.is_object() && names != answer.end() && names->is_object() && !names->empty()) {
                m_jObjectGameName = *names;
                SaveLocalWindowsList(names->dump());
                co_return;
            }
            engine::Log::Info("catch");
        } else {
            engine::Log::Info("get load error");
        }
    }
    m_jObjectGameName = Json::parse(GetLocalWindowsList(), nullptr, false);
    if (!m_jObjectGameName.is_object()) {
        m_jObjectGameName = Json::object();
    }
}

void PackageManager::SaveLocalWindowsList(const std::string& v)
{
    ZRFileManager::Write(ZRFileManager::NameListPath(), v);
}

// A saved map that does not parse counts as missing: the packaged default takes its place, so
// the name map is never left empty by a damaged file.
std::string PackageManager::GetLocalWindowsList()
{
    std::error_code ec;
    if (std::filesystem::exists(ZRFileManager::NameListPath(), ec)) {
        const std::optional<std::string> saved = ZRFileManager::Read(ZRFileManager::NameListPath());
        if (saved && Json::parse(*saved, nullptr, false).is_object()) {
            return *saved;
        }
        engine::Log::Error("Output/nameList.bin is damaged; the packaged name list is used");
    }
    std::string packaged = ZRFileManager::LoadResourceTextfile("nameList").value_or("{}");
    SaveLocalWindowsList(packaged);
    return packaged;
}

void PackageManager::Update()
{
    for (const IconLoader::Result& result : m_iconLoader.Poll()) {
        OnIconLoaded(result);
    }
    if (m_outside.desktopInstaller && !IsAndroid()) {
        for (const std::string& result : m_outside.desktopInstaller->Poll()) {
            GetInstallSuccess(result);
        }
    }
}

void PackageManager::OnDestroy()
{
    m_iconLoader.CancelPending();
    if (IsAndroid()) {
        m_outside.plugin->Packages().SetHandlers({});
    }
}
