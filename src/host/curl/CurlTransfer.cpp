#include "host/curl/CurlTransfer.h"

#include "host/PartialDownloads.h"
#include "host/curl/FileRemover.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace host::curl {
namespace {

constexpr long kDownloadBufferBytes = 256 * 1024;

std::string SystemError(const std::string& what, const std::filesystem::path& path, int error)
{
    return what + " " + path.string() + ": " + std::strerror(error);
}

}  // namespace

CurlTransfer::CurlTransfer(std::shared_ptr<HttpRequest> request, const HttpLimits& limits, FileRemover& remover)
    : m_request(std::move(request)), m_remover(remover)
{
    const bool file = m_request->Body() == HttpBody::File;
    m_cap = file ? limits.maxInstallerBytes : limits.maxDocumentBytes;
    m_easy = curl_easy_init();
    if (!m_easy) {
        m_setupError = "cannot create a transfer";
        return;
    }
    CURL* easy = m_easy;
    curl_easy_setopt(easy, CURLOPT_URL, m_request->Url().c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, m_errorBuffer);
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
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(m_cap));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlTransfer::OnWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    if (!file) {
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        return;
    }
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kDownloadBufferBytes);
    if (limits.maxInstallerBytesPerSecond > 0) {
        curl_easy_setopt(easy, CURLOPT_MAX_RECV_SPEED_LARGE, static_cast<curl_off_t>(limits.maxInstallerBytesPerSecond));
    }
    if (limits.minInstallerBytesPerSecond > 0) {
        m_slowCheck.emplace(limits.minInstallerBytesPerSecond,
                            std::chrono::seconds(std::max(1, limits.slowInstallerWindowSeconds)));
    }
}

CurlTransfer::~CurlTransfer()
{
    if (m_easy) {
        curl_easy_cleanup(m_easy);
    }
    if (m_mime) {
        curl_mime_free(m_mime);
    }
    curl_slist_free_all(m_headers);
    CloseAndRemovePart();
}

void CurlTransfer::SetForm(const std::vector<FormField>& fields)
{
    if (!m_easy) {
        return;
    }
    m_mime = curl_mime_init(m_easy);
    for (const auto& [name, value] : fields) {
        curl_mimepart* part = curl_mime_addpart(m_mime);
        curl_mime_name(part, name.c_str());
        curl_mime_data(part, value.data(), value.size());
    }
    curl_easy_setopt(m_easy, CURLOPT_MIMEPOST, m_mime);
}

void CurlTransfer::SetJson(const std::string& json)
{
    if (!m_easy) {
        return;
    }
    m_headers = curl_slist_append(m_headers, "Content-Type: application/json");
    curl_easy_setopt(m_easy, CURLOPT_HTTPHEADER, m_headers);
    curl_easy_setopt(m_easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(json.size()));
    curl_easy_setopt(m_easy, CURLOPT_COPYPOSTFIELDS, json.c_str());
}

bool CurlTransfer::Begin(std::string& error)
{
    if (m_request->Body() != HttpBody::File) {
        return true;
    }
    const std::filesystem::path& target = m_request->File();
    std::error_code ignored;
    std::filesystem::create_directories(target.parent_path(), ignored);
    std::string part = PartialDownloads::TemplateFor(target);
    m_fd = ::mkostemp(part.data(), O_CLOEXEC);
    if (m_fd < 0) {
        error = SystemError("cannot create a file in", target.parent_path(), errno);
        return false;
    }
    m_partPath = part;
    return true;
}

std::size_t CurlTransfer::OnWrite(char* data, std::size_t size, std::size_t count, void* context)
{
    return static_cast<CurlTransfer*>(context)->Write(data, size * count);
}

std::size_t CurlTransfer::Write(const char* data, std::size_t bytes)
{
    if (StopWanted()) {
        return 0;
    }
    // The cap is checked here as well as announced to libcurl, which enforces its own maximum
    // only when the size is known in advance.
    if (m_received + static_cast<std::int64_t>(bytes) > m_cap) {
        m_capExceeded = true;
        return 0;
    }
    m_received += static_cast<std::int64_t>(bytes);
    if (m_fd < 0) {
        m_body.append(data, bytes);
        return bytes;
    }
    std::size_t written = 0;
    while (written < bytes) {
        const ssize_t n = ::write(m_fd, data + written, bytes - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            m_fileError = SystemError("cannot write", m_partPath, errno);
            return 0;
        }
        written += static_cast<std::size_t>(n);
    }
    return bytes;
}

int CurlTransfer::OnProgress(void* context, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t, curl_off_t)
{
    auto& transfer = *static_cast<CurlTransfer*>(context);
    transfer.m_link->downloaded.store(dlNow, std::memory_order_relaxed);
    transfer.m_link->total.store(dlTotal > 0 ? dlTotal : -1, std::memory_order_relaxed);
    if (transfer.m_slowCheck && transfer.m_slowCheck->TooSlow(SlowTransferCheck::Clock::now(), dlNow)) {
        transfer.m_tooSlow = true;
        return 1;
    }
    return transfer.StopWanted() ? 1 : 0;
}

std::string CurlTransfer::FailureText(CURLcode result) const
{
    if (m_tooSlow) {
        return m_slowCheck->Describe();
    }
    if (m_capExceeded || result == CURLE_FILESIZE_EXCEEDED) {
        return "the answer is larger than " + std::to_string(m_cap) + " bytes";
    }
    if (!m_fileError.empty()) {
        return m_fileError;
    }
    return m_errorBuffer[0] != '\0' ? m_errorBuffer : curl_easy_strerror(result);
}

TransferResult CurlTransfer::End(CURLcode result)
{
    TransferResult ended;
    ended.request = m_request;
    curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &ended.responseCode);
    // libcurl reads both forms of Retry-After (seconds and an HTTP date) into seconds from now.
    curl_off_t retryAfter = 0;
    if (curl_easy_getinfo(m_easy, CURLINFO_RETRY_AFTER, &retryAfter) == CURLE_OK && retryAfter > 0) {
        ended.retryAfterSeconds = static_cast<long>(retryAfter);
    }
    ended.downloaded = m_link->downloaded.load(std::memory_order_relaxed);
    ended.total = m_link->total.load(std::memory_order_relaxed);
    ended.body = std::move(m_body);
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (result != CURLE_OK) {
        ended.errorText = FailureText(result);
        CloseAndRemovePart();
        return ended;
    }
    if (ended.responseCode >= 400) {
        CloseAndRemovePart();
        ended.outcome = HttpRequest::Outcome::HttpError;
        ended.errorText = "HTTP status " + std::to_string(ended.responseCode);
        return ended;
    }
    if (m_request->Body() == HttpBody::File) {
        ended.finishedFile = std::move(m_partPath);
        m_partPath.clear();
    }
    ended.outcome = HttpRequest::Outcome::Success;
    return ended;
}

TransferResult CurlTransfer::Failed(std::string error)
{
    TransferResult failed;
    failed.request = m_request;
    failed.errorText = std::move(error);
    CloseAndRemovePart();
    return failed;
}

void CurlTransfer::Cancel()
{
    CloseAndRemovePart();
}

void CurlTransfer::CloseAndRemovePart()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_partPath.empty()) {
        m_remover.Remove(std::move(m_partPath));
        m_partPath.clear();
    }
}

}  // namespace host::curl
