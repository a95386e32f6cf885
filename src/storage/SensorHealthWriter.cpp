/*
 * Gathers health figures per day in a map guarded by one mutex and has a worker thread pass them
 * to SensorHealthLog::Merge in batches. One condition variable carries new figures, flush requests
 * and finished batches alike. The merge runs with the mutex released, so Add does not wait for the
 * disk.
 */
#include "storage/SensorHealthWriter.h"

#include "storage/SensorHealthLog.h"

SensorHealthWriter::SensorHealthWriter(std::function<std::filesystem::path()> documentPath,
                                       std::chrono::milliseconds interval)
    : m_documentPath(std::move(documentPath)), m_interval(interval),
      m_thread([this](std::stop_token stop) { Work(stop); })
{
}

SensorHealthWriter::~SensorHealthWriter()
{
    Flush();
    m_thread.request_stop();
    m_changed.notify_all();
}

void SensorHealthWriter::Add(const SensorHealthDay& figures)
{
    {
        std::lock_guard lock(m_mutex);
        // A day not yet pending starts from empty figures, so the first shot of a day and later
        // ones merge the same way.
        m_pending.try_emplace(figures.nDay, SensorHealthDay{figures.nDay, {}, {}, {}}).first->second.Merge(figures);
    }
    m_changed.notify_all();
}

void SensorHealthWriter::Flush()
{
    std::unique_lock lock(m_mutex);
    m_flushNow = true;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return m_pending.empty() && !m_writing; });
    m_flushNow = false;
}

void SensorHealthWriter::Work(std::stop_token stop)
{
    std::unique_lock lock(m_mutex);
    while (true) {
        m_changed.wait(lock, stop, [this] { return !m_pending.empty(); });
        if (m_pending.empty()) {
            return;  // stopped with nothing left to write
        }
        // Let more shots gather unless a flush asks for the write now.
        m_changed.wait_for(lock, stop, m_interval, [this] { return m_flushNow; });
        std::vector<SensorHealthDay> days;
        for (auto& [day, figures] : m_pending) {
            days.push_back(std::move(figures));
        }
        m_pending.clear();
        // From here the map is empty though its batch is not yet written; this flag keeps Flush
        // waiting.
        m_writing = true;
        lock.unlock();
        SensorHealthLog::Merge(m_documentPath(), days);
        lock.lock();
        m_writing = false;
        m_changed.notify_all();
    }
}
