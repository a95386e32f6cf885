#pragma once
// The downloads of a run, one after the other: the launcher's own installer first (kept as the
// launcher bundle that the device installs at its next start), then each content's installer,
// which is installed as soon as it is complete, and the next one after its result. Each download
// is an InstallerTransfer (retries, resume, the free space); the addresses wait in
// OfferedInstallers; the run's start, its state and its end are a DownloadRun. A failed job ends
// the run. The factory reset sends its copied installers through the same queue.

#include "engine/Component.h"
#include "engine/Routine.h"
#include "host/ContentExpectation.h"
#include "packages/InstallerTransfer.h"
#include "packages/OfferedInstallers.h"
#include "packages/PackageHooks.h"
#include "packages/PackageOutside.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class DownloadRun;
class FailedInstallList;
class Installer;

class DownloadQueue {
public:
    DownloadQueue(engine::Component& owner, const PackageOutside& outside, const PackageHooks& hooks,
                  DownloadRun& run, Installer& installer, FailedInstallList& failed);

    // The contents to fetch: installer addresses, and the server's list that names them.
    void ClearQueue() { m_offered.Clear(); }
    // An installer address and the content of the list entry that offers it.
    void Enqueue(std::string uri, host::ContentExpectation offeredFor)
    {
        m_offered.Add(std::move(uri), std::move(offeredFor));
    }
    bool HasQueued() const { return !m_offered.Empty(); }
    // The server's list and the launcher's own installer address (empty when none is offered).
    void SetOffered(OfferedInstallers::Json offered, const std::string& launcherUri)
    {
        m_offered.SetOffered(std::move(offered), launcherUri);
    }
    // The run's downloads: the launcher's first when there is one (ver and uri not empty).
    void Start(const std::string& launcherVer, const std::string& launcherUri);
    // The package manager page's install of one content: its installer asked of the server.
    void StartItem(const std::string& name);
    // The factory reset's copied installers, installed one after the other; then finished runs.
    void StartFactory(const std::vector<std::filesystem::path>& installers, std::function<void()> finished);
    // The next queued job, or the end of the run when the queue is empty.
    void NextQueuedOrFinish();

private:
    void JobFailed(bool networkError, const std::optional<std::string>& text);
    engine::Routine GetInstallItem(std::string name);
    // Downloads uri to target; false (the page closed, the popup shown) when it failed for good
    // or does not fit on the shared storage.
    engine::Routine CoDownload(std::string uri, std::filesystem::path target, bool* ok);
    engine::Routine GetLauncherPath(std::string ver, std::string uri);
    // offeredFor: the content of the entry that queued uri, when known.
    engine::Routine GetApkRequest(std::string uri, std::string fullname, bool itemCheck,
                                  host::ContentExpectation offeredFor);

    engine::Component& m_owner;
    const PackageOutside& m_outside;
    const PackageHooks& m_hooks;
    DownloadRun& m_run;
    Installer& m_installer;
    FailedInstallList& m_failed;
    OfferedInstallers m_offered;
    InstallerTransfer m_transfer;
    std::function<void()> m_factoryFinished;
    engine::RoutineHandle coDownload;
};
