#pragma once
// The factory reset of contents: every installed content is removed, the icons are restored from
// the factory icon folder, the package list is deleted, and the factory installers are copied by
// a worker and installed one after the other through the ordinary install path (its results, its
// time-out). The progress page shows the reset's texts throughout. Afterwards the install records
// are fixed up: a content that was wanted before the reset and is not among the factory set is
// marked "factoryReset", so that the next update check offers it again.
//
// However the copy ends (the factory folder missing, a copy failing), the reset ends with its
// completion texts and a line for what failed; it never waits for ever.

#include "engine/Component.h"
#include "engine/Routine.h"
#include "packages/FactoryCopyWorker.h"
#include "packages/PackageHooks.h"
#include "packages/PackageOutside.h"

#include <string>

class ContentRemoval;
class DownloadQueue;
class FailedInstallList;
class IconService;
class Installer;
class InstallRecords;
class PackageRecords;

class FactoryReset {
public:
    static constexpr const char* strFactoryFolderMissing = "THE BASIC CONTENTS\nWERE NOT FOUND.";
    static constexpr const char* strFactoryCopyFailed = "THE BASIC CONTENTS\nCOULD NOT BE COPIED.";

    struct Parts {
        PackageRecords& records;
        InstallRecords& installRecords;
        IconService& icons;
        Installer& installer;
        ContentRemoval& removal;
        FailedInstallList& failed;
        DownloadQueue& queue;
    };
    FactoryReset(engine::Component& owner, const PackageOutside& outside, const PackageHooks& hooks, Parts parts);

    void RemoveAllPackage();
    bool Running() const;
    // What went wrong in the last reset besides failed installs; empty when nothing did.
    const std::string& Error() const { return strFactoryResetError; }

private:
    engine::Routine CoRemoveAllPackage();
    void PackageReset();
    engine::Routine CoCheckCopy();
    void FinishFactoryReset();
    engine::Routine FactoryResetInstallPackage();

    engine::Component& m_owner;
    const PackageOutside& m_outside;
    const PackageHooks& m_hooks;
    Parts m_parts;
    std::string strFactoryResetError;
    engine::RoutineHandle coRemoveAllPackage;
    engine::RoutineHandle coFactoryResetInstall;
    FactoryCopyWorker copyThread;
};
