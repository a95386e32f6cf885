#include "packages/PackageRecords.h"

#include "engine/Log.h"
#include "engine/World.h"
#include "packages/IconService.h"
#include "packages/NameCollator.h"
#include "packages/PackageNames.h"

#include <algorithm>
#include <set>

using packagenames::TextMember;

PackageRecords::PackageRecords(engine::Component& owner, const PackageOutside& outside, const PackageHooks& hooks,
                               IconService& icons)
    : m_owner(owner), m_outside(outside), m_hooks(hooks), m_icons(icons), m_stored(outside), m_titles(icons)
{
}

void PackageRecords::LoadThisPackageList(bool isBoot)
{
    m_stored.LoadListFile();
    if (isBoot) {
        m_owner.StartRoutine(BootCheckPackage());
        return;
    }
    CheckPackage();
    SetPackageStruct();
    SortPackageList(0);
}

void PackageRecords::CheckPackage()
{
    m_stored.GetInstallPackageInformation(m_names.jObjectGameName());
    m_stored.SaveJsonData();
}

void PackageRecords::SetPackageStruct()
{
    m_owner.StopRoutine(CoCheckTexture);
    CoCheckTexture = {};

    const StoredPackageList::Json& entries = m_stored.jArrayList();
    std::vector<std::string> gone;
    for (const PackageInformation& record : m_listPackageInformation) {
        if (!m_stored.Contains(record.name)) {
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
    for (const StoredPackageList::Json& entry : entries) {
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
    m_icons.CancelPending();
    for (PackageInformation& record : m_listPackageInformation) {
        record.texture.reset();
        record.sprite.reset();
    }
    std::vector<std::string> names;
    for (const PackageInformation& record : m_listPackageInformation) {
        names.push_back(record.name);
    }
    for (const std::string& name : names) {
        m_icons.Request(packagenames::CommandPostIconName(name), IconLoader::Target::CommandPost,
                        [this, name](std::shared_ptr<engine::Texture> picture) {
                            for (PackageInformation& record : m_listPackageInformation) {
                                if (record.name == name) {
                                    record.texture = picture;
                                    record.sprite = picture;
                                    return;
                                }
                            }
                        });
    }
    m_titles.SetNetworkPackages(m_listPackageInformation);
}

// A new sort replaces the running one and its icon wait, so a tab change during a refresh never
// hands over the order of the tab that was left.
void PackageRecords::SortPackageList(int sort)
{
    m_owner.StopRoutine(coSortPackageList);
    m_owner.StopRoutine(CoCheckTexture);
    CoCheckTexture = {};
    coSortPackageList = m_owner.StartRoutine(CoSortPackageList(sort));
}

engine::Routine PackageRecords::CoSortPackageList(int sort)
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
    m_owner.StopRoutine(CoCheckTexture);
    CoCheckTexture = m_owner.StartRoutine(CheckTexture());
}

void PackageRecords::ListRefresh(double dealy, bool checkPackage)
{
    m_owner.StopRoutine(coListRefresh);
    coListRefresh = m_owner.StartRoutine(CoListRefresh(dealy, checkPackage));
}

engine::Routine PackageRecords::CoListRefresh(double dealy, bool checkPackage)
{
    co_await engine::WaitSeconds{dealy};
    if (checkPackage) {
        CheckPackage();
    }
    SetPackageStruct();
    SortPackageList(m_sortIndex);
}

bool PackageRecords::ListComplete() const
{
    return std::all_of(m_listPackageInformation.begin(), m_listPackageInformation.end(),
                       [](const PackageInformation& record) { return record.texture && record.sprite; });
}

// Icons arrive from disk within a few frames and from the server later. A picture that has not
// come from the server after kIconWaitSeconds (a server that stalls) gets the fallback, so the
// list is never held back for ever. The network pictures share the same deadline: the whole wait
// is bounded, not each part.
engine::Routine PackageRecords::CheckTexture()
{
    m_textureCheck = true;
    co_await engine::NextFrame{};
    const double started = m_owner.GetWorld().Time();
    // Files on disk always decode (or fail) on the loader's worker; only the server can stall.
    const auto givenUp = [&] {
        return m_owner.GetWorld().Time() - started >= kIconWaitSeconds && m_icons.PendingCount() == 0;
    };
    while (!ListComplete()) {
        if (givenUp()) {
            for (PackageInformation& record : m_listPackageInformation) {
                if (!record.texture || !record.sprite) {
                    engine::Log::Error("{}: no icon after {} s, the fallback picture is shown", record.name,
                                       kIconWaitSeconds);
                    record.texture = m_icons.FallbackIcon(record.name);
                    record.sprite = record.texture;
                }
            }
            break;
        }
        co_await engine::NextFrame{};
    }
    co_await engine::NextFrame{};
    while (!m_titles.Complete()) {
        if (givenUp()) {
            m_titles.UseFallbacks(kIconWaitSeconds);
            break;
        }
        co_await engine::NextFrame{};
    }
    m_textureCheck = false;
    co_await CommandPostPackageCheck();
}

// A network title whose master variant is installed is listed once, as its master record.
engine::Routine PackageRecords::CommandPostPackageCheck()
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
    PackageHooks::Call(m_hooks.ChangePackage, m_checkPackages);
    co_await engine::NextFrame{};
}

void PackageRecords::BookmarkCheck(const std::string& game, bool bookmark)
{
    for (PackageInformation& record : m_listPackageInformation) {
        if (record.name == game) {
            record.book = bookmark;
            break;
        }
    }
    m_stored.SetBookmark(game, bookmark);
}

engine::Routine PackageRecords::BootCheckPackage()
{
    m_bootCheckRunning = true;
    m_bootListPending = true;
    PackageHooks::Call(m_hooks.BootPackageCheck, true);
    if (m_outside.IsAndroid()) {
        m_stored.GetInstallPackageInformation(m_names.jObjectGameName());
    } else {
        co_await GetGames();
    }
    co_await engine::NextFrame{};
    m_stored.SaveJsonData();
    SetPackageStruct();
    SortPackageList(0);
    m_bootCheckRunning = false;
    PackageHooks::Call(m_hooks.BootPackageCheck, false);
}

engine::Routine PackageRecords::GetGames()
{
    co_await GetGameNames();
    m_stored.MergeDesktopGames(m_names.jObjectGameName());
    m_stored.SaveJsonData();
    SetPackageStruct();
    SortPackageList(m_sortIndex);
}

engine::Routine PackageRecords::GetGameNames()
{
    co_await m_names.GetPackagesName(m_outside.server);
}

void PackageRecords::RecheckDevice()
{
    if (!m_outside.IsAndroid() || BootCheckRunning()) {
        return;
    }
    // A content may have been removed or updated meanwhile; only a changed list is rebuilt, so
    // the operator's focus and tab stay where they were.
    const std::string before = m_stored.jArrayList().dump();
    m_stored.GetInstallPackageInformation(m_names.jObjectGameName());
    if (m_stored.jArrayList().dump() != before) {
        m_stored.SaveJsonData();
        SetPackageStruct();
        SortPackageList(m_sortIndex);
    }
}

void PackageRecords::OnDestroyItem()
{
    m_listPackageInformation.clear();
}

std::optional<PackageInformation> PackageRecords::Find(const std::string& name) const
{
    for (const PackageInformation& record : m_listPackageInformation) {
        if (record.name == name) {
            return record;
        }
    }
    return std::nullopt;
}
