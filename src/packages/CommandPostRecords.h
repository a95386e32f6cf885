#pragma once
// The records the command post shows, one per content of the stored list, each with its icon,
// bookmark and "new" mark; a rebuild keeps the order of the records that stay and adds the new
// ones behind them. Sorting for a tab and handing the list over is ListHandOver's, which this
// owns.

#include "engine/Component.h"
#include "packages/ListHandOver.h"
#include "packages/PackageHooks.h"
#include "packages/PackageInformation.h"

#include <optional>
#include <string>
#include <vector>

class IconService;
class NetworkTitles;
class StoredPackageList;

class CommandPostRecords {
public:
    CommandPostRecords(engine::Component& owner, const PackageHooks& hooks, IconService& icons,
                       NetworkTitles& titles, StoredPackageList& stored);

    // The records rebuilt from the stored list, every picture asked for again.
    void SetPackageStruct();
    // Sorts for a command post tab and hands the list over; a running sort is replaced.
    void SortPackageList(int sort) { m_handOver.SortPackageList(sort); }
    // The record's bookmark and the stored list's, saved.
    void BookmarkCheck(const std::string& game, bool bookmark);
    // Every record dropped (the factory reset's empty list).
    void OnDestroyItem() { m_listPackageInformation.clear(); }
    // The boot check's list is the first one the command post is due.
    void MarkBootListPending() { m_handOver.Handed().MarkBootListPending(); }

    const std::vector<PackageInformation>& listPackageInformation() const { return m_listPackageInformation; }
    std::optional<PackageInformation> Find(const std::string& name) const;
    // The sort order, the icon wait and what reached the command post.
    const ListHandOver& HandOver() const { return m_handOver; }
    int sortIndex() const { return m_handOver.sortIndex(); }

private:
    // Each record's command post icon, put into the record when it comes.
    void AskIcons();

    IconService& m_icons;
    NetworkTitles& m_titles;
    StoredPackageList& m_stored;
    std::vector<PackageInformation> m_listPackageInformation;
    ListHandOver m_handOver;
};
