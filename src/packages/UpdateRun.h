#pragma once
// The update run: the launcher check, the content list and the synchronisation with it, the
// downloads and installs one after the other with their results, the package manager page's
// install and uninstall of one content, the install records and their report, and the factory
// reset of contents. Each of these has its own part; this class owns them, wires them together
// and keeps one run at a time.

#include "engine/Component.h"
#include "packages/ContentRemoval.h"
#include "packages/ContentSync.h"
#include "packages/DownloadQueue.h"
#include "packages/DownloadRun.h"
#include "packages/FailedInstallList.h"
#include "packages/FactoryReset.h"
#include "packages/InstallRecords.h"
#include "packages/Installer.h"
#include "packages/PackageHooks.h"
#include "packages/PackageOutside.h"

#include <string>

class IconService;
class PackageRecords;

class UpdateRun {
public:
    UpdateRun(engine::Component& owner, const PackageOutside& outside, const PackageHooks& hooks,
              PackageRecords& records, IconService& icons);

    void UpdateCheck(bool popup, bool boot);
    // The downloads the last check's popup offered.
    void UpdateStart();
    // An update check, its downloads and installs, or a factory reset are under way.
    bool UpdateRunning() const;

    // The package manager page's install of a content: wanted again, fetched and installed.
    void InstallItem(const std::string& name);
    // InstallItem starts a job now: the content has a record and no update run is under way.
    bool CanInstallItem(const std::string& name) const;
    // The running download was started by the package manager page, which ends it itself.
    bool DownloadStartedByPage() const { return m_run.StartedByPage(); }
    void EndPageDownload() { m_run.EndPageJob(); }

    void RemoveAllPackage();

    InstallRecords& Records() { return m_installRecords; }
    const InstallRecords& Records() const { return m_installRecords; }
    Installer& Installs() { return m_installer; }
    // The page's uninstall and which contents the device still holds.
    ContentRemoval& Removal() { return m_removal; }
    const FailedInstallList& Failed() const { return m_failed; }
    const ContentSync& Sync() const { return m_sync; }
    const FactoryReset& Reset() const { return m_reset; }

private:
    const PackageHooks& m_hooks;
    InstallRecords m_installRecords;
    FailedInstallList m_failed;
    DownloadRun m_run;
    Installer m_installer;
    DownloadQueue m_queue;
    ContentRemoval m_removal;
    ContentSync m_sync;
    FactoryReset m_reset;
};
