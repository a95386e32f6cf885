#include "host/curl/TransferWorker.h"

#include <algorithm>

namespace host::curl {
namespace {

// The longest the loop sleeps without news from the network; new work wakes it at once. libcurl
// judges its stall time-out, and the installers' rate check is judged, when the loop turns, so
// while transfers run it turns about as often as a frame: a stall then ends a transfer at its
// time, as it did when the frame loop drove the transfers.
constexpr int kBusyPollMs = 10;
constexpr int kIdlePollMs = 1000;

}  // namespace

TransferWorker::TransferWorker() : m_multi(curl_multi_init()), m_thread([this] { Run(); }) {}

TransferWorker::~TransferWorker()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    curl_multi_wakeup(m_multi);
    m_thread.join();
    for (auto& transfer : m_running) {
        curl_multi_remove_handle(m_multi, transfer->Easy());
    }
    m_running.clear();
    m_incoming.clear();
    curl_multi_cleanup(m_multi);
}

void TransferWorker::Add(std::unique_ptr<CurlTransfer> transfer)
{
    {
        std::lock_guard lock(m_mutex);
        m_incoming.push_back(std::move(transfer));
    }
    curl_multi_wakeup(m_multi);
}

void TransferWorker::Wake()
{
    curl_multi_wakeup(m_multi);
}

std::vector<TransferResult> TransferWorker::TakeFinished()
{
    std::vector<TransferResult> finished;
    std::lock_guard lock(m_mutex);
    finished.swap(m_finished);
    return finished;
}

bool TransferWorker::Downloading(const std::filesystem::path& target) const
{
    return !target.empty() && std::any_of(m_running.begin(), m_running.end(), [&target](const auto& transfer) {
               return transfer->Request()->Body() == HttpBody::File && transfer->Request()->File() == target;
           });
}

void TransferWorker::Hand(TransferResult result)
{
    std::lock_guard lock(m_mutex);
    m_finished.push_back(std::move(result));
}

void TransferWorker::Run()
{
    for (;;) {
        std::vector<std::unique_ptr<CurlTransfer>> added;
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping) {
                return;
            }
            added.swap(m_incoming);
        }
        Turn(std::move(added));
        curl_multi_poll(m_multi, nullptr, 0, m_running.empty() ? kIdlePollMs : kBusyPollMs, nullptr);
    }
}

void TransferWorker::Turn(std::vector<std::unique_ptr<CurlTransfer>> added)
{
    // Stops are taken before the new transfers start: a download stopped and asked for again
    // gives up its partial file before the new one opens it.
    std::erase_if(m_running, [this](const std::unique_ptr<CurlTransfer>& transfer) {
        if (!transfer->StopWanted()) {
            return false;
        }
        curl_multi_remove_handle(m_multi, transfer->Easy());
        transfer->Cancel();
        return true;
    });
    for (auto& transfer : added) {
        if (transfer->StopWanted()) {
            transfer->Cancel();
            continue;
        }
        std::string error = transfer->SetupError();
        if (error.empty() && Downloading(transfer->Request()->File())) {
            // One partial file per target: a second download of it would write into the first's.
            error = "another download is writing " + transfer->Request()->File().string();
        }
        if (!error.empty() || !transfer->Begin(error)) {
            Hand(transfer->Failed(std::move(error)));
            continue;
        }
        const CURLMcode code = curl_multi_add_handle(m_multi, transfer->Easy());
        if (code != CURLM_OK) {
            Hand(transfer->Failed(curl_multi_strerror(code)));
            continue;
        }
        m_running.push_back(std::move(transfer));
    }

    int running = 0;
    curl_multi_perform(m_multi, &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(m_multi, &queued)) {
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        // The result must be taken before the handle leaves the multi handle.
        const CURLcode result = message->data.result;
        CURL* easy = message->easy_handle;
        curl_multi_remove_handle(m_multi, easy);
        const auto it = std::find_if(m_running.begin(), m_running.end(),
                                     [easy](const std::unique_ptr<CurlTransfer>& t) { return t->Easy() == easy; });
        if (it == m_running.end()) {
            continue;
        }
        if ((*it)->StopWanted()) {
            (*it)->Cancel();
        } else if ((*it)->StartAfresh()) {
            if (curl_multi_add_handle(m_multi, easy) == CURLM_OK) {
                continue;
            }
            Hand((*it)->Failed("cannot start the download again"));
        } else {
            Hand((*it)->End(result));
        }
        m_running.erase(it);
    }
}

}  // namespace host::curl
