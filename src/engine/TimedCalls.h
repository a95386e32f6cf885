#pragma once
// Delayed named calls with a test and a cancel, per owner: "hide this in 0.2 s unless cancelled".

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

class TimedCalls {
public:
    void Schedule(const void* owner, std::string name, double delaySeconds, std::function<void()> call);
    bool IsScheduled(const void* owner, const std::string& name) const;
    void Cancel(const void* owner, const std::string& name);
    void CancelAll(const void* owner);
    std::size_t PendingCount() const;

    // Runs every call that is due at this time, in due order (then in scheduling order).
    void Run(double now);
    // The time used for new schedules; set by the world before each frame's work.
    void SetNow(double now) { m_now = now; }

private:
    struct Call {
        const void* owner;
        std::string name;
        double due;
        std::uint64_t order;
        std::function<void()> call;
    };
    std::vector<Call> m_calls;
    double m_now = 0;
    std::uint64_t m_nextOrder = 0;
};

}  // namespace engine
