#include "packages/PackageRecords.h"

#include "engine/Log.h"
#include "engine/World.h"
#include "packages/IconService.h"
#include "packages/PackageNames.h"

#include <algorithm>
#include <set>

using packagenames::TextMember;

PackageRecords::PackageRecords(engine::Component& owner, const PackageOutside& outside, const PackageHooks& hooks,
                               IconService& icons)
    : m_owner(owner),
      m_outside(outside),
      m_hooks(hooks),
      m_icons(icons),
      m_stored(outside),
      m_titles(icons),
      m_handOver(owner, hooks, icons, m_titles, m_listPackageInformation)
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
    m_stored.GetInstallPackageInformation(m_names);
    m_stored.SaveJsonData();
}

void PackageRecords::SetPackageStruct()
{
    m_handOver.StopIconWait();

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
    AskIcons();
    m_titles.SetNetworkPackages(m_listPackageInformation);
}

void PackageRecords::AskIcons()
{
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
    SortPackageList(m_handOver.sortIndex());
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
    m_handOver.Handed().MarkBootListPending();
    PackageHooks::Call(m_hooks.BootPackageCheck, true);
    if (m_outside.IsAndroid()) {
        m_stored.DropUninstalled();
        m_stored.GetInstallPackageInformation(m_names);
    } else {
        co_await GetGames();
    }
    co_await engine::NextFrame{};
    m_stored.SaveJsonData();
    SetPackageStruct();
    // In the order of the tab the command post opens on (Favorites), so it is right at once.
    SortPackageList(m_hooks.CommandPostTab ? m_hooks.CommandPostTab() : 0);
    m_bootCheckRunning = false;
    PackageHooks::Call(m_hooks.BootPackageCheck, false);
}

engine::Routine PackageRecords::GetGames()
{
    co_await m_names.GetPackagesName(m_outside.server);
    m_stored.MergeDesktopGames(m_names);
    m_stored.SaveJsonData();
    SetPackageStruct();
    SortPackageList(m_handOver.sortIndex());
}

void PackageRecords::RecheckDevice()
{
    if (!m_outside.IsAndroid() || BootCheckRunning()) {
        return;
    }
    // A content may have been removed or updated meanwhile; only a changed list is rebuilt, so
    // the operator's focus and tab stay where they were.
    const std::string before = m_stored.jArrayList().dump();
    m_stored.GetInstallPackageInformation(m_names);
    if (m_stored.jArrayList().dump() != before) {
        m_stored.SaveJsonData();
        SetPackageStruct();
        SortPackageList(m_handOver.sortIndex());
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
