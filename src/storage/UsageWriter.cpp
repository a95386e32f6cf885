/*
 * Hands runs from callers to one worker thread, which appends them to the usage document in
 * batches. Add fills m_pending under m_mutex, Work takes the whole batch and writes it with the
 * lock released, and Flush waits on the same condition variable until nothing is pending or being
 * written.
 */
#include "storage/UsageWriter.h"

#include "storage/UsageLog.h"

UsageWriter::UsageWriter(std::function<std::filesystem::path()> documentPath)
    : m_documentPath(std::move(documentPath)), m_thread([this](std::stop_token stop) { Work(stop); })
{
}

UsageWriter::~UsageWriter()
{
    // Flushing comes first, while the worker still runs. The thread itself is joined when m_thread
    // is destroyed, ahead of the mutex and condition it uses.
    Flush();
    m_thread.request_stop();
    m_changed.notify_all();
}

void UsageWriter::Add(UsageRun run)
{
    {
        std::lock_guard lock(m_mutex);
        m_pending.push_back(std::move(run));
    }
    m_changed.notify_all();
}

void UsageWriter::Flush()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_pending.empty() && !m_writing; });
}

void UsageWriter::Work(std::stop_token stop)
{
    std::unique_lock lock(m_mutex);
    while (true) {
        m_changed.wait(lock, stop, [this] { return !m_pending.empty(); });
        // A stop request ends the wait even with runs pending, so only an empty list ends the
        // loop.
        if (m_pending.empty()) {
            return;  // stopped with nothing left to write
        }
        std::vector<UsageRun> runs = std::move(m_pending);
        m_pending.clear();
        // Marks the batch that has left m_pending but is not yet stored; without it Flush would
        // return too early.
        m_writing = true;
        lock.unlock();
        UsageLog::Append(m_documentPath(), runs);
        lock.lock();
        m_writing = false;
        m_changed.notify_all();
    }
}
