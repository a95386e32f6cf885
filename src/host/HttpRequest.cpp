/*
 * Holds one request's state from Pending to a single final outcome: a transfer reports through
 * SetProgress and Finish, while the waiting routine reads the flags or gives up with Stop.
 */
#include "host/HttpRequest.h"

#include "engine/Texture.h"

namespace host {

HttpRequest::HttpRequest(std::string url, HttpBody body, std::filesystem::path target)
    : m_url(std::move(url)), m_body(body), m_target(std::move(target))
{
}

float HttpRequest::DownloadProgress() const
{
    if (IsDone()) {
        return 1.0f;
    }
    // Covers the initial -1 and a size of 0, which would divide by zero.
    if (m_total <= 0) {
        return 0.0f;
    }
    // 3 of 4 bytes give 0.75; 5 of 4 are held at 1.
    const double fraction = static_cast<double>(m_downloaded) / static_cast<double>(m_total);
    return static_cast<float>(fraction > 1.0 ? 1.0 : fraction);
}

std::span<const std::uint8_t> HttpRequest::Bytes() const
{
    // A view into m_data: a later AppendData or TakeData can leave it dangling.
    return {reinterpret_cast<const std::uint8_t*>(m_data.data()), m_data.size()};
}

void HttpRequest::Stop()
{
    if (IsDone()) {
        return;
    }
    m_stopRequested = true;
    Finish(Outcome::NetworkError, 0, "stopped");
}

void HttpRequest::SetProgress(std::int64_t downloaded, std::int64_t total)
{
    m_downloaded = downloaded;
    m_total = total;
}

void HttpRequest::Finish(Outcome outcome, long responseCode, std::string errorText)
{
    // The first ending counts: a picture decoded after its request was stopped stays stopped.
    if (IsDone()) {
        return;
    }
    m_outcome = outcome;
    m_responseCode = responseCode;
    m_errorText = std::move(errorText);
}

}  // namespace host
