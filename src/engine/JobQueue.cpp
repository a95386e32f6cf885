/*
 * Hands jobs from callers to a single worker thread through a list guarded by one mutex;
 * destruction sets the stop flag and waits until the worker has emptied the list.
 */
#include "engine/JobQueue.h"

namespace engine {

JobQueue::JobQueue() : m_worker([this] { WorkerLoop(); }) {}

JobQueue::~JobQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_worker.join();
}

void JobQueue::Queue(std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

bool JobQueue::IsBusy() const
{
    std::lock_guard lock(m_mutex);
    return m_running || !m_jobs.empty();
}

void JobQueue::WorkerLoop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        if (m_jobs.empty()) {
            return;  // stopping, and everything queued is done
        }
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        // Set under the same lock as the removal, so IsBusy never sees the job as neither queued
        // nor running.
        m_running = true;
        // Unlocked while the job runs, so callers are not held up and a job may itself queue
        // another.
        lock.unlock();
        job();
        lock.lock();
        m_running = false;
    }
}

}  // namespace engine
