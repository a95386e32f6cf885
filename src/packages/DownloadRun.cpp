#include "packages/DownloadRun.h"

#include "packages/FailedInstallList.h"
#include "packages/PackageRecords.h"

DownloadRun::DownloadRun(const PackageHooks& hooks, PackageRecords& records, FailedInstallList& failed)
    : m_hooks(hooks), m_records(records), m_failed(failed)
{
}

void DownloadRun::Begin()
{
    bIsDownloading = true;
    m_failed.Clear();
}

void DownloadRun::Finish()
{
    bIsDownloading = false;
    PackageHooks::Call(m_hooks.ProgressDelayClose, false);
}

// Nothing more is downloaded, installed or removed, and the progress page never stays up. A job
// of the package manager page goes back to that page under the popup.
void DownloadRun::Fail(bool networkError, const std::optional<std::string>& text)
{
    const bool itemCheck = bIsItemCheck;
    bIsDownloading = false;
    bIsItemCheck = false;
    if (networkError && !itemCheck) {
        m_records.LoadThisPackageList(false);
    }
    PackageHooks::Call(m_hooks.ProgressClose);
    if (itemCheck) {
        PackageHooks::Call(m_hooks.ReturnToPackageManagerPage);
    }
    PackageHooks::Call(m_hooks.ShowErrorPopup, text, nRunState);
}
