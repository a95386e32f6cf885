#include "packages/InstallerTransfer.h"

#include "engine/Log.h"
#include "host/ContentServer.h"
#include "host/HttpRequest.h"
#include "packages/DownloadProgress.h"
#include "packages/DownloadRetry.h"
#include "storage/FailureCount.h"
#include "storage/ZRFileManager.h"

InstallerTransfer::InstallerTransfer(const PackageOutside& outside, const PackageHooks& hooks)
    : m_outside(outside), m_hooks(hooks)
{
}

engine::Routine InstallerTransfer::CoDownload(std::string uri, std::filesystem::path target, Result* result)
{
    for (int retry = 0;; ++retry) {
        std::shared_ptr<host::HttpRequest> request;
        co_await CoTryDownload(uri, target, result, &request);
        if (*result != Result::Failed) {
            co_return;
        }
        const std::string why = request ? request->ErrorText() : "no content server";
        if (!request || retry == DownloadRetry::kRetries ||
            !DownloadRetry::Retryable(request->GetOutcome(), request->ResponseCode())) {
            FailureCount::Add(FailureKind::Download);
            engine::Log::Error("download of {} failed: {}", uri, why);
            co_return;
        }
        const double wait = DownloadRetry::WaitSeconds(retry + 1, m_jitter(m_random), request->RetryAfterSeconds());
        engine::Log::Warning("download of {} failed: {}; try {} of {} in {:.1f} s", uri, why, retry + 1,
                             DownloadRetry::kRetries, wait);
        PackageHooks::Call(m_hooks.ProgressDownload,
                           DownloadProgress{request->DownloadedBytes(), request->TotalBytes(), retry + 1,
                                            DownloadRetry::kRetries});
        co_await engine::WaitSeconds{wait};
    }
}

engine::Routine InstallerTransfer::CoTryDownload(std::string uri, std::filesystem::path target, Result* result,
                                                 std::shared_ptr<host::HttpRequest>* made)
{
    *result = Result::Failed;
    std::error_code ec;
    std::filesystem::create_directories(ZRFileManager::DownloadDir(), ec);
    std::shared_ptr<host::HttpRequest> request =
        m_outside.server ? m_outside.server->DownloadInstaller(uri, target) : nullptr;
    *made = request;
    // The announced size is checked once it is known, which for a small body on a fast line can be
    // only when the whole body is already there: then the stored file goes again.
    bool sizeChecked = false;
    const auto fitsTheFreeSpace = [&] {
        // A resumed download needs room only for the rest.
        std::int64_t size = request && request->TotalBytes() >= 0 ? request->TotalBytes() - request->ResumedBytes() : -1;
        if (request && request->IsSuccess()) {
            std::error_code sizeError;
            const std::uintmax_t stored = std::filesystem::file_size(target, sizeError);
            size = sizeError ? -1 : static_cast<std::int64_t>(stored);
        }
        if (sizeChecked || size < 0) {
            return true;
        }
        sizeChecked = true;
        std::error_code spaceError;
        const std::uintmax_t available = m_outside.freeSpace
                                             ? m_outside.freeSpace()
                                             : std::filesystem::space(ZRFileManager::SharedRoot(), spaceError).available;
        if (spaceError || static_cast<std::uintmax_t>(size) <= available) {
            return true;
        }
        FailureCount::Add(FailureKind::Download);
        engine::Log::Error("{} needs {} bytes; the shared storage has {} free", uri, size, available);
        return false;
    };
    while (request && !request->IsDone()) {
        if (!fitsTheFreeSpace()) {
            request->Stop();
            *result = Result::NoSpace;
            co_return;
        }
        PackageHooks::Call(m_hooks.ProgressDownload, DownloadProgress{request->DownloadedBytes(), request->TotalBytes()});
        co_await engine::NextFrame{};
    }
    if (!request || !request->IsSuccess()) {
        co_return;
    }
    if (!fitsTheFreeSpace()) {
        std::filesystem::remove(target, ec);
        *result = Result::NoSpace;
        co_return;
    }
    PackageHooks::Call(m_hooks.ProgressDownload, DownloadProgress{request->DownloadedBytes(), request->DownloadedBytes()});
    *result = Result::Complete;
}
