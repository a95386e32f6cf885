#pragma once
// Runs the started routines once per frame, in the order they were started. Each routine has an
// owner (usually the component that started it) so that a page can stop all of its routines.

#include "engine/Routine.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace engine {

class RoutineScheduler {
public:
    RoutineScheduler() = default;
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;
    ~RoutineScheduler();

    // Runs the routine at once up to its first wait; it is resumed by later ticks from then on.
    // A routine that ends without waiting is not kept and its handle is not running.
    RoutineHandle Start(const void* owner, Routine routine);

    void Stop(RoutineHandle handle);
    void StopAll(const void* owner);
    void StopEverything();
    bool IsRunning(RoutineHandle handle) const;
    std::size_t RunningCount() const;

    // One frame: resumes each routine whose wait is over, in start order. Routines started during
    // the tick are first resumed by the next one.
    void Tick(double deltaSeconds);

private:
    struct Entry {
        RoutineHandle handle;
        const void* owner = nullptr;
        Routine::Handle root;
        std::unique_ptr<RoutineWait> wait;
        std::uint64_t parkedFrame = 0;  // a wait starts counting with the frame after this one
        bool stopped = false;
    };

    bool Ready(Entry& entry, double deltaSeconds) const;
    void Resume(Entry& entry);
    void ReapIfIdle();
    void Reap();

    std::vector<std::unique_ptr<Entry>> m_entries;
    std::vector<std::unique_ptr<Entry>> m_started;  // started while a tick runs
    std::uint64_t m_nextId = 1;
    std::uint64_t m_frame = 0;
    int m_resumeDepth = 0;
    bool m_ticking = false;
};

}  // namespace engine
