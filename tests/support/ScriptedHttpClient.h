#pragma once
// An HTTP client for tests whose requests stay pending until the test finishes them, so a page's
// handling of an answer, a network error or an HTTP error status can be driven frame by frame.

#include "host/HttpClient.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

class ScriptedHttpClient final : public host::HttpClient {
public:
    std::shared_ptr<host::HttpRequest> Get(const std::string& url, host::HttpBody body) override
    {
        return Keep(std::make_shared<host::HttpRequest>(url, body));
    }
    std::shared_ptr<host::HttpRequest> PostForm(const std::string& url, const std::vector<host::FormField>& fields) override
    {
        m_forms.push_back(fields);
        return Keep(std::make_shared<host::HttpRequest>(url, host::HttpBody::Text));
    }
    std::shared_ptr<host::HttpRequest> PostJson(const std::string& url, const std::string& json) override
    {
        m_jsonBodies.push_back(json);
        return Keep(std::make_shared<host::HttpRequest>(url, host::HttpBody::Text));
    }
    std::shared_ptr<host::HttpRequest> Download(const std::string& url, const std::filesystem::path& target) override
    {
        return Keep(std::make_shared<host::HttpRequest>(url, host::HttpBody::File, target));
    }
    void Poll() override {}
    std::size_t ActiveCount() const override
    {
        return static_cast<std::size_t>(
            std::count_if(m_requests.begin(), m_requests.end(), [](const auto& r) { return !r->IsDone(); }));
    }

    // Every request made so far, oldest first.
    const std::vector<std::shared_ptr<host::HttpRequest>>& Requests() const { return m_requests; }
    // The bodies of the JSON posts, oldest first.
    const std::vector<std::string>& JsonBodies() const { return m_jsonBodies; }
    // The fields of the form posts, oldest first.
    const std::vector<std::vector<host::FormField>>& Forms() const { return m_forms; }

private:
    std::shared_ptr<host::HttpRequest> Keep(std::shared_ptr<host::HttpRequest> request)
    {
        m_requests.push_back(request);
        return request;
    }

    std::vector<std::shared_ptr<host::HttpRequest>> m_requests;
    std::vector<std::string> m_jsonBodies;
    std::vector<std::vector<host::FormField>> m_forms;
};
