#pragma once
// The update run: the launcher check, the content list and the synchronisation with it, the
// downloads and installs one after the other with their results, the package manager page's
// install and uninstall of one content, the install records and their report, and the factory
// reset of contents. Each of these has its own part; this class owns them, wires them together
// and keeps one run at a time.

#include "engine/Component.h"
#include "packages/ContentSync.h"
#include "packages/DownloadQueue.h"
#include "packages/FactoryReset.h"
#include "packages/InstallRecords.h"
#include "packages/Installer.h"
#include "packages/PackageHooks.h"
#include "packages/PackageOutside.h"

#include <set>
#include <string>
#include <vector>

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
    bool UpdateCheckRunning() const { return m_sync.Running(); }

    // The package manager page's install of a content: wanted again, fetched and installed.
    void InstallItem(const std::string& name);
    // InstallItem starts a job now: the content has a record and no update run is under way.
    bool CanInstallItem(const std::string& name) const;
    // remove false: the package manager page's uninstall of the content; remove true: drops the
    // record of a content that the synchronisation removed (package unused).
    void RemoveItem(const std::string& name, const std::string& package, bool remove);
    // Which of these application ids the device holds, with one look at its list. On the desktop
    // nothing removes a content's program, so it counts as installed while it exists.
    std::set<std::string> InstalledAmong(const std::vector<std::string>& packages);
    // The running download was started by the package manager page, which ends it itself.
    bool DownloadStartedByPage() const { return m_queue.StartedByPage(); }
    void EndPageDownload() { m_queue.EndPageJob(); }

    void RemoveAllPackage();
    bool FactoryResetRunning() const { return m_reset.Running(); }
    const std::string& FactoryResetError() const { return m_reset.Error(); }

    InstallRecords& Records() { return m_installRecords; }
    const InstallRecords& Records() const { return m_installRecords; }
    Installer& Installs() { return m_installer; }
    const Installer& Installs() const { return m_installer; }
    const ContentSync& Sync() const { return m_sync; }
    // The desktop's install results, once a frame.
    void Update();

private:
    const PackageOutside& m_outside;
    const PackageHooks& m_hooks;
    PackageRecords& m_records;
    IconService& m_icons;
    InstallRecords m_installRecords;
    Installer m_installer;
    DownloadQueue m_queue;
    ContentSync m_sync;
    FactoryReset m_reset;
};
