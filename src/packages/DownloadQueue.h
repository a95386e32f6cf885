#pragma once
// The downloads of a run, one after the other: the launcher's own installer first (kept as the
// launcher bundle that the device installs at its next start), then each content's installer,
// which is installed as soon as it is complete, and the next one after its result. Every
// installer is streamed to a partial file that the HTTP client renames into place only when the
// whole body arrived; a try that fails on the way keeps it, and the next try (in this run or a
// later one) fetches only the rest. A body announced larger than the free shared storage is not
// downloaded at all. A failed job ends the run: the progress page closed, the popup shown. The factory reset
// sends its copied installers through the same queue.

#include "engine/Component.h"
#include "engine/Routine.h"
#include "host/ContentExpectation.h"
#include "packages/PackageHooks.h"
#include "packages/PackageOutside.h"

#include <nlohmann/json.hpp>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>

namespace host {
class HttpRequest;
}
class Installer;
class PackageRecords;

class DownloadQueue {
public:
    using Json = nlohmann::ordered_json;

    static constexpr const char* strNoSpace = "NOT ENOUGH STORAGE SPACE\nFOR THE DOWNLOAD.";

    DownloadQueue(engine::Component& owner, const PackageOutside& outside, const PackageHooks& hooks,
                  PackageRecords& records, Installer& installer);

    // The contents to fetch: installer addresses, and the server's list that names them.
    void ClearQueue()
    {
        apkList.clear();
        m_offeredFor.clear();
    }
    // An installer address and the content of the list entry that offers it.
    void Enqueue(std::string uri, host::ContentExpectation offeredFor)
    {
        apkList.push_back(std::move(uri));
        m_offeredFor.push_back(std::move(offeredFor));
    }
    bool HasQueued() const { return !apkList.empty(); }
    // The server's list and the launcher's own installer address (empty when none is offered).
    // A list that names contents also ends the partial downloads of everything it no longer
    // offers, so that none outlives its entry.
    void SetOffered(Json offered, const std::string& launcherUri);
    // The launcher state the run started from; its popups close back to it.
    void RememberState() { nRunState = m_hooks.CurrentState ? m_hooks.CurrentState() : 0; }
    int ReturnState() const { return nRunState; }

    // The run's downloads: the launcher's first when there is one (ver and uri not empty).
    void Start(const std::string& launcherVer, const std::string& launcherUri);
    // The package manager page's install of one content: its installer asked of the server.
    void StartItem(const std::string& name);
    // The factory reset's copied installers, installed one after the other; then finished runs.
    void StartFactory(const std::vector<std::filesystem::path>& installers, std::function<void()> finished);
    // The next queued job, or the end of the run when the queue is empty.
    void NextQueuedOrFinish();

    bool Downloading() const { return bIsDownloading; }
    // The running job was started by the package manager page; its page ends it.
    bool StartedByPage() const { return bIsItemCheck; }
    void EndPageJob() { bIsItemCheck = false; }

private:
    void FinishRun();
    void JobFailed(bool networkError, const std::optional<std::string>& text);
    engine::Routine GetInstallItem(std::string name);
    enum class Attempt { Complete, NoSpace, Failed };
    // Streams uri to target with the progress shown, trying again after a failure that a later
    // try may not meet; false (the page closed, the popup shown) when it failed for good or does
    // not fit on the shared storage.
    engine::Routine CoDownload(std::string uri, std::filesystem::path target, bool* ok);
    // One try; made is its request (nullptr without a content server).
    engine::Routine CoTryDownload(std::string uri, std::filesystem::path target, Attempt* attempt,
                                  std::shared_ptr<host::HttpRequest>* made);
    engine::Routine GetLauncherPath(std::string ver, std::string uri);
    // offeredFor: the content of the entry that queued uri, when known.
    engine::Routine GetApkRequest(std::string uri, std::string fullname, bool itemCheck,
                                  host::ContentExpectation offeredFor);
    // The content the server's list fetches at uri: its entry with that address, or failing
    // that the entry whose "name" is the save name; its "fullname" is the name the run shows.
    host::ContentExpectation ExpectedFor(const std::string& uri, const std::string& saveName) const;

    engine::Component& m_owner;
    const PackageOutside& m_outside;
    const PackageHooks& m_hooks;
    PackageRecords& m_records;
    Installer& m_installer;
    std::deque<std::string> apkList;
    // Beside apkList, in its order: two entries may offer the same address, so the address alone
    // does not say which content it was queued for.
    std::deque<host::ContentExpectation> m_offeredFor;
    Json GetUserPackageData;
    std::function<void()> m_factoryFinished;
    engine::RoutineHandle coDownload;
    int nRunState = 0;
    // Downloads and installs of the run are under way (a second Update answer is ignored).
    bool bIsDownloading = false;
    bool bIsItemCheck = false;
    // Spreads the waits before a retry, so that devices failing together do not return together.
    std::minstd_rand m_random{std::random_device{}()};
    std::uniform_real_distribution<double> m_jitter{-1.0, 1.0};
};
