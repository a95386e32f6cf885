#include "host/curl/CurlHttpClient.h"

#include "engine/Log.h"
#include "engine/Texture.h"
#include "host/DeploymentSettings.h"
#include "host/PartialDownloads.h"
#include "host/curl/SlowTransferCheck.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <future>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace host {

HttpLimits HttpLimits::FromSettings(const DeploymentSettings& settings)
{
    HttpLimits limits;
    limits.connectTimeoutSeconds = settings.connectTimeoutSeconds;
    limits.stallTimeoutSeconds = settings.stallTimeoutSeconds;
    limits.maxDocumentBytes = settings.maxDocumentBytes;
    limits.maxInstallerBytes = settings.maxInstallerBytes;
    limits.maxInstallerBytesPerSecond = settings.maxDownloadKbps * 1000 / 8;
    return limits;
}

namespace curl {
namespace {

void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// How many body bytes one Poll takes in, over all transfers. A fast link could otherwise hand a
// single poll many megabytes to write out, and the frame would wait for the disk; a transfer
// over the budget pauses until the next poll. 512 KB a frame is still 30 MB/s.
constexpr std::int64_t kPollByteBudget = 512 * 1024;
constexpr long kDownloadBufferBytes = 256 * 1024;
constexpr std::uintmax_t kQuickRemoveBytes = 8 * 1024 * 1024;

std::string SystemError(const std::string& what, const std::filesystem::path& path, int error)
{
    return what + " " + path.string() + ": " + std::strerror(error);
}

// Deletes files: small ones at once, large ones on its own thread. Removing a large file whose
// pages are still being written out waits for the disk, which must not happen inside a frame.
class FileRemover {
public:
    FileRemover() : m_thread([this] { Run(); }) {}
    ~FileRemover()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    FileRemover(const FileRemover&) = delete;
    FileRemover& operator=(const FileRemover&) = delete;

    void Remove(std::filesystem::path file)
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

private:
    void Run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stopping || !m_files.empty(); });
            if (m_files.empty()) {
                return;
            }
            const std::filesystem::path file = std::move(m_files.front());
            m_files.pop_front();
            lock.unlock();
            std::error_code ignored;
            std::filesystem::remove(file, ignored);
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::filesystem::path> m_files;
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace

// One running request with its easy handle and what its callbacks need.
struct Transfer {
    std::shared_ptr<HttpRequest> request;
    CURL* easy = nullptr;
    curl_mime* mime = nullptr;
    curl_slist* headers = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    std::int64_t cap = 0;
    std::int64_t received = 0;
    bool capExceeded = false;
    std::optional<SlowTransferCheck> slowCheck;  // File bodies
    bool tooSlow = false;
    bool paused = false;
    std::int64_t* pollBytes = nullptr;  // the client's count for the running Poll
    // File bodies.
    int fd = -1;
    std::filesystem::path partPath;
    FileRemover* remover = nullptr;
    std::string fileError;
    // Picture bodies, decoded after the transfer.
    std::future<std::shared_ptr<engine::Texture>> decoding;
    long responseCode = 0;

    ~Transfer()
    {
        if (easy) {
            curl_easy_cleanup(easy);
        }
        if (mime) {
            curl_mime_free(mime);
        }
        curl_slist_free_all(headers);
        CloseAndRemovePart();
    }

    void CloseAndRemovePart()
    {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
        if (!partPath.empty()) {
            remover->Remove(std::move(partPath));
            partPath.clear();
        }
    }
};

struct CurlHttpClient::Impl {
    FileRemover remover;  // outlives the transfers, which hand it their partial files
    HttpLimits limits;
    CURLM* multi = nullptr;
    std::vector<std::unique_ptr<Transfer>> transfers;  // in the multi handle, or decoding
    std::int64_t pollBytes = 0;
    std::size_t resumeStart = 0;

    static std::size_t OnWrite(char* data, std::size_t size, std::size_t count, void* context);
    static int OnProgress(void* context, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t, curl_off_t);

    std::shared_ptr<HttpRequest> Start(std::unique_ptr<Transfer> transfer, const std::string& url);
    std::unique_ptr<Transfer> Prepare(const std::string& url, HttpBody body, const std::filesystem::path& target);
    // The transfer left the multi handle: its outcome, logged when it failed.
    void Finished(Transfer& transfer, CURLcode result);
    void Complete(Transfer& transfer, CURLcode result);
    bool FinishDecoding(Transfer& transfer);
};

std::size_t CurlHttpClient::Impl::OnWrite(char* data, std::size_t size, std::size_t count, void* context)
{
    auto& transfer = *static_cast<Transfer*>(context);
    const std::size_t bytes = size * count;
    if (transfer.request->IsStopRequested()) {
        return 0;
    }
    if (*transfer.pollBytes >= kPollByteBudget) {
        transfer.paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    *transfer.pollBytes += static_cast<std::int64_t>(bytes);
    // The cap is checked here as well as announced to libcurl, which enforces its own maximum
    // only when the size is known in advance.
    if (transfer.received + static_cast<std::int64_t>(bytes) > transfer.cap) {
        transfer.capExceeded = true;
        return 0;
    }
    transfer.received += static_cast<std::int64_t>(bytes);
    if (transfer.fd < 0) {
        transfer.request->AppendData(data, bytes);
        return bytes;
    }
    std::size_t written = 0;
    while (written < bytes) {
        const ssize_t n = ::write(transfer.fd, data + written, bytes - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            transfer.fileError = SystemError("cannot write", transfer.partPath, errno);
            return 0;
        }
        written += static_cast<std::size_t>(n);
    }
    return bytes;
}

int CurlHttpClient::Impl::OnProgress(void* context, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t, curl_off_t)
{
    auto& transfer = *static_cast<Transfer*>(context);
    transfer.request->SetProgress(dlNow, dlTotal > 0 ? dlTotal : -1);
    if (transfer.slowCheck && transfer.slowCheck->TooSlow(SlowTransferCheck::Clock::now(), dlNow)) {
        transfer.tooSlow = true;
        return 1;
    }
    return transfer.request->IsStopRequested() ? 1 : 0;
}

std::unique_ptr<Transfer> CurlHttpClient::Impl::Prepare(const std::string& url, HttpBody body,
                                                        const std::filesystem::path& target)
{
    auto transfer = std::make_unique<Transfer>();
    transfer->request = std::make_shared<HttpRequest>(url, body, target);
    transfer->cap = body == HttpBody::File ? limits.maxInstallerBytes : limits.maxDocumentBytes;
    transfer->pollBytes = &pollBytes;
    transfer->remover = &remover;
    transfer->easy = curl_easy_init();
    if (!transfer->easy) {
        transfer->request->Finish(HttpRequest::Outcome::NetworkError, 0, "cannot create a transfer");
        return transfer;
    }
    CURL* easy = transfer->easy;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "vlx-launcher");
    // Addresses come from the server's answers: only http and https may be fetched or followed,
    // never file:// or other schemes that would read or send something else.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // Without these a server that accepts and never answers would keep the busy overlay, and with
    // it all input, up for ever.
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, static_cast<long>(std::max(1, limits.connectTimeoutSeconds)));
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::max(1, limits.stallTimeoutSeconds)));
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer->cap));
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::OnWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Impl::OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, transfer.get());

    if (body == HttpBody::File) {
        curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kDownloadBufferBytes);
        if (limits.maxInstallerBytesPerSecond > 0) {
            curl_easy_setopt(easy, CURLOPT_MAX_RECV_SPEED_LARGE,
                             static_cast<curl_off_t>(limits.maxInstallerBytesPerSecond));
        }
        if (limits.minInstallerBytesPerSecond > 0) {
            transfer->slowCheck.emplace(limits.minInstallerBytesPerSecond,
                                        std::chrono::seconds(std::max(1, limits.slowInstallerWindowSeconds)));
        }
        std::error_code error;
        std::filesystem::create_directories(target.parent_path(), error);
        std::string part = PartialDownloads::TemplateFor(target);
        transfer->fd = ::mkostemp(part.data(), O_CLOEXEC);
        if (transfer->fd < 0) {
            transfer->request->Finish(HttpRequest::Outcome::NetworkError, 0,
                                      SystemError("cannot create a file in", target.parent_path(), errno));
            return transfer;
        }
        transfer->partPath = part;
    }
    return transfer;
}

std::shared_ptr<HttpRequest> CurlHttpClient::Impl::Start(std::unique_ptr<Transfer> transfer, const std::string& url)
{
    std::shared_ptr<HttpRequest> request = transfer->request;
    if (request->IsDone()) {
        engine::Log::Error("HTTP {} failed: {}", url, request->ErrorText());
        return request;
    }
    const CURLMcode added = curl_multi_add_handle(multi, transfer->easy);
    if (added != CURLM_OK) {
        request->Finish(HttpRequest::Outcome::NetworkError, 0, curl_multi_strerror(added));
        return request;
    }
    transfers.push_back(std::move(transfer));
    return request;
}

void CurlHttpClient::Impl::Finished(Transfer& transfer, CURLcode result)
{
    Complete(transfer, result);
    if (transfer.request->IsError()) {
        engine::Log::Info("HTTP {} failed: {}", transfer.request->Url(), transfer.request->ErrorText());
    }
}

void CurlHttpClient::Impl::Complete(Transfer& transfer, CURLcode result)
{
    HttpRequest& request = *transfer.request;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &transfer.responseCode);
    const long code = transfer.responseCode;
    // libcurl reads both forms of Retry-After (seconds and an HTTP date) into seconds from now.
    curl_off_t retryAfter = 0;
    if (curl_easy_getinfo(transfer.easy, CURLINFO_RETRY_AFTER, &retryAfter) == CURLE_OK && retryAfter > 0) {
        request.SetRetryAfter(static_cast<long>(retryAfter));
    }
    if (transfer.fd >= 0) {
        ::close(transfer.fd);
        transfer.fd = -1;
    }

    if (result != CURLE_OK) {
        std::string text;
        if (transfer.tooSlow) {
            text = transfer.slowCheck->Describe();
        } else if (transfer.capExceeded) {
            text = "the answer is larger than " + std::to_string(transfer.cap) + " bytes";
        } else if (result == CURLE_FILESIZE_EXCEEDED) {
            text = "the answer is larger than " + std::to_string(transfer.cap) + " bytes";
        } else if (!transfer.fileError.empty()) {
            text = transfer.fileError;
        } else {
            text = transfer.errorBuffer[0] != '\0' ? transfer.errorBuffer : curl_easy_strerror(result);
        }
        transfer.CloseAndRemovePart();
        request.Finish(HttpRequest::Outcome::NetworkError, code, std::move(text));
        return;
    }
    if (code >= 400) {
        transfer.CloseAndRemovePart();
        request.Finish(HttpRequest::Outcome::HttpError, code, "HTTP status " + std::to_string(code));
        return;
    }
    switch (request.Body()) {
    case HttpBody::Text:
        request.Finish(HttpRequest::Outcome::Success, code, {});
        return;
    case HttpBody::File: {
        // The old file leaves first: renaming over it would make the file system flush the whole
        // new file at once, which stalls the frame for a large installer.
        std::error_code error;
        std::filesystem::path old;
        if (std::filesystem::exists(request.File(), error)) {
            old = PartialDownloads::OldNameFor(transfer.partPath);
            std::filesystem::rename(request.File(), old, error);
        }
        std::filesystem::rename(transfer.partPath, request.File(), error);
        if (error && !old.empty()) {
            std::error_code ignored;
            std::filesystem::rename(old, request.File(), ignored);
        } else if (!old.empty()) {
            remover.Remove(old);
        }
        if (error) {
            const std::string text = "cannot move the download onto " + request.File().string() + ": " + error.message();
            transfer.CloseAndRemovePart();
            request.Finish(HttpRequest::Outcome::NetworkError, code, text);
            return;
        }
        transfer.partPath.clear();
        request.Finish(HttpRequest::Outcome::Success, code, {});
        return;
    }
    case HttpBody::Picture: {
        // A full-screen notice picture takes tens of milliseconds to decode: off the frame.
        std::shared_ptr<HttpRequest> shared = transfer.request;
        transfer.decoding = std::async(std::launch::async, [shared] {
            std::string name = shared->Url().substr(shared->Url().rfind('/') + 1);
            const int maxSide = shared->MaxPictureSide() > 0 ? shared->MaxPictureSide() : engine::Texture::kMaxSide;
            return engine::Texture::Decode(shared->Bytes(), name.substr(0, name.rfind('.')), maxSide);
        });
        return;
    }
    }
}

bool CurlHttpClient::Impl::FinishDecoding(Transfer& transfer)
{
    if (!transfer.decoding.valid()) {
        return true;
    }
    if (transfer.decoding.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        return false;
    }
    std::shared_ptr<engine::Texture> picture = transfer.decoding.get();
    HttpRequest& request = *transfer.request;
    if (!picture) {
        request.Finish(HttpRequest::Outcome::DataError, transfer.responseCode, "the answer is not a picture");
        return true;
    }
    if (!request.IsDone()) {
        request.SetPicture(std::move(picture));
    }
    request.Finish(HttpRequest::Outcome::Success, transfer.responseCode, {});
    return true;
}

CurlHttpClient::CurlHttpClient(HttpLimits limits) : m_impl(std::make_unique<Impl>())
{
    GlobalInit();
    m_impl->limits = limits;
    m_impl->multi = curl_multi_init();
}

CurlHttpClient::~CurlHttpClient()
{
    for (auto& transfer : m_impl->transfers) {
        if (transfer->decoding.valid()) {
            transfer->decoding.wait();
        } else {
            curl_multi_remove_handle(m_impl->multi, transfer->easy);
        }
        transfer->request->Finish(HttpRequest::Outcome::NetworkError, 0, "stopped");
    }
    m_impl->transfers.clear();
    curl_multi_cleanup(m_impl->multi);
}

const HttpLimits& CurlHttpClient::Limits() const
{
    return m_impl->limits;
}

std::shared_ptr<HttpRequest> CurlHttpClient::Get(const std::string& url, HttpBody body)
{
    if (body == HttpBody::File) {
        auto request = std::make_shared<HttpRequest>(url, body);
        request->Finish(HttpRequest::Outcome::NetworkError, 0, "a file download needs a target: use Download");
        return request;
    }
    return m_impl->Start(m_impl->Prepare(url, body, {}), url);
}

std::shared_ptr<HttpRequest> CurlHttpClient::PostForm(const std::string& url, const std::vector<FormField>& fields)
{
    auto transfer = m_impl->Prepare(url, HttpBody::Text, {});
    if (!transfer->request->IsDone()) {
        transfer->mime = curl_mime_init(transfer->easy);
        for (const auto& [name, value] : fields) {
            curl_mimepart* part = curl_mime_addpart(transfer->mime);
            curl_mime_name(part, name.c_str());
            curl_mime_data(part, value.data(), value.size());
        }
        curl_easy_setopt(transfer->easy, CURLOPT_MIMEPOST, transfer->mime);
    }
    return m_impl->Start(std::move(transfer), url);
}

std::shared_ptr<HttpRequest> CurlHttpClient::PostJson(const std::string& url, const std::string& json)
{
    auto transfer = m_impl->Prepare(url, HttpBody::Text, {});
    if (!transfer->request->IsDone()) {
        transfer->headers = curl_slist_append(nullptr, "Content-Type: application/json");
        curl_easy_setopt(transfer->easy, CURLOPT_HTTPHEADER, transfer->headers);
        curl_easy_setopt(transfer->easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(json.size()));
        curl_easy_setopt(transfer->easy, CURLOPT_COPYPOSTFIELDS, json.c_str());
    }
    return m_impl->Start(std::move(transfer), url);
}

std::shared_ptr<HttpRequest> CurlHttpClient::Download(const std::string& url, const std::filesystem::path& target)
{
    return m_impl->Start(m_impl->Prepare(url, HttpBody::File, target), url);
}

void CurlHttpClient::Poll()
{
    Impl& impl = *m_impl;
    // Stopped requests leave first, so a stop never waits for the network.
    std::erase_if(impl.transfers, [&impl](const std::unique_ptr<Transfer>& transfer) {
        if (!transfer->request->IsStopRequested() || transfer->decoding.valid()) {
            return false;
        }
        curl_multi_remove_handle(impl.multi, transfer->easy);
        return true;
    });

    // Paused transfers resume first, each poll starting with a different one, so that the byte
    // budget is shared fairly; resuming hands over the data a transfer was holding.
    impl.pollBytes = 0;
    const std::size_t count = impl.transfers.size();
    impl.resumeStart = count == 0 ? 0 : (impl.resumeStart + 1) % count;
    for (std::size_t i = 0; i < count; ++i) {
        Transfer& transfer = *impl.transfers[(impl.resumeStart + i) % count];
        if (!transfer.paused) {
            continue;
        }
        transfer.paused = false;
        // A write that fails while resuming (a size cap, a full disk) is reported here only;
        // libcurl would otherwise finish the transfer later as if it had succeeded.
        const CURLcode resumed = curl_easy_pause(transfer.easy, CURLPAUSE_CONT);
        if (resumed != CURLE_OK) {
            curl_multi_remove_handle(impl.multi, transfer.easy);
            impl.Finished(transfer, resumed);
        }
    }
    int running = 0;
    curl_multi_perform(impl.multi, &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(impl.multi, &queued)) {
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        // The result must be taken before the handle leaves the multi handle.
        const CURLcode result = message->data.result;
        CURL* easy = message->easy_handle;
        Transfer* transfer = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &transfer);
        curl_multi_remove_handle(impl.multi, easy);
        if (transfer) {
            impl.Finished(*transfer, result);
        }
    }

    std::erase_if(impl.transfers, [&impl](const std::unique_ptr<Transfer>& transfer) {
        if (transfer->decoding.valid()) {
            return impl.FinishDecoding(*transfer);
        }
        return transfer->request->IsDone();
    });
}

std::size_t CurlHttpClient::ActiveCount() const
{
    return m_impl->transfers.size();
}

}  // namespace curl
}  // namespace host
