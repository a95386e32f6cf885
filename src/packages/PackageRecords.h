#pragma once
// The records of the installed contents as the command post shows them: built from the stored
// list, each with its icon, and refreshed when the device's report changes. The boot check merges
// what the device reports into the stored list first. Owns the stored list, the name map, the
// network titles, the command post's records (CommandPostRecords, with their sorting and
// hand-over) and the checks against the device's list (DeviceListCheck).

#include "engine/Component.h"
#include "packages/CommandPostRecords.h"
#include "packages/DeviceListCheck.h"
#include "packages/NameMap.h"
#include "packages/NetworkTitles.h"
#include "packages/PackageHooks.h"
#include "packages/PackageInformation.h"
#include "packages/PackageOutside.h"
#include "packages/StoredPackageList.h"

#include <optional>
#include <string>
#include <vector>

class IconService;

class PackageRecords {
public:
    PackageRecords(engine::Component& owner, const PackageOutside& outside, const PackageHooks& hooks,
                   IconService& icons);

    // The list from its file; at boot with the device's report merged in behind the busy overlay.
    void LoadThisPackageList(bool isBoot);
    // The device's report merged into the stored list, saved.
    void CheckPackage() { m_deviceCheck.CheckPackage(); }
    // The records rebuilt from the stored list, every picture asked for again.
    void SetPackageStruct() { m_shown.SetPackageStruct(); }
    // Sorts for a command post tab and hands the list over; a running sort is replaced.
    void SortPackageList(int sort) { m_shown.SortPackageList(sort); }
    // Waits dealy seconds, then re-checks (when asked), rebuilds and sorts; replaces a pending one.
    void ListRefresh(double dealy, bool checkPackage) { m_deviceCheck.ListRefresh(dealy, checkPackage); }
    void BookmarkCheck(const std::string& game, bool bookmark) { m_shown.BookmarkCheck(game, bookmark); }
    // After a content ran: only a changed device report rebuilds the list.
    void RecheckDevice() { m_deviceCheck.RecheckDevice(); }
    // Every record dropped (the factory reset's empty list).
    void OnDestroyItem() { m_shown.OnDestroyItem(); }

    const std::vector<PackageInformation>& listPackageInformation() const { return m_shown.listPackageInformation(); }
    std::optional<PackageInformation> Find(const std::string& name) const { return m_shown.Find(name); }
    bool BootCheckRunning() const { return m_deviceCheck.BootCheckRunning(); }
    // The sort order, the icon wait and what reached the command post.
    const ListHandOver& HandOver() const { return m_shown.HandOver(); }
    int sortIndex() const { return m_shown.sortIndex(); }

    StoredPackageList& Stored() { return m_stored; }
    NameMap& Names() { return m_names; }
    const NameMap& Names() const { return m_names; }
    const NetworkTitles& Titles() const { return m_titles; }

private:
    StoredPackageList m_stored;
    NameMap m_names;
    NetworkTitles m_titles;
    CommandPostRecords m_shown;
    DeviceListCheck m_deviceCheck;
};
