#pragma once
// The stored list checked against what the device reports (on the desktop: the games folder named
// by the server's name map): the boot check behind the busy overlay, the refresh a while after an
// install or removal, and the re-check after a content ran. Each merge is saved, and the command
// post's records are rebuilt and sorted from it.

#include "engine/Component.h"
#include "engine/Routine.h"
#include "packages/PackageHooks.h"
#include "packages/PackageOutside.h"

class CommandPostRecords;
class NameMap;
class StoredPackageList;

class DeviceListCheck {
public:
    DeviceListCheck(engine::Component& owner, const PackageOutside& outside, const PackageHooks& hooks,
                    StoredPackageList& stored, NameMap& names, CommandPostRecords& shown);

    // The boot check: the device's report merged in, the records built and sorted for the tab the
    // command post opens on.
    void StartBootCheck();
    bool BootCheckRunning() const { return m_bootCheckRunning; }
    // The device's report merged into the stored list, saved.
    void CheckPackage();
    // Waits dealy seconds, then re-checks (when asked), rebuilds and sorts; replaces a pending one.
    void ListRefresh(double dealy, bool checkPackage);
    // After a content ran: only a changed device report rebuilds the list.
    void RecheckDevice();

private:
    engine::Routine BootCheckPackage();
    engine::Routine GetGames();
    engine::Routine CoListRefresh(double dealy, bool checkPackage);
    void RebuildAndSort(int sort);

    engine::Component& m_owner;
    const PackageOutside& m_outside;
    const PackageHooks& m_hooks;
    StoredPackageList& m_stored;
    NameMap& m_names;
    CommandPostRecords& m_shown;
    bool m_bootCheckRunning = false;
    engine::RoutineHandle coListRefresh;
};
