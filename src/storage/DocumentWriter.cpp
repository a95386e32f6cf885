#include "storage/DocumentWriter.h"

#include <thread>

DocumentWriter::DocumentWriter(Store store) : m_store(std::move(store)) {}

DocumentWriter::~DocumentWriter()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_done == m_queued && !m_running; });
}

void DocumentWriter::Queue(std::string text)
{
    std::lock_guard lock(m_mutex);
    m_waiting = std::move(text);
    ++m_queued;
    if (!m_running) {
        m_running = true;
        std::thread(&DocumentWriter::Work, this).detach();
    }
    // A running thread takes the content after its current write.
}

bool DocumentWriter::Wait()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_done == m_queued; });
    return m_lastStored;
}

std::uint64_t DocumentWriter::Stored() const
{
    std::lock_guard lock(m_mutex);
    return m_stored;
}

void DocumentWriter::Work()
{
    std::unique_lock lock(m_mutex);
    while (m_waiting) {
        std::string text = std::move(*m_waiting);
        m_waiting.reset();
        // Every content handed over until now is either this one or one it replaced.
        const std::uint64_t covers = m_queued;
        lock.unlock();
        const bool stored = m_store(text);
        lock.lock();
        m_done = covers;
        m_lastStored = stored;
        m_stored += stored ? 1 : 0;
    }
    // Said under the lock, and nothing of the writer is touched after the lock is let go.
    m_running = false;
    m_idle.notify_all();
}
