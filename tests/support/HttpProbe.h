/*
 * Get makes a fresh curl handle for each call, hands one Answer to both callbacks to fill, and
 * blocks until the transfer ends. A failed transfer leaves its reason in error and status at 0,
 * while an HTTP status such as 404 still counts as an answer. Redirects are not followed, so a 3xx
 * comes back as it was sent.
 */
#pragma once
// One plain GET with chosen request headers, answered with the status, the headers and the body:
// what a resuming download client sees of a server's ranges and validators. libcurl's easy
// interface, blocking, for tests only.

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

namespace httpprobe {

struct Answer {
    long status = 0;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    std::string error;  // set when no answer came

    // The match is exact, so ask in lower case: "etag" finds what the server sent as "ETag". A
    // missing header and an empty one both give an empty string.
    std::string Header(const std::string& name) const
    {
        const auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

inline Answer Get(const std::string& url, const std::vector<std::string>& requestHeaders = {})
{
    Answer answer;
    CURL* curl = curl_easy_init();
    curl_slist* list = nullptr;
    for (const std::string& header : requestHeaders) {
        list = curl_slist_append(list, header.c_str());
    }
    // The plus makes the lambda a plain function pointer, which the variadic curl_easy_setopt
    // needs. Returning any other count than the bytes received would abort the transfer.
    auto onBody = +[](char* data, std::size_t size, std::size_t count, void* out) {
        static_cast<Answer*>(out)->body.append(data, size * count);
        return size * count;
    };
    auto onHeader = +[](char* data, std::size_t size, std::size_t count, void* out) {
        const std::string line(data, size * count);
        // Lines without a colon, such as "HTTP/1.1 206 Partial Content" or the closing blank line,
        // are skipped. "Content-Range: bytes 5-9/10" is stored as "content-range" with "bytes
        // 5-9/10"; a repeated header keeps its last value.
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string name = line.substr(0, colon);
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
            std::string value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(" \t"));
            value.erase(value.find_last_not_of(" \t\r\n") + 1);
            static_cast<Answer*>(out)->headers[name] = value;
        }
        return size * count;
    };
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &answer);
    const CURLcode rc = curl_easy_perform(curl);
    if (rc == CURLE_OK) {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    } else {
        answer.error = curl_easy_strerror(rc);
    }
    // curl does not copy the header list, so it is freed only once the transfer is over.
    curl_slist_free_all(list);
    curl_easy_cleanup(curl);
    return answer;
}

}  // namespace httpprobe
