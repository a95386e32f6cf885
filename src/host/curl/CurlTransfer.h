#pragma once
// One request's libcurl transfer. It is set up by the frame loop and then belongs to the HTTP
// client's worker, which runs it: the body goes into memory or straight into the download's
// partial file, progress goes into the shared TransferLink, and the ending becomes a
// TransferResult. Its request is only carried along to be handed back: the worker never reads or
// changes it beyond its fixed address, kind and target.

#include "host/HttpClient.h"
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

class FileRemover;

class CurlTransfer {
public:
    CurlTransfer(std::shared_ptr<HttpRequest> request, const HttpLimits& limits, FileRemover& remover);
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
    // Given up by its request: the partial file goes.
    void Cancel();

private:
    static std::size_t OnWrite(char* data, std::size_t size, std::size_t count, void* context);
    static int OnProgress(void* context, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t, curl_off_t);
    std::size_t Write(const char* data, std::size_t bytes);
    std::string FailureText(CURLcode result) const;
    void CloseAndRemovePart();

    std::shared_ptr<HttpRequest> m_request;
    std::shared_ptr<TransferLink> m_link = std::make_shared<TransferLink>();
    FileRemover& m_remover;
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
};

}  // namespace host::curl
