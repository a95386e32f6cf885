#include "packages/DownloadRetry.h"

#include <gtest/gtest.h>

namespace {

using Outcome = host::HttpRequest::Outcome;

TEST(DownloadRetryTest, TransportErrorsServerErrorsAndTooManyRequestsAreRetriedOtherAnswersAreNot)
{
    struct Case {
        Outcome outcome;
        long status;
        bool retried;
    };
    const Case cases[] = {
        {Outcome::NetworkError, 0, true},  // no answer, reset, stall
        {Outcome::NetworkError, 200, true},  // cut off in the body
        {Outcome::HttpError, 500, true},    {Outcome::HttpError, 502, true}, {Outcome::HttpError, 503, true},
        {Outcome::HttpError, 429, true},    {Outcome::HttpError, 400, false}, {Outcome::HttpError, 403, false},
        {Outcome::HttpError, 404, false},   {Outcome::HttpError, 416, false}, {Outcome::DataError, 200, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DownloadRetry::Retryable(c.outcome, c.status), c.retried) << c.status;
    }
}

TEST(DownloadRetryTest, TheWaitsAreAbout2_8And30SecondsWithinAFifthAndRetryAfterIsBelievedUpToFiveMinutes)
{
    struct Case {
        int retry;
        double jitter;
        long retryAfter;
        double seconds;  // worked by hand
    };
    const Case cases[] = {
        {1, 0.0, 0, 2.0},     {2, 0.0, 0, 8.0},     {3, 0.0, 0, 30.0},   {1, -1.0, 0, 1.6},
        {1, 1.0, 0, 2.4},     {2, 1.0, 0, 9.6},     {3, -1.0, 0, 24.0},  {3, 0.5, 0, 33.0},
        {1, 0.3, 120, 120.0}, {2, 0.0, 1, 1.0},     {1, 0.0, 300, 300.0}, {3, 0.0, 3600, 300.0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(DownloadRetry::WaitSeconds(c.retry, c.jitter, c.retryAfter), c.seconds, 1e-9)
            << c.retry << " " << c.jitter << " " << c.retryAfter;
    }
}

}  // namespace
