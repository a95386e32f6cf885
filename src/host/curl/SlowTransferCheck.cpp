#include "host/curl/SlowTransferCheck.h"

namespace host::curl {

SlowTransferCheck::SlowTransferCheck(std::int64_t minBytesPerSecond, std::chrono::seconds window)
    : m_minBytesPerSecond(minBytesPerSecond), m_window(window)
{
}

bool SlowTransferCheck::TooSlow(Clock::time_point now, std::int64_t received)
{
    if (!m_windowStart) {
        m_windowStart = now;
        m_windowStartBytes = received;
        return false;
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - *m_windowStart);
    if (elapsed < m_window) {
        return false;
    }
    // Judged over the whole time since the window began: a report that comes late (the frame
    // loop was busy) must not pass a slow transfer for a window's worth of bytes.
    if (received - m_windowStartBytes < m_minBytesPerSecond * elapsed.count() / 1000) {
        return true;
    }
    m_windowStart = now;
    m_windowStartBytes = received;
    return false;
}

std::string SlowTransferCheck::Describe() const
{
    return "the download arrived at under " + std::to_string(m_minBytesPerSecond) + " bytes a second for " +
           std::to_string(m_window.count()) + " s";
}

}  // namespace host::curl
