/*
 * Wires the stored list, the records and the device check together. A boot load only starts the
 * boot check and returns; another load merges, rebuilds and sorts at once, each step using the
 * previous one's result.
 */
#include "packages/PackageRecords.h"

PackageRecords::PackageRecords(engine::Component& owner, const PackageOutside& outside, const PackageHooks& hooks,
                               IconService& icons)
    : m_stored(outside),
      m_titles(icons),
      m_shown(owner, hooks, icons, m_titles, m_stored),
      m_deviceCheck(owner, outside, hooks, m_stored, m_names, m_shown)
{
}

void PackageRecords::LoadThisPackageList(bool isBoot)
{
    m_stored.LoadListFile();
    if (isBoot) {
        m_deviceCheck.StartBootCheck();
        return;
    }
    CheckPackage();
    SetPackageStruct();
    SortPackageList(0);
}
