/*
 * Deletes small files on the calling thread and leaves the others to a thread of its own, which
 * takes them from a queue guarded by m_mutex. The destructor waits until that queue is empty.
 */
#include "host/curl/FileRemover.h"

namespace host::curl {
namespace {

constexpr std::uintmax_t kQuickRemoveBytes = 8 * 1024 * 1024;

}  // namespace

FileRemover::FileRemover() : m_thread([this] { Run(); }) {}

FileRemover::~FileRemover()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void FileRemover::Remove(std::filesystem::path file)
{
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (!ec && size < kQuickRemoveBytes) {
        std::filesystem::remove(file, ec);
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_files.push_back(std::move(file));
    }
    m_wake.notify_one();
}

void FileRemover::Run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_files.empty(); });
        // Only a stop with nothing left gets here, so files queued before it are still removed.
        if (m_files.empty()) {
            return;
        }
        const std::filesystem::path file = std::move(m_files.front());
        m_files.pop_front();
        // The lock is let go during the slow removal, so Remove() can queue more files meanwhile.
        lock.unlock();
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        lock.lock();
    }
}

}  // namespace host::curl
