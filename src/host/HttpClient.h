#pragma once
// The launcher's HTTP client: starts requests, which run on their own, and brings them up to date
// from Poll(), which the frame loop calls once per frame and which never waits on the network. The libcurl adapter
// (host::curl::CurlHttpClient) implements it; only the app names the adapter.

#include "host/HttpRequest.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace host {

struct DeploymentSettings;

// One text field of a multipart form: name and value.
using FormField = std::pair<std::string, std::string>;

// Limits every request obeys; the defaults are the deployment settings' defaults.
struct HttpLimits {
    int connectTimeoutSeconds = 10;
    // Below 1 byte per second for this long ends a transfer (waiting for an answer included).
    int stallTimeoutSeconds = 30;
    std::int64_t maxDocumentBytes = 8 * 1024 * 1024;       // Text and Picture bodies
    std::int64_t maxInstallerBytes = 1024LL * 1024 * 1024;  // File bodies
    // A file body arriving at under this rate for a whole window ends: a server that sends a few
    // bytes a second would otherwise keep an update run waiting for days. 0 turns it off.
    std::int64_t minInstallerBytesPerSecond = 1024;
    int slowInstallerWindowSeconds = 60;
    // File bodies arrive at no more than this many bytes per second; 0 leaves them uncapped.
    // Text and picture requests are small and never capped.
    std::int64_t maxInstallerBytesPerSecond = 0;

    static HttpLimits FromSettings(const DeploymentSettings& settings);
};

class HttpClient {
public:
    virtual ~HttpClient() = default;

    // GET of a text, bytes or a picture.
    virtual std::shared_ptr<HttpRequest> Get(const std::string& url, HttpBody body) = 0;
    // POST of a multipart form of text fields; the answer is kept as text.
    virtual std::shared_ptr<HttpRequest> PostForm(const std::string& url, const std::vector<FormField>& fields) = 0;
    // POST of a JSON document (Content-Type application/json); the answer is kept as text.
    virtual std::shared_ptr<HttpRequest> PostJson(const std::string& url, const std::string& json) = 0;
    // GET streamed to a file: written to a partial file beside target and moved onto target only
    // when the whole body arrived. A download that fails on the way keeps its partial file, and a
    // later Download of the same address to the same target asks only for the rest. The target's
    // folder is created when missing; one download at a time per target.
    virtual std::shared_ptr<HttpRequest> Download(const std::string& url, const std::filesystem::path& target) = 0;

    // Brings every running request's progress up to date and finishes those that ended, in the
    // order they ended. Call once per frame.
    virtual void Poll() = 0;
    // Requests not finished yet.
    virtual std::size_t ActiveCount() const = 0;
};

}  // namespace host
