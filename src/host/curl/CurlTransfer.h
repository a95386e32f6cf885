#pragma once
// One request's libcurl transfer. It is set up by the frame loop and then belongs to the HTTP
// client's worker, which runs it: the body goes into memory or straight into the download's
// partial file, progress goes into the shared TransferLink, and the ending becomes a
// TransferResult.
//
// A download resumes what an earlier try left (PartialDownloads): it asks for the rest with Range
// and If-Range. A 206 that continues exactly where the partial file ends, for the size noted,
// is appended; a 200 (ranges ignored, or the file changed) starts the file again from its first
// byte; a 416 or a part of another size starts the whole download once more without a range.
//
// Its request is only carried along to be handed back: the worker never reads or changes it
// beyond its fixed address, kind and target.

#include "host/HttpClient.h"
#include "host/PartialDownloads.h"
#include "host/curl/ResponseHeaders.h"
#include "host/curl/SlowTransferCheck.h"
#include "host/curl/TransferLink.h"

#include <curl/curl.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace host::curl {

class CurlTransfer {
public:
    CurlTransfer(std::shared_ptr<HttpRequest> request, const HttpLimits& limits);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    // Set up by the frame loop before the transfer is handed to the worker.
    void SetForm(const std::vector<FormField>& fields);
    void SetJson(const std::string& json);
    // Why the transfer could not even be set up; empty when it can run.
    const std::string& SetupError() const { return m_setupError; }

    const std::shared_ptr<HttpRequest>& Request() const { return m_request; }
    const std::shared_ptr<TransferLink>& Link() const { return m_link; }
    CURL* Easy() const { return m_easy; }
    bool StopWanted() const { return m_link->stop.load(std::memory_order_acquire); }

    // On the worker. Opens the download's partial file; false with the reason when it cannot.
    bool Begin(std::string& error);
    // The transfer left the multi handle with result: its ending, with the finished file of a
    // download that arrived whole.
    TransferResult End(CURLcode result);
    // A result for a transfer that never ran.
    TransferResult Failed(std::string error);
    // A resumed download whose answer cannot continue the partial file (416, or a part that does
    // not fit) starts again without a range, once; true when it did, and the worker runs it again.
    bool StartAfresh();
    // Given up by its request: the partial file goes.
    void Cancel();

private:
    static std::size_t OnWrite(char* data, std::size_t size, std::size_t count, void* context);
    static int OnProgress(void* context, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t, curl_off_t);
    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* context);
    std::size_t Write(const char* data, std::size_t bytes);
    // At a download's first body bytes: whether they go into the partial file, start it again or
    // end the answer; false ends it.
    bool TakeAnswer();
    bool Continues() const;
    // Whether the partial file can serve a later try, after this one failed with result.
    bool KeepsPartial(CURLcode result, long responseCode) const;
    // Closes the partial file, leaving it and its note for a later try or removing both.
    void ClosePart(bool keep);
    std::string FailureText(CURLcode result) const;

    std::shared_ptr<HttpRequest> m_request;
    std::shared_ptr<TransferLink> m_link = std::make_shared<TransferLink>();
    CURL* m_easy = nullptr;
    curl_mime* m_mime = nullptr;
    curl_slist* m_headers = nullptr;
    char m_errorBuffer[CURL_ERROR_SIZE] = {};
    std::string m_setupError;
    std::int64_t m_cap = 0;
    std::int64_t m_received = 0;
    bool m_capExceeded = false;
    std::optional<SlowTransferCheck> m_slowCheck;  // File bodies
    bool m_tooSlow = false;
    std::string m_body;  // Text and Picture bodies
    // File bodies.
    int m_fd = -1;
    std::filesystem::path m_partPath;
    std::string m_fileError;
    ResponseHeaders m_answerHeaders;
    std::optional<PartialDownloads::Note> m_note;  // what the partial file holds, when resumable
    std::int64_t m_resumeFrom = 0;                 // its bytes before this answer
    bool m_answerTaken = false;
    bool m_discarding = false;    // an error page: not part of the file
    bool m_wantsAfresh = false;   // the part answered does not fit the partial file
    bool m_startedAfresh = false;
};

}  // namespace host::curl
