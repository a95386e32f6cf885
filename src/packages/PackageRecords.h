#pragma once
// The records of the installed contents as the command post shows them: built from the stored
// list, each with its icon, and refreshed when the device's report changes. The boot check merges
// what the device reports into the stored list first. Owns the stored list, the name map, the
// network titles and the hand-over of the sorted list (ListHandOver).

#include "engine/Component.h"
#include "engine/Routine.h"
#include "packages/ListHandOver.h"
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
    void CheckPackage();
    // The records rebuilt from the stored list, every picture asked for again.
    void SetPackageStruct();
    // Sorts for a command post tab and hands the list over; a running sort is replaced.
    void SortPackageList(int sort) { m_handOver.SortPackageList(sort); }
    // Waits dealy seconds, then re-checks (when asked), rebuilds and sorts; replaces a pending one.
    void ListRefresh(double dealy, bool checkPackage);
    void BookmarkCheck(const std::string& game, bool bookmark);
    // After a content ran: only a changed device report rebuilds the list.
    void RecheckDevice();
    // Every record dropped (the factory reset's empty list).
    void OnDestroyItem();

    const std::vector<PackageInformation>& listPackageInformation() const { return m_listPackageInformation; }
    std::optional<PackageInformation> Find(const std::string& name) const;
    bool BootCheckRunning() const { return m_bootCheckRunning; }
    // The sort order, the icon wait and what reached the command post.
    const ListHandOver& HandOver() const { return m_handOver; }
    int sortIndex() const { return m_handOver.sortIndex(); }

    StoredPackageList& Stored() { return m_stored; }
    NameMap& Names() { return m_names; }
    const NameMap& Names() const { return m_names; }
    const NetworkTitles& Titles() const { return m_titles; }

private:
    engine::Routine BootCheckPackage();
    engine::Routine GetGames();
    engine::Routine CoListRefresh(double dealy, bool checkPackage);
    // Each record's command post icon, put into the record when it comes.
    void AskIcons();

    engine::Component& m_owner;
    const PackageOutside& m_outside;
    const PackageHooks& m_hooks;
    IconService& m_icons;
    StoredPackageList m_stored;
    NameMap m_names;
    NetworkTitles m_titles;
    std::vector<PackageInformation> m_listPackageInformation;
    ListHandOver m_handOver;
    bool m_bootCheckRunning = false;
    engine::RoutineHandle coListRefresh;
};
