/*
 * Filters a sorted record list and passes it on through the ChangePackage hook, keeping the
 * filtered copy.
 */
#include "packages/CommandPostList.h"

#include "packages/PackageNames.h"

#include <set>
#include <string>

CommandPostList::CommandPostList(const PackageHooks& hooks) : m_hooks(hooks) {}

// A network title whose master variant is installed is listed once, as its master record.
void CommandPostList::HandOver(const std::vector<PackageInformation>& sorted)
{
    m_checkPackages = sorted;
    // Masters are collected first, so a slave is dropped whether it sorts before or after its
    // master.
    std::set<std::string> masters;
    for (const PackageInformation& record : m_checkPackages) {
        if (packagenames::IsMaster(record.name)) {
            masters.insert(packagenames::WithoutVariant(record.name));
        }
    }
    // Walking from the back keeps the indexes still to visit valid after an erase.
    for (auto i = m_checkPackages.size(); i-- > 0;) {
        const std::string& name = m_checkPackages[i].name;
        if (packagenames::IsSlave(name) && masters.contains(packagenames::WithoutVariant(name))) {
            m_checkPackages.erase(m_checkPackages.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    m_bootListPending = false;
    ++m_handOverCount;
    PackageHooks::Call(m_hooks.ChangePackage, m_checkPackages);
}
