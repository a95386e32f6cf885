/*
 * Decides whether a failed download is worth repeating and computes the wait before it, from the
 * arguments alone.
 */
#include "packages/DownloadRetry.h"

#include <algorithm>
#include <array>

bool DownloadRetry::Retryable(host::HttpRequest::Outcome outcome, long status)
{
    if (outcome == host::HttpRequest::Outcome::NetworkError) {
        return true;
    }
    return outcome == host::HttpRequest::Outcome::HttpError && (status >= 500 || status == 429);
}

double DownloadRetry::WaitSeconds(int retry, double jitter, long retryAfterSeconds)
{
    if (retryAfterSeconds > 0) {
        return std::min(static_cast<double>(retryAfterSeconds), kMaxRetryAfterSeconds);
    }
    constexpr std::array<double, kRetries> kBaseSeconds = {2, 8, 30};
    // The clamp keeps the index within 0 to 2: retry 9 waits like retry 3.
    const double base = kBaseSeconds[static_cast<std::size_t>(std::clamp(retry, 1, kRetries) - 1)];
    // Retry 2 gives 6.4 to 9.6 seconds.
    return base * (1.0 + 0.2 * std::clamp(jitter, -1.0, 1.0));
}
