#include "engine/TimedCalls.h"

#include <algorithm>

namespace engine {

void TimedCalls::Schedule(const void* owner, std::string name, double delaySeconds, std::function<void()> call)
{
    // A negative delay counts as 0. Names need not be unique: scheduling one twice keeps both
    // calls, and Cancel marks both.
    m_calls.push_back({owner, std::move(name), m_now + std::max(0.0, delaySeconds), m_nextOrder++, std::move(call)});
}

bool TimedCalls::IsScheduled(const void* owner, const std::string& name) const
{
    return std::any_of(m_calls.begin(), m_calls.end(), [&](const Call& c) { return c.owner == owner && c.name == name; });
}

// Cancelled calls leave at once: a line that fails and reconnects many times within one frame
// cancels and schedules again each time, and kept entries would make every cancel scan them all.
// Run holds no position in the list while a call runs, so a call may cancel others.
void TimedCalls::Cancel(const void* owner, const std::string& name)
{
    std::erase_if(m_calls, [&](const Call& c) { return c.owner == owner && c.name == name; });
}

void TimedCalls::CancelAll(const void* owner)
{
    std::erase_if(m_calls, [&](const Call& c) { return c.owner == owner; });
}

std::size_t TimedCalls::PendingCount() const
{
    return m_calls.size();
}

void TimedCalls::Run(double now)
{
    m_now = now;
    constexpr double kEpsilon = 1e-7;
    for (;;) {
        // A call may schedule or cancel others, so look for the next due one each time.
        auto next = m_calls.end();
        for (auto it = m_calls.begin(); it != m_calls.end(); ++it) {
            if (it->due <= now + kEpsilon &&
                (next == m_calls.end() || it->due < next->due || (it->due == next->due && it->order < next->order))) {
                next = it;
            }
        }
        if (next == m_calls.end()) {
            break;
        }
        std::function<void()> call = std::move(next->call);
        m_calls.erase(next);
        if (call) {
            call();
        }
    }
}

}  // namespace engine
