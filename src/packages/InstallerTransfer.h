#pragma once
// The download of one installer to its place: streamed by the HTTP client to a partial file that
// a failed try leaves for the next one, with the progress page following it; tried again after a
// failure a later try may not meet (DownloadRetry), the page saying "RETRYING (n/3)"; refused
// when the rest of the body is larger than the free shared storage.

#include "engine/Routine.h"
#include "packages/PackageHooks.h"
#include "packages/PackageOutside.h"

#include <filesystem>
#include <memory>
#include <random>
#include <string>

namespace host {
class HttpRequest;
}

class InstallerTransfer {
public:
    static constexpr const char* strNoSpace = "NOT ENOUGH STORAGE SPACE\nFOR THE DOWNLOAD.";

    enum class Result {
        Complete,
        NoSpace,  // the body does not fit on the shared storage: nothing of it stays
        Failed,   // failed for good, or after every retry
    };

    InstallerTransfer(const PackageOutside& outside, const PackageHooks& hooks);

    // Streams uri to target until it is complete or has failed for good.
    engine::Routine CoDownload(std::string uri, std::filesystem::path target, Result* result);

private:
    // One try; made is its request (nullptr without a content server).
    engine::Routine CoTryDownload(std::string uri, std::filesystem::path target, Result* result,
                                  std::shared_ptr<host::HttpRequest>* made);

    const PackageOutside& m_outside;
    const PackageHooks& m_hooks;
    // Spreads the waits before a retry, so that devices failing together do not return together.
    std::minstd_rand m_random{std::random_device{}()};
    std::uniform_real_distribution<double> m_jitter{-1.0, 1.0};
};
