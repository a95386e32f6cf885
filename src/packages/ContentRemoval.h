#pragma once
// Removing contents from the device (on the desktop: a content's folder in the games folder): the
// synchronisation's removals, the factory reset's and the package manager page's uninstall, whose
// progress page is told after a while so that it can say whether the content is gone. Also which
// contents the device still holds.

#include "engine/Component.h"
#include "engine/Routine.h"
#include "packages/PackageHooks.h"
#include "packages/PackageOutside.h"
#include "packages/RemoveItem.h"

#include <set>
#include <string>
#include <vector>

class IconService;
class Installer;
class InstallRecords;
class PackageRecords;

class ContentRemoval {
public:
    ContentRemoval(engine::Component& owner, const PackageOutside& outside, const PackageHooks& hooks,
                   PackageRecords& records, InstallRecords& installRecords, IconService& icons,
                   const Installer& installer);

    // refresh true: a removal of the synchronisation; false: of the package manager page, whose
    // progress page is told the outcome after a while (not during a factory reset).
    void RemovePackage(const ::RemoveItem& item, bool refresh);
    // remove false: the package manager page's uninstall of the content; remove true: drops the
    // record of a content that the synchronisation removed (package unused).
    void RemoveItem(const std::string& name, const std::string& package, bool remove);
    // Which of these application ids the device holds, with one look at its list. On the desktop
    // nothing removes a content's program, so it counts as installed while it exists.
    std::set<std::string> InstalledAmong(const std::vector<std::string>& packages);

private:
    engine::Routine CoDelayRemoveCheck(::RemoveItem item);

    engine::Component& m_owner;
    const PackageOutside& m_outside;
    const PackageHooks& m_hooks;
    PackageRecords& m_records;
    InstallRecords& m_installRecords;
    IconService& m_icons;
    const Installer& m_installer;
};
