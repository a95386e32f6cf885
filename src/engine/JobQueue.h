#pragma once

// Runs jobs one after the other on a thread of its own, in the order they were queued, so that
// slow file work (unpacking a bundle, deleting a folder) never holds up a frame. Destroying the
// queue finishes every job queued before, so that nothing is left half done; declare it after
// the members its jobs use, so that it goes first.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace engine {

class JobQueue {
public:
    JobQueue();
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    void Queue(std::function<void()> job);
    // A job is queued or running. A job that reports a result does so before this turns false.
    bool IsBusy() const;

private:
    void WorkerLoop();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_running = false;
    bool m_stopping = false;
    std::thread m_worker;
};

}  // namespace engine
