#pragma once
// How far a download has come, as the progress page shows it: bytes so far and the announced
// size (-1 while the server has not said).

#include <cstdint>

struct DownloadProgress {
    std::int64_t downloaded = 0;
    std::int64_t total = -1;
    // While a failed download waits for its next try: the try (from 1) of how many; 0 otherwise.
    int retry = 0;
    int retries = 0;

    // 0 to 1; 0 while the size is unknown.
    double Fraction() const
    {
        if (total <= 0) {
            return 0.0;
        }
        const double fraction = static_cast<double>(downloaded) / static_cast<double>(total);
        return fraction > 1.0 ? 1.0 : fraction;
    }
};
