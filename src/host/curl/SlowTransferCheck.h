#pragma once
// Ends a transfer that keeps arriving but too slowly ever to finish: fewer bytes than a minimum
// rate over a whole window. libcurl's own low-speed check stays for stalls (nothing at all);
// this one is for installers, which a server sending a few bytes a second would otherwise hold
// for days. Windows follow one another, so a transfer that slows down ends within two windows.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace host::curl {

class SlowTransferCheck {
public:
    using Clock = std::chrono::steady_clock;

    SlowTransferCheck(std::int64_t minBytesPerSecond, std::chrono::seconds window);

    // Told the bytes received so far at now; true once a whole window went by below the rate.
    bool TooSlow(Clock::time_point now, std::int64_t received);
    // Forgets what it was told: the transfer starts again from no bytes.
    void Restart() { m_windowStart.reset(); }
    // "the download arrived at under 1024 bytes a second for 60 s"
    std::string Describe() const;

private:
    std::int64_t m_minBytesPerSecond;
    std::chrono::seconds m_window;
    std::optional<Clock::time_point> m_windowStart;
    std::int64_t m_windowStartBytes = 0;
};

}  // namespace host::curl
