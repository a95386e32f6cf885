#pragma once
// The copy worker of the factory reset: copies every factory installer into the launcher's own
// folder on a thread of its own, so that copying a few hundred megabytes never holds up a frame.
// However the copy ends (all copied, the factory folder missing, a copy failing, aborted), the
// worker publishes its end through one atomic flag: the main thread polls IsCopying() once per
// frame and reads the result only after it has seen the flag cleared (release on the worker,
// acquire on the main thread), so no lock is needed and the wait always ends.

#include <atomic>
#include <filesystem>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

class FactoryCopyWorker {
public:
    struct Result {
        // The copies, in the order they were made (by file name).
        std::vector<std::filesystem::path> copied;
        // Empty when everything was copied; otherwise what failed, for the log and the operator.
        std::string error;
        bool folderMissing = false;
    };

    FactoryCopyWorker() = default;
    FactoryCopyWorker(const FactoryCopyWorker&) = delete;
    FactoryCopyWorker& operator=(const FactoryCopyWorker&) = delete;
    // Aborts a copy that is still running and waits for the worker.
    ~FactoryCopyWorker() { Abort(); }

    // Copies every file of source to target under its own name, replacing what is there. A copy
    // that is still running is aborted first.
    void Start(std::filesystem::path source, std::filesystem::path target);
    // Stops the worker after the file it is copying and waits for it.
    void Abort();
    // The worker has not published its end yet.
    bool IsCopying() const { return bIsCopy.load(std::memory_order_acquire); }
    // What the worker did; only once IsCopying() has returned false.
    Result TakeResult();

private:
    void CopyThread(std::stop_token stop, std::filesystem::path source, std::filesystem::path target);

    std::atomic<bool> bIsCopy{false};
    Result m_result;
    std::jthread m_thread;
};
