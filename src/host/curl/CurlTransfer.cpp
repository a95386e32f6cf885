/*
 * Runs one request through a libcurl easy handle whose callbacks feed it. The constructor sets the
 * options, Begin() opens a download's partial file and asks for the missing rest, Write() stores
 * the body, and End() turns libcurl's ending into a TransferResult. For a download the first body
 * bytes go through TakeAnswer(), which settles whether they are appended, replace the file or are
 * thrown away. m_note, m_resumeFrom and m_received together say what the partial file is worth,
 * and ClosePart() uses them to keep or remove it. StartAfresh() must be asked before End(), which
 * gives the partial file up.
 */
#include "host/curl/CurlTransfer.h"


#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace host::curl {
namespace {

constexpr long kDownloadBufferBytes = 256 * 1024;
constexpr long kSmallestBufferBytes = 1024;  // libcurl's own lower bound

std::string SystemError(const std::string& what, const std::filesystem::path& path, int error)
{
    return what + " " + path.string() + ": " + std::strerror(error);
}

}  // namespace

CurlTransfer::CurlTransfer(std::shared_ptr<HttpRequest> request, const HttpLimits& limits)
    : m_request(std::move(request))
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
    // The handle and the callbacks keep this pointer, so the transfer must stay at one address;
    // copying is deleted.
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
    // Less than one byte per second for the whole stall time ends the transfer. The floor of 1
    // second matters, as 0 would switch this check off.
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
    // libcurl checks its receive limit between reads only, and keeps reading while the socket has
    // data: on a fast line one read loop takes in the whole file. Small reads keep a capped
    // download's bursts to about a hundredth of a second's worth.
    const long buffer = limits.maxInstallerBytesPerSecond > 0
                            ? static_cast<long>(std::clamp<std::int64_t>(limits.maxInstallerBytesPerSecond / 100,
                                                                         kSmallestBufferBytes, kDownloadBufferBytes))
                            : kDownloadBufferBytes;
    // A cap of 1,000,000 bytes per second gives reads of 10,000 bytes; 50,000 would give 500,
    // which is raised to 1024; 100,000,000 would give 1,000,000, which is lowered to 262,144.
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, buffer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CurlTransfer::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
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
    // The handle goes first, since it still points to the form and the header list.
    if (m_easy) {
        curl_easy_cleanup(m_easy);
    }
    if (m_mime) {
        curl_mime_free(m_mime);
    }
    curl_slist_free_all(m_headers);
    // Still running when the client ends (the launcher quits): a later run resumes it.
    ClosePart(true);
}

void CurlTransfer::SetForm(const std::vector<FormField>& fields)
{
    if (!m_easy) {
        return;
    }
    // The form is tied to this handle and is freed after it, in the destructor; names and data are
    // copied into it, so the fields need not outlive this call.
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
    // The size must be set before the copy: libcurl then copies that many bytes instead of
    // stopping at the first zero byte.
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
    m_partPath = PartialDownloads::PartialFor(target);
    std::optional<PartialDownloads::Note> note = PartialDownloads::ReadNote(target);
    // A note for another address counts as nothing held, so bytes of two different files are not
    // joined.
    const std::int64_t held =
        note && note->url == m_request->Url() ? PartialDownloads::ResumableBytes(target, *note) : 0;
    if (held > 0) {
        m_note = std::move(note);
        m_resumeFrom = held;
        // With 4096 bytes held this is 4096-, everything from that offset on. If-Range makes a
        // server whose file has changed answer with the whole file instead of a part that would
        // not fit.
        const std::string range = std::to_string(held) + "-";
        curl_easy_setopt(m_easy, CURLOPT_RANGE, range.c_str());
        m_headers = curl_slist_append(m_headers, ("If-Range: " + m_note->validator).c_str());
        curl_easy_setopt(m_easy, CURLOPT_HTTPHEADER, m_headers);
        // Without O_CREAT the partial file must still be there. O_APPEND, here and below, puts
        // every write at the file's end, so after ftruncate() to 0 writing starts at the first
        // byte with no seek; O_NOFOLLOW refuses a symbolic link.
        m_fd = ::open(m_partPath.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
    } else {
        PartialDownloads::Remove(target);
        m_fd = ::open(m_partPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    }
    if (m_fd < 0) {
        error = SystemError("cannot create a file in", target.parent_path(), errno);
        return false;
    }
    m_link->resumed.store(m_resumeFrom, std::memory_order_relaxed);
    m_link->downloaded.store(m_resumeFrom, std::memory_order_relaxed);
    m_link->total.store(m_note ? m_note->size : -1, std::memory_order_relaxed);
    return true;
}

bool CurlTransfer::StartAfresh()
{
    long code = 0;
    curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &code);
    // Only one fresh start is made, so a server that keeps sending parts that do not fit cannot
    // cause an endless loop.
    if (m_startedAfresh || !(m_wantsAfresh || (m_resumeFrom > 0 && code == 416))) {
        return false;
    }
    m_startedAfresh = true;
    if (::ftruncate(m_fd, 0) != 0) {
        m_fileError = SystemError("cannot empty", m_partPath, errno);
        return false;
    }
    std::error_code ignored;
    std::filesystem::remove(PartialDownloads::NoteFor(m_request->File()), ignored);
    curl_easy_setopt(m_easy, CURLOPT_RANGE, nullptr);
    // The handle must let go of the list before it is freed, as libcurl keeps the pointer and does
    // not copy the list.
    curl_easy_setopt(m_easy, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(m_headers);
    m_headers = nullptr;
    m_note.reset();
    m_resumeFrom = 0;
    m_received = 0;
    m_answerTaken = false;
    m_discarding = false;
    m_wantsAfresh = false;
    m_errorBuffer[0] = '\0';
    m_answerHeaders = ResponseHeaders{};
    if (m_slowCheck) {
        m_slowCheck->Restart();
    }
    m_link->resumed.store(0, std::memory_order_relaxed);
    m_link->downloaded.store(0, std::memory_order_relaxed);
    m_link->total.store(-1, std::memory_order_relaxed);
    return true;
}

std::size_t CurlTransfer::OnHeader(char* data, std::size_t size, std::size_t count, void* context)
{
    static_cast<CurlTransfer*>(context)->m_answerHeaders.Add(std::string_view(data, size * count));
    return size * count;
}

bool CurlTransfer::Continues() const
{
    const std::optional<ResponseHeaders::ContentRange> range = m_answerHeaders.Range();
    // With 4096 of 10,000 bytes held, the answer must begin at 4096 and name a size of 10,000:
    // another start would leave a gap or an overlap, another size means another file.
    if (!m_note || !range || range->first != m_resumeFrom || range->size != m_note->size) {
        return false;
    }
    // An answer that names its entity tag must name the one the partial file came with.
    const std::string& etag = m_answerHeaders.ETag();
    // A validator that does not begin with a quote is no strong entity tag, so there is nothing to
    // compare and the range check alone decides.
    return etag.empty() || m_note->validator.front() != '"' || etag == m_note->validator;
}

bool CurlTransfer::TakeAnswer()
{
    long code = 0;
    curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &code);
    // The body of an error page is swallowed, not refused, so the transfer ends normally and End()
    // can report the status.
    if (code >= 300) {
        m_discarding = true;
        return true;
    }
    if (code == 206) {
        // Returning false makes Write() stop the transfer; m_wantsAfresh then lets StartAfresh()
        // prepare it to run again.
        m_wantsAfresh = !Continues();
        return !m_wantsAfresh;
    }
    // The whole file, from its first byte.
    if (m_resumeFrom > 0) {
        if (::ftruncate(m_fd, 0) != 0) {
            m_fileError = SystemError("cannot empty", m_partPath, errno);
            return false;
        }
        m_resumeFrom = 0;
        m_link->resumed.store(0, std::memory_order_relaxed);
    }
    curl_off_t length = -1;
    curl_easy_getinfo(m_easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    const std::string validator = m_answerHeaders.Validator();
    m_note.reset();
    // Resuming needs both a length and a validator. The note is written before the first byte is
    // stored, so a run cut short leaves the bytes and their note together.
    if (length > 0 && !validator.empty()) {
        PartialDownloads::Note note{m_request->Url(), validator, static_cast<std::int64_t>(length)};
        if (PartialDownloads::WriteNote(m_request->File(), note)) {
            m_note = std::move(note);
        }
    }
    if (!m_note) {
        std::error_code ignored;
        std::filesystem::remove(PartialDownloads::NoteFor(m_request->File()), ignored);
    }
    return true;
}

std::size_t CurlTransfer::OnWrite(char* data, std::size_t size, std::size_t count, void* context)
{
    return static_cast<CurlTransfer*>(context)->Write(data, size * count);
}

std::size_t CurlTransfer::Write(const char* data, std::size_t bytes)
{
    // Returning 0 for a chunk makes libcurl end the transfer with a write error; the flags and
    // texts set on the way tell End() the real reason.
    if (StopWanted()) {
        return 0;
    }
    if (m_fd >= 0 && !m_answerTaken) {
        m_answerTaken = true;
        if (!TakeAnswer()) {
            return 0;
        }
    }
    if (m_discarding) {
        return bytes;
    }
    // The cap is checked here as well as announced to libcurl, which enforces its own maximum
    // only when the size is known in advance.
    if (m_resumeFrom + m_received + static_cast<std::int64_t>(bytes) > m_cap) {
        // Held bytes count too: with a cap of 100, 60 held and 30 received, a chunk of 10 still
        // fits and one of 11 does not.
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
    // A resumed download counts what its partial file already held.
    const std::int64_t held = transfer.m_discarding ? 0 : transfer.m_resumeFrom;
    if (!transfer.m_discarding) {
        // With 4096 held and 1000 of the remaining 5904 bytes here, this shows 5096 of 10,000.
        transfer.m_link->downloaded.store(held + dlNow, std::memory_order_relaxed);
        transfer.m_link->total.store(dlTotal > 0 ? held + dlTotal : -1, std::memory_order_relaxed);
    }
    // dlNow leaves out the held bytes, so a resumed download is judged by its own speed.
    if (transfer.m_slowCheck && transfer.m_slowCheck->TooSlow(SlowTransferCheck::Clock::now(), dlNow)) {
        transfer.m_tooSlow = true;
        return 1;
    }
    return transfer.StopWanted() ? 1 : 0;
}

std::string CurlTransfer::FailureText(CURLcode result) const
{
    // The checks made by this class come first: libcurl sees them only as an aborted callback or a
    // failed write, and its own text would hide the reason.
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
    ended.resumed = m_link->resumed.load(std::memory_order_relaxed);
    ended.body = std::move(m_body);
    if (result != CURLE_OK) {
        ended.errorText = FailureText(result);
        ClosePart(KeepsPartial(result, ended.responseCode));
        return ended;
    }
    if (ended.responseCode >= 400) {
        ClosePart(KeepsPartial(result, ended.responseCode));
        ended.outcome = HttpRequest::Outcome::HttpError;
        ended.errorText = "HTTP status " + std::to_string(ended.responseCode);
        return ended;
    }
    if (m_request->Body() == HttpBody::File) {
        // A part may start at the right place and still end early: 904 bytes after 4096 held make
        // 5000 of 10,000. Such a file must not reach the target.
        const std::int64_t size = m_resumeFrom + m_received;
        if (m_note && size != m_note->size) {
            ended.errorText = "the download ended at " + std::to_string(size) + " of " + std::to_string(m_note->size) +
                              " bytes";
            ClosePart(false);
            return ended;
        }
        std::error_code ignored;
        std::filesystem::remove(PartialDownloads::NoteFor(m_request->File()), ignored);
        // Handing over the path and clearing it makes the later ClosePart() in the destructor
        // close the descriptor and leave the finished file alone.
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
    // If Begin() did not run, m_partPath is empty and an earlier try's partial file stays.
    ClosePart(false);
    return failed;
}

void CurlTransfer::Cancel()
{
    ClosePart(false);
}

bool CurlTransfer::KeepsPartial(CURLcode result, long responseCode) const
{
    // Without a note the bytes cannot be matched to an answer later, and after a failed write
    // m_received may count bytes that never reached the file.
    if (!m_note || m_capExceeded || !m_fileError.empty() || m_resumeFrom + m_received <= 0) {
        return false;
    }
    // A broken or slow transfer, or a server that is busy for now: the bytes stay good. Another
    // answer (404, 410, ...) says the file is not there any more.
    return result != CURLE_OK || responseCode == 408 || responseCode == 429 || responseCode >= 500;
}

// A second call does nothing, since the first one resets the descriptor and the path; so the
// destructor does not undo what End() or Cancel() decided.
void CurlTransfer::ClosePart(bool keep)
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_partPath.empty()) {
        return;
    }
    if (!keep || !m_note || m_resumeFrom + m_received <= 0) {
        PartialDownloads::Remove(m_request->File());
    }
    m_partPath.clear();
}

}  // namespace host::curl
