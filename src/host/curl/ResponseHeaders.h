#pragma once
// The headers of a download's answer that resuming depends on, gathered line by line as libcurl
// hands them over. Only the last answer counts: a redirect's headers are forgotten when the next
// status line arrives.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host::curl {

class ResponseHeaders {
public:
    // The bytes an answer's Content-Range says it holds: first to last (inclusive) of size.
    struct ContentRange {
        std::int64_t first = 0;
        std::int64_t last = 0;
        std::int64_t size = 0;
    };

    // One header line as it arrived, line end included.
    void Add(std::string_view line);

    // The validator a later try can send in If-Range: a strong ETag, else Last-Modified; empty
    // when the answer gave neither (a weak ETag never lets parts be joined).
    std::string Validator() const;
    const std::string& ETag() const { return m_etag; }
    std::optional<ContentRange> Range() const;

    // "bytes 100-199/1000"; nullopt for anything else ("bytes */1000" included).
    static std::optional<ContentRange> ParseContentRange(std::string_view value);

private:
    std::string m_etag;
    std::string m_lastModified;
    std::string m_contentRange;
};

}  // namespace host::curl
