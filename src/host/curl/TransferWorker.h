#pragma once
// The thread that runs every HTTP transfer: one curl_multi_poll loop that takes in new transfers
// and stops as the frame loop hands them over (waking the loop with curl_multi_wakeup), moves
// bodies straight into memory or the download's file, and hands back each ending in the order
// the transfers finished. The frame loop never waits on it for longer than a short lock.

#include "host/curl/CurlTransfer.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace host::curl {

class TransferWorker {
public:
    TransferWorker();
    // Ends the loop; transfers still running are dropped without a result.
    ~TransferWorker();
    TransferWorker(const TransferWorker&) = delete;
    TransferWorker& operator=(const TransferWorker&) = delete;

    // Hands a transfer over to the worker, which runs it from then on.
    void Add(std::unique_ptr<CurlTransfer> transfer);
    // Tells the loop to look again, after a transfer's link was asked to stop.
    void Wake();
    // The endings since the last call, in the order the transfers finished.
    std::vector<TransferResult> TakeFinished();

private:
    void Run();
    // One turn of the loop: new and stopped transfers, then libcurl's work.
    void Turn(std::vector<std::unique_ptr<CurlTransfer>> added);
    void Hand(TransferResult result);
    bool Downloading(const std::filesystem::path& target) const;

    CURLM* m_multi = nullptr;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<CurlTransfer>> m_incoming;
    std::vector<TransferResult> m_finished;
    bool m_stopping = false;
    // The worker's own.
    std::vector<std::unique_ptr<CurlTransfer>> m_running;
    std::thread m_thread;
};

}  // namespace host::curl
