#pragma once
// The command post's list: the records sorted for a tab (by name in dictionary order, then "new"
// or bookmarked first), the wait until every record and network title has its pictures, and the
// hand-over of the finished list. One sort runs at a time; a new one replaces it.

#include "engine/Component.h"
#include "engine/Routine.h"
#include "packages/PackageHooks.h"
#include "packages/PackageInformation.h"

#include <cstdint>
#include <vector>

class IconService;
class NetworkTitles;

class ListHandOver {
public:
    // The icon wait gives up on a missing picture after this long and uses the fallback.
    static constexpr double kIconWaitSeconds = 10.0;

    // list is the records this sorts and hands over; its owner keeps it.
    ListHandOver(engine::Component& owner, const PackageHooks& hooks, IconService& icons, NetworkTitles& titles,
                 std::vector<PackageInformation>& list);

    // Sorts for a command post tab and hands the list over; a running sort is replaced.
    void SortPackageList(int sort);
    // The records are being rebuilt: a running icon wait would hand over a half list.
    void StopIconWait();
    // The first list of the run is on its way.
    void MarkBootListPending() { m_bootListPending = true; }

    // The list as handed over: a title with its master installed is listed once.
    const std::vector<PackageInformation>& checkPackages() const { return m_checkPackages; }
    int sortIndex() const { return m_sortIndex; }
    bool textureCheck() const { return m_textureCheck; }
    bool BootListPending() const { return m_bootListPending; }
    std::uint64_t HandOverCount() const { return m_handOverCount; }

private:
    engine::Routine CoSortPackageList(int sort);
    engine::Routine CheckTexture();
    engine::Routine CommandPostPackageCheck();
    bool ListComplete() const;

    engine::Component& m_owner;
    const PackageHooks& m_hooks;
    IconService& m_icons;
    NetworkTitles& m_titles;
    std::vector<PackageInformation>& m_listPackageInformation;
    std::vector<PackageInformation> m_checkPackages;
    int m_sortIndex = 0;
    bool m_textureCheck = false;
    bool m_bootListPending = false;
    std::uint64_t m_handOverCount = 0;
    engine::RoutineHandle CoCheckTexture;
    engine::RoutineHandle coSortPackageList;
};
