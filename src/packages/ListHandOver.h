#pragma once
// The command post's list: the records sorted for a tab (by name in dictionary order, then "new"
// or bookmarked first), the wait until every record and network title has its pictures, and the
// hand-over of the finished list. One sort runs at a time; a new one replaces it.

#include "engine/Component.h"
#include "engine/Routine.h"
#include "packages/CommandPostList.h"
#include "packages/PackageHooks.h"
#include "packages/PackageInformation.h"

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
    // The list as handed over: a title with its master installed is listed once.
    CommandPostList& Handed() { return m_handed; }
    const CommandPostList& Handed() const { return m_handed; }
    int sortIndex() const { return m_sortIndex; }
    bool textureCheck() const { return m_textureCheck; }

private:
    engine::Routine CoSortPackageList(int sort);
    engine::Routine CheckTexture();
    bool ListComplete() const;

    engine::Component& m_owner;
    IconService& m_icons;
    NetworkTitles& m_titles;
    std::vector<PackageInformation>& m_listPackageInformation;
    CommandPostList m_handed;
    int m_sortIndex = 0;
    bool m_textureCheck = false;
    engine::RoutineHandle CoCheckTexture;
    engine::RoutineHandle coSortPackageList;
};
