/*
 * Brings the stored package list in line with the installed contents, then rebuilds the displayed
 * records. The boot check and the delayed refresh are routines on m_owner, so their waits span
 * frames without blocking; m_bootCheckRunning keeps RecheckDevice out while the boot check is
 * suspended halfway.
 */
#include "packages/DeviceListCheck.h"

#include "engine/World.h"
#include "packages/CommandPostRecords.h"
#include "packages/NameMap.h"
#include "packages/StoredPackageList.h"

#include <string>

DeviceListCheck::DeviceListCheck(engine::Component& owner, const PackageOutside& outside, const PackageHooks& hooks,
                                 StoredPackageList& stored, NameMap& names, CommandPostRecords& shown)
    : m_owner(owner), m_outside(outside), m_hooks(hooks), m_stored(stored), m_names(names), m_shown(shown)
{
}

void DeviceListCheck::StartBootCheck()
{
    m_owner.StartRoutine(BootCheckPackage());
}

void DeviceListCheck::CheckPackage()
{
    m_stored.GetInstallPackageInformation(m_names);
    m_stored.SaveJsonData();
}

void DeviceListCheck::RebuildAndSort(int sort)
{
    m_shown.SetPackageStruct();
    m_shown.SortPackageList(sort);
}

void DeviceListCheck::ListRefresh(double dealy, bool checkPackage)
{
    // The later call replaces the pending one entirely: (5, true) followed a second later by (2,
    // false) rebuilds once, without a check.
    m_owner.StopRoutine(coListRefresh);
    coListRefresh = m_owner.StartRoutine(CoListRefresh(dealy, checkPackage));
}

engine::Routine DeviceListCheck::CoListRefresh(double dealy, bool checkPackage)
{
    co_await engine::WaitSeconds{dealy};
    if (checkPackage) {
        CheckPackage();
    }
    // The sort is read after the wait, so a change made meanwhile counts.
    RebuildAndSort(m_shown.sortIndex());
}

engine::Routine DeviceListCheck::BootCheckPackage()
{
    m_bootCheckRunning = true;
    m_shown.MarkBootListPending();
    PackageHooks::Call(m_hooks.BootPackageCheck, true);
    if (m_outside.IsAndroid()) {
        m_stored.DropUninstalled();
        m_stored.GetInstallPackageInformation(m_names);
    } else {
        co_await GetGames();
    }
    // On Android this is the routine's only wait; without it both BootPackageCheck calls would
    // fall into the same frame.
    co_await engine::NextFrame{};
    m_stored.SaveJsonData();
    // In the order of the tab the command post opens on (Favorites), so it is right at once.
    RebuildAndSort(m_hooks.CommandPostTab ? m_hooks.CommandPostTab() : 0);
    m_bootCheckRunning = false;
    PackageHooks::Call(m_hooks.BootPackageCheck, false);
}

engine::Routine DeviceListCheck::GetGames()
{
    // Awaited to its end first, because the merge below is given m_names.
    co_await m_names.GetPackagesName(m_outside.server);
    m_stored.MergeDesktopGames(m_names);
    m_stored.SaveJsonData();
    RebuildAndSort(m_shown.sortIndex());
}

void DeviceListCheck::RecheckDevice()
{
    if (!m_outside.IsAndroid() || m_bootCheckRunning) {
        return;
    }
    // A content may have been removed or updated meanwhile; only a changed list is rebuilt, so
    // the operator's focus and tab stay where they were.
    const std::string before = m_stored.jArrayList().dump();
    m_stored.GetInstallPackageInformation(m_names);
    // Comparing the serialized text notices a change inside an entry too, not just an added or
    // removed one.
    if (m_stored.jArrayList().dump() != before) {
        m_stored.SaveJsonData();
        RebuildAndSort(m_shown.sortIndex());
    }
}
