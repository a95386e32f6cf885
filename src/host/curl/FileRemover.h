#pragma once
// Deletes files: small ones at once, large ones on a thread of its own. Removing a large file
// whose pages are still being written out waits for the disk, which must hold up neither a frame
// nor the transfers that share the HTTP client's worker.

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

namespace host::curl {

class FileRemover {
public:
    FileRemover();
    ~FileRemover();
    FileRemover(const FileRemover&) = delete;
    FileRemover& operator=(const FileRemover&) = delete;

    void Remove(std::filesystem::path file);

private:
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::filesystem::path> m_files;
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace host::curl
