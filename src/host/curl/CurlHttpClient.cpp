/*
 * Hands HTTP requests to a worker thread and brings the answers back to the thread that calls
 * Poll(). Start() keeps the request and its TransferLink in running and gives the transfer to the
 * worker; Apply() later takes the result, moves a download onto its target and finishes the
 * request. A picture passes through a second list, decoding, until its texture is ready. The
 * link's atomics carry the stop flag one way and the byte counts the other. The two lists have no
 * lock, so calls to one client must not overlap.
 */
#include "host/curl/CurlHttpClient.h"

#include "engine/Log.h"
#include "engine/Texture.h"
#include "host/DeploymentSettings.h"
#include "host/PartialDownloads.h"
#include "host/curl/FileRemover.h"
#include "host/curl/TransferWorker.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <mutex>

namespace host {

HttpLimits HttpLimits::FromSettings(const DeploymentSettings& settings)
{
    HttpLimits limits;
    limits.connectTimeoutSeconds = settings.connectTimeoutSeconds;
    limits.stallTimeoutSeconds = settings.stallTimeoutSeconds;
    limits.maxDocumentBytes = settings.maxDocumentBytes;
    limits.maxInstallerBytes = settings.maxInstallerBytes;
    // Turns thousands of bits into bytes: 8000 gives 1,000,000 bytes per second. A setting of 0
    // gives 0, which CurlTransfer takes as no speed cap.
    limits.maxInstallerBytesPerSecond = settings.maxDownloadKbps * 1000 / 8;
    return limits;
}

namespace curl {
namespace {

// Several clients may be built, but libcurl's global state is set up by the first one alone;
// call_once also makes a second thread wait until that is done.
void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A request handed to the worker, as the frame loop follows it.
struct Running {
    std::shared_ptr<HttpRequest> request;
    std::shared_ptr<TransferLink> link;
};

// A picture answer being decoded.
struct Decoding {
    std::shared_ptr<HttpRequest> request;
    long responseCode = 0;
    std::future<std::shared_ptr<engine::Texture>> picture;
};

}  // namespace

struct CurlHttpClient::Impl {
    HttpLimits limits;
    FileRemover remover;  // replaced installers and unwanted downloads, off the frame
    TransferWorker worker;
    std::vector<Running> running;
    std::vector<Decoding> decoding;

    std::shared_ptr<HttpRequest> Start(std::unique_ptr<CurlTransfer> transfer);
    // Stopped requests tell the worker; they leave at once, so a stop never waits for the network.
    void ForwardStops();
    void Apply(TransferResult result);
    // Moves a finished download onto its target; an empty text when it worked.
    std::string MoveIntoPlace(const std::filesystem::path& finished, const std::filesystem::path& target);
    bool FinishDecoding(Decoding& pending);
};

std::shared_ptr<HttpRequest> CurlHttpClient::Impl::Start(std::unique_ptr<CurlTransfer> transfer)
{
    // Stops go out first, so a request given up just before has its flag set by the time its
    // replacement reaches the worker.
    ForwardStops();
    std::shared_ptr<HttpRequest> request = transfer->Request();
    running.push_back({request, transfer->Link()});
    worker.Add(std::move(transfer));
    return request;
}

// Leaving running is also what marks a request as given up: Apply() drops a result whose request
// it cannot find there.
void CurlHttpClient::Impl::ForwardStops()
{
    bool stopped = false;
    std::erase_if(running, [&stopped](const Running& r) {
        if (!r.request->IsStopRequested()) {
            return false;
        }
        // Pairs with the acquire load in CurlTransfer::StopWanted().
        r.link->stop.store(true, std::memory_order_release);
        stopped = true;
        return true;
    });
    if (stopped) {
        worker.Wake();
    }
}

void CurlHttpClient::Impl::Apply(TransferResult result)
{
    const auto it = std::find_if(running.begin(), running.end(),
                                 [&result](const Running& r) { return r.request == result.request; });
    if (it == running.end()) {
        // Stopped meanwhile: a download that arrived all the same is not wanted.
        if (!result.finishedFile.empty()) {
            // Renamed first: a new download of the same target may open the partial name again
            // before the remover gets to it.
            const std::filesystem::path unwanted = PartialDownloads::OldNameFor(result.finishedFile);
            std::error_code error;
            std::filesystem::rename(result.finishedFile, unwanted, error);
            remover.Remove(error ? result.finishedFile : unwanted);
        }
        return;
    }
    running.erase(it);
    HttpRequest& request = *result.request;
    if (!result.finishedFile.empty()) {
        // A failed move turns a transfer that succeeded into an error, so Success for a download
        // means the file is at its target.
        result.errorText = MoveIntoPlace(result.finishedFile, request.File());
        if (!result.errorText.empty()) {
            result.outcome = HttpRequest::Outcome::NetworkError;
        }
    }
    // Poll() copies counts only for requests still in running, so the final ones are set here.
    request.SetProgress(result.downloaded, result.total);
    request.SetResumedBytes(result.resumed);
    if (result.retryAfterSeconds > 0) {
        request.SetRetryAfter(result.retryAfterSeconds);
    }
    // The bytes must be in the request before the decoding thread starts, since it reads them from
    // there.
    request.SetData(std::move(result.body));
    if (result.outcome == HttpRequest::Outcome::Success && request.Body() == HttpBody::Picture) {
        // A full-screen notice picture takes tens of milliseconds to decode: off the frame.
        std::shared_ptr<HttpRequest> shared = result.request;
        auto picture = std::async(std::launch::async, [shared] {
            // The texture is named after the last part of the address without its extension:
            // pics/notice.png gives notice. Without a slash rfind returns npos, npos + 1 wraps to
            // 0 and the whole text is used.
            std::string name = shared->Url().substr(shared->Url().rfind('/') + 1);
            const int maxSide = shared->MaxPictureSide() > 0 ? shared->MaxPictureSide() : engine::Texture::kMaxSide;
            return engine::Texture::Decode(shared->Bytes(), name.substr(0, name.rfind('.')), maxSide);
        });
        decoding.push_back({result.request, result.responseCode, std::move(picture)});
        return;
    }
    request.Finish(result.outcome, result.responseCode, std::move(result.errorText));
    if (request.IsError()) {
        engine::Log::Info("HTTP {} failed: {}", request.Url(), request.ErrorText());
    }
}

std::string CurlHttpClient::Impl::MoveIntoPlace(const std::filesystem::path& finished,
                                               const std::filesystem::path& target)
{
    // Moved here, as the request finishes, so that a request stopped a moment before never
    // replaces its target. The old file leaves first: renaming over it would make the file system
    // flush the whole new file at once, which stalls the frame for a large installer.
    std::error_code error;
    std::filesystem::path old;
    if (std::filesystem::exists(target, error)) {
        old = PartialDownloads::OldNameFor(finished);
        std::filesystem::rename(target, old, error);
    }
    // Overwrites the error of the rename before it, so failing to set the old file aside does not
    // by itself fail the download; this rename then replaces the target directly.
    std::filesystem::rename(finished, target, error);
    if (error && !old.empty()) {
        std::error_code ignored;
        std::filesystem::rename(old, target, ignored);
    } else if (!old.empty()) {
        remover.Remove(old);
    }
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(finished, ignored);
        return "cannot move the download onto " + target.string() + ": " + error.message();
    }
    return {};
}

// Called on every Poll(); true means the request is finished and the entry can be erased.
bool CurlHttpClient::Impl::FinishDecoding(Decoding& pending)
{
    if (pending.picture.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        return false;
    }
    std::shared_ptr<engine::Texture> picture = pending.picture.get();
    HttpRequest& request = *pending.request;
    if (!picture) {
        request.Finish(HttpRequest::Outcome::DataError, pending.responseCode, "the answer is not a picture");
        return true;
    }
    if (!request.IsDone()) {
        request.SetPicture(std::move(picture));
    }
    request.Finish(HttpRequest::Outcome::Success, pending.responseCode, {});
    return true;
}

// The comma runs GlobalInit() before Impl is built, so libcurl is ready before the worker exists.
CurlHttpClient::CurlHttpClient(HttpLimits limits) : m_impl((GlobalInit(), std::make_unique<Impl>()))
{
    m_impl->limits = limits;
}

// Requests may outlive the client, held by their callers, so each one left is finished as stopped
// instead of staying open for ever. Decoding is waited for first, because its thread is still
// reading the request.
CurlHttpClient::~CurlHttpClient()
{
    for (Decoding& decoding : m_impl->decoding) {
        decoding.picture.wait();
        decoding.request->Finish(HttpRequest::Outcome::NetworkError, 0, "stopped");
    }
    for (Running& running : m_impl->running) {
        running.request->Finish(HttpRequest::Outcome::NetworkError, 0, "stopped");
    }
}

const HttpLimits& CurlHttpClient::Limits() const
{
    return m_impl->limits;
}

std::shared_ptr<HttpRequest> CurlHttpClient::Get(const std::string& url, HttpBody body)
{
    // The refusal comes back as a request that is already finished, so callers handle it like any
    // other failure, and it never counts as active.
    if (body == HttpBody::File) {
        auto request = std::make_shared<HttpRequest>(url, body);
        request->Finish(HttpRequest::Outcome::NetworkError, 0, "a file download needs a target: use Download");
        return request;
    }
    return m_impl->Start(
        std::make_unique<CurlTransfer>(std::make_shared<HttpRequest>(url, body), m_impl->limits));
}

std::shared_ptr<HttpRequest> CurlHttpClient::PostForm(const std::string& url, const std::vector<FormField>& fields)
{
    auto transfer = std::make_unique<CurlTransfer>(std::make_shared<HttpRequest>(url, HttpBody::Text), m_impl->limits);
    transfer->SetForm(fields);
    return m_impl->Start(std::move(transfer));
}

std::shared_ptr<HttpRequest> CurlHttpClient::PostJson(const std::string& url, const std::string& json)
{
    auto transfer = std::make_unique<CurlTransfer>(std::make_shared<HttpRequest>(url, HttpBody::Text), m_impl->limits);
    transfer->SetJson(json);
    return m_impl->Start(std::move(transfer));
}

std::shared_ptr<HttpRequest> CurlHttpClient::Download(const std::string& url, const std::filesystem::path& target)
{
    return m_impl->Start(std::make_unique<CurlTransfer>(std::make_shared<HttpRequest>(url, HttpBody::File, target),
                                                        m_impl->limits));
}

// The order matters: stops first, so that a result arriving in the same call for a request just
// stopped is dropped; then results; then progress, which by then touches only requests still
// running.
void CurlHttpClient::Poll()
{
    Impl& impl = *m_impl;
    impl.ForwardStops();
    for (TransferResult& result : impl.worker.TakeFinished()) {
        impl.Apply(std::move(result));
    }
    for (const Running& r : impl.running) {
        r.request->SetProgress(r.link->downloaded.load(std::memory_order_relaxed),
                               r.link->total.load(std::memory_order_relaxed));
        r.request->SetResumedBytes(r.link->resumed.load(std::memory_order_relaxed));
    }
    std::erase_if(impl.decoding, [&impl](Decoding& d) { return impl.FinishDecoding(d); });
}

// A picture counts until its decoding is collected, not only until its bytes arrive.
std::size_t CurlHttpClient::ActiveCount() const
{
    return m_impl->running.size() + m_impl->decoding.size();
}

}  // namespace curl
}  // namespace host
