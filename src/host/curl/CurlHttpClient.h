#pragma once
// The HTTP client on libcurl's multi interface. Poll() runs curl_multi_perform, which only does
// the work that is ready, so a frame never waits on the network; it also takes in at most a fixed
// number of body bytes per call, so a fast link never makes a frame wait for the disk. Pictures
// are decoded on a worker thread; downloads stream to a temporary file. Certificates are verified,
// redirects are limited to 5 and to http and https, and every body is capped while it arrives.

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
