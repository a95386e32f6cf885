#pragma once
// The records of the installed contents as the command post shows them: built from the stored
// list, each with its icon, sorted for a tab (by name, "new" or bookmarked first), and handed to
// the command post once every picture is there. The boot check merges what the device reports
// into the stored list first. Owns the stored list, the name map and the network titles.

#include "engine/Component.h"
#include "engine/Routine.h"
#include "packages/NameMap.h"
#include "packages/NetworkTitles.h"
#include "packages/PackageHooks.h"
#include "packages/PackageInformation.h"
#include "packages/PackageOutside.h"
#include "packages/StoredPackageList.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class IconService;

class PackageRecords {
public:
    // The icon wait gives up on a missing picture after this long and uses the fallback.
    static constexpr double kIconWaitSeconds = 10.0;

    PackageRecords(engine::Component& owner, const PackageOutside& outside, const PackageHooks& hooks,
                   IconService& icons);

    // The list from its file; at boot with the device's report merged in behind the busy overlay.
    void LoadThisPackageList(bool isBoot);
    // The device's report merged into the stored list, saved.
    void CheckPackage();
    // The records rebuilt from the stored list, every picture asked for again.
    void SetPackageStruct();
    // Sorts for a command post tab and hands the list over; a running sort is replaced.
    void SortPackageList(int sort);
    // Waits dealy seconds, then re-checks (when asked), rebuilds and sorts; replaces a pending one.
    void ListRefresh(double dealy, bool checkPackage);
    void BookmarkCheck(const std::string& game, bool bookmark);
    // After a content ran: only a changed device report rebuilds the list.
    void RecheckDevice();
    // Every record dropped (the factory reset's empty list).
    void OnDestroyItem();

    const std::vector<PackageInformation>& listPackageInformation() const { return m_listPackageInformation; }
    // The list as handed to the command post: a title with its master installed is listed once.
    const std::vector<PackageInformation>& checkPackages() const { return m_checkPackages; }
    std::optional<PackageInformation> Find(const std::string& name) const;
    int sortIndex() const { return m_sortIndex; }
    bool textureCheck() const { return m_textureCheck; }
    bool BootCheckRunning() const { return m_bootCheckRunning; }
    bool BootListPending() const { return m_bootListPending; }
    std::uint64_t HandOverCount() const { return m_handOverCount; }

    StoredPackageList& Stored() { return m_stored; }
    const NameMap& Names() const { return m_names; }
    // Asks the server for the name map (none: the saved one).
    engine::Routine GetGameNames();
    const NetworkTitles& Titles() const { return m_titles; }

private:
    engine::Routine BootCheckPackage();
    engine::Routine GetGames();
    engine::Routine CoSortPackageList(int sort);
    engine::Routine CoListRefresh(double dealy, bool checkPackage);
    engine::Routine CheckTexture();
    engine::Routine CommandPostPackageCheck();
    bool ListComplete() const;

    engine::Component& m_owner;
    const PackageOutside& m_outside;
    const PackageHooks& m_hooks;
    IconService& m_icons;
    StoredPackageList m_stored;
    NameMap m_names;
    NetworkTitles m_titles;
    std::vector<PackageInformation> m_listPackageInformation;
    std::vector<PackageInformation> m_checkPackages;
    int m_sortIndex = 0;
    bool m_textureCheck = false;
    bool m_bootCheckRunning = false;
    bool m_bootListPending = false;
    std::uint64_t m_handOverCount = 0;
    engine::RoutineHandle CoCheckTexture;
    engine::RoutineHandle coListRefresh;
    engine::RoutineHandle coSortPackageList;
};
