/*
 * Keeps named calls with their due times in an unsorted list and runs those whose time has come.
 * Cancelling only marks an entry, and Run erases the marked ones at its end, so a call may
 * schedule or cancel others while Run is busy. Delays count from the time last given to SetNow or
 * Run.
 */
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
    return std::any_of(m_calls.begin(), m_calls.end(),
                       [&](const Call& c) { return !c.cancelled && c.owner == owner && c.name == name; });
}

void TimedCalls::Cancel(const void* owner, const std::string& name)
{
    for (Call& c : m_calls) {
        if (c.owner == owner && c.name == name) {
            c.cancelled = true;
        }
    }
}

void TimedCalls::CancelAll(const void* owner)
{
    for (Call& c : m_calls) {
        if (c.owner == owner) {
            c.cancelled = true;
        }
    }
}

std::size_t TimedCalls::PendingCount() const
{
    return static_cast<std::size_t>(std::count_if(m_calls.begin(), m_calls.end(), [](const Call& c) { return !c.cancelled; }));
}

void TimedCalls::Run(double now)
{
    m_now = now;
    // Frame times are sums and may fall just short: a call due at 0.2 still runs at 0.19999995.
    constexpr double kEpsilon = 1e-7;
    for (;;) {
        // A call may schedule or cancel others, so look for the next due one each time.
        auto next = m_calls.end();
        for (auto it = m_calls.begin(); it != m_calls.end(); ++it) {
            if (!it->cancelled && it->due <= now + kEpsilon &&
                (next == m_calls.end() || it->due < next->due || (it->due == next->due && it->order < next->order))) {
                next = it;
            }
        }
        if (next == m_calls.end()) {
            break;
        }
        // Taken out and erased before it runs, because the call may add to the vector and make the
        // iterator invalid.
        std::function<void()> call = std::move(next->call);
        m_calls.erase(next);
        if (call) {
            call();
        }
    }
    std::erase_if(m_calls, [](const Call& c) { return c.cancelled; });
}

}  // namespace engine
