#pragma once
// The HTTP client on libcurl's multi interface. The transfers run on a worker thread of their own
// (TransferWorker), which writes downloads straight to their files at the network's speed; Poll()
// only copies progress into the requests and finishes those that ended, so a frame never waits on
// the network or the disk. Pictures are decoded on a thread of their own. Certificates are
// verified, redirects are limited to 5 and to http and https, and every body is capped while it
// arrives.

#include "host/HttpClient.h"

#include <memory>

namespace host::curl {

class CurlHttpClient final : public HttpClient {
public:
    explicit CurlHttpClient(HttpLimits limits = {});
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    std::shared_ptr<HttpRequest> Get(const std::string& url, HttpBody body) override;
    std::shared_ptr<HttpRequest> PostForm(const std::string& url, const std::vector<FormField>& fields) override;
    std::shared_ptr<HttpRequest> PostJson(const std::string& url, const std::string& json) override;
    std::shared_ptr<HttpRequest> Download(const std::string& url, const std::filesystem::path& target) override;
    void Poll() override;
    std::size_t ActiveCount() const override;

    const HttpLimits& Limits() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace host::curl
