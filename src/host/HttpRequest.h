#pragma once
// One HTTP request as the launcher's routines see it: started by an HttpClient, brought up to date
// by the client's Poll() once per frame (its transfer runs elsewhere), and read back through done,
// progress and error flags. A network failure (no connection, time-out, stall, size cap, broken
// transfer) and an answer with an HTTP error status (400 or above) are told apart, as the pages
// need both.
//
// Requests are shared between the client and the routine that waits for one; a routine that no
// longer wants the answer calls Stop().

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace engine {
class Texture;
}

namespace host {

// What the body of a request becomes.
enum class HttpBody {
    Text,     // kept in memory, read with Text() (also the raw bytes with Bytes())
    Picture,  // kept in memory and decoded into a texture (PNG or JPEG) before the request is done
    File,     // streamed to a partial file and moved onto the target only when complete
};

class HttpRequest {
public:
    enum class Outcome {
        Pending,
        Success,
        NetworkError,  // no answer, time-out, stall, size cap, broken transfer, stopped, file error
        HttpError,     // an answer with status 400 or above
        DataError,     // a picture answer that does not decode
    };

    HttpRequest(std::string url, HttpBody body, std::filesystem::path target = {});
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    const std::string& Url() const { return m_url; }
    HttpBody Body() const { return m_body; }

    // Finished in any way: answered, failed or stopped.
    bool IsDone() const { return m_outcome != Outcome::Pending; }
    Outcome GetOutcome() const { return m_outcome; }
    bool IsSuccess() const { return m_outcome == Outcome::Success; }
    bool IsNetworkError() const { return m_outcome == Outcome::NetworkError; }
    bool IsHttpError() const { return m_outcome == Outcome::HttpError; }
    bool IsDataError() const { return m_outcome == Outcome::DataError; }
    // Any failure: what the pages mean by "the request failed".
    bool IsError() const { return IsDone() && !IsSuccess(); }
    // The HTTP status of the answer, 0 when none arrived.
    long ResponseCode() const { return m_responseCode; }
    // The seconds the server's Retry-After asked a client to wait, 0 when it said nothing.
    long RetryAfterSeconds() const { return m_retryAfterSeconds; }
    // Why the request failed, for the log; empty on success.
    const std::string& ErrorText() const { return m_errorText; }

    // Download progress from 0 to 1; 0 while the size is unknown, 1 once done.
    float DownloadProgress() const;
    std::int64_t DownloadedBytes() const { return m_downloaded; }
    // The announced size of the body, or -1 when the server did not say. A resumed download counts
    // the whole file in both.
    std::int64_t TotalBytes() const { return m_total; }
    // The bytes of a resumed download that an earlier try left on disk; 0 for a fresh one.
    std::int64_t ResumedBytes() const { return m_resumed; }

    // The body of a Text request (also the raw bytes of a Picture request).
    const std::string& Text() const { return m_data; }
    std::span<const std::uint8_t> Bytes() const;
    // The decoded picture of a successful Picture request, else nullptr.
    const std::shared_ptr<engine::Texture>& Picture() const { return m_picture; }
    // A Picture request's largest accepted width and height (0: the engine's bound for any
    // picture); a larger picture is refused from its header as "not a picture", never decoded.
    void LimitPictureSide(int maxSide) { m_maxPictureSide = maxSide; }
    int MaxPictureSide() const { return m_maxPictureSide; }
    // The target of a File request; it exists only after a successful download.
    const std::filesystem::path& File() const { return m_target; }

    // Gives the request up: it is done at once with a network error, its transfer is told to end
    // at the client's next Poll (or next request) and its partial file is removed. Does nothing
    // once the request is done.
    void Stop();
    bool IsStopRequested() const { return m_stopRequested; }

    // The client adapter's side: how a transfer reports into the request.
    void SetProgress(std::int64_t downloaded, std::int64_t total);
    void AppendData(const char* data, std::size_t size) { m_data.append(data, size); }
    void SetData(std::string data) { m_data = std::move(data); }
    void SetResumedBytes(std::int64_t bytes) { m_resumed = bytes; }
    std::string TakeData() { return std::move(m_data); }
    void SetPicture(std::shared_ptr<engine::Texture> picture) { m_picture = std::move(picture); }
    void SetRetryAfter(long seconds) { m_retryAfterSeconds = seconds; }
    void Finish(Outcome outcome, long responseCode, std::string errorText);

private:
    std::string m_url;
    HttpBody m_body;
    int m_maxPictureSide = 0;
    std::filesystem::path m_target;
    Outcome m_outcome = Outcome::Pending;
    long m_responseCode = 0;
    long m_retryAfterSeconds = 0;
    std::string m_errorText;
    std::int64_t m_downloaded = 0;
    std::int64_t m_total = -1;
    std::int64_t m_resumed = 0;
    std::string m_data;
    std::shared_ptr<engine::Texture> m_picture;
    bool m_stopRequested = false;
};

}  // namespace host
