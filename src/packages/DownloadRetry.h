#pragma once
// Which failed installer downloads are tried again within a run, and how long the launcher waits
// before each try. A busy or briefly failing server (a transport error, a stall, a 5xx or 429)
// gets three more tries after about 2, 8 and 30 seconds, spread by a random fifth either way so
// that a fleet does not come back at the same instant; a server that says Retry-After is
// believed up to five minutes. Any other answer (a 4xx) will not change on a second try.

#include "host/HttpRequest.h"

class DownloadRetry {
public:
    static constexpr int kRetries = 3;
    static constexpr double kMaxRetryAfterSeconds = 5 * 60;

    static bool Retryable(host::HttpRequest::Outcome outcome, long status);
    // retry counts from 1; jitter from -1 to 1 spreads the wait by up to 20 %; retryAfterSeconds
    // is the server's Retry-After, 0 or less when it gave none.
    static double WaitSeconds(int retry, double jitter, long retryAfterSeconds);
};
