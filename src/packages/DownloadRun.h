#pragma once
// One run of downloads from its start to its end: the launcher state it started from (its popups
// close back to it), whether it is under way (a second start is refused) and whether the package
// manager page started the running job (that page takes the progress page down itself). A run
// ends when its queue is empty, or at its first failed job: the progress page closed and the
// popup shown, over the package manager page again when that page started the job.

#include "packages/PackageHooks.h"

#include <optional>
#include <string>

class FailedInstallList;
class PackageRecords;

class DownloadRun {
public:
    DownloadRun(const PackageHooks& hooks, PackageRecords& records, FailedInstallList& failed);

    void RememberState() { nRunState = m_hooks.CurrentState ? m_hooks.CurrentState() : 0; }
    int ReturnState() const { return nRunState; }

    // A run is under way from here; nothing has failed in it yet.
    void Begin();
    // Whether the job now running was started by the package manager page.
    void SetPageJob(bool byPage) { bIsItemCheck = byPage; }
    bool Downloading() const { return bIsDownloading; }
    bool StartedByPage() const { return bIsItemCheck; }
    void EndPageJob() { bIsItemCheck = false; }

    // The queue is empty: the progress page closes after its delay.
    void Finish();
    // networkError: the job could not reach the server, so the list is read again from its file
    // (unless the page started it); text: the popup's text, none for the network error's own.
    void Fail(bool networkError, const std::optional<std::string>& text);

private:
    const PackageHooks& m_hooks;
    PackageRecords& m_records;
    FailedInstallList& m_failed;
    int nRunState = 0;
    // Downloads and installs of the run are under way (a second Update answer is ignored).
    bool bIsDownloading = false;
    bool bIsItemCheck = false;
};
