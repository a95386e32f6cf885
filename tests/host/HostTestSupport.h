#pragma once
// Shared helpers of the host tests: temporary folders, a copy of the sample catalogue served by
// the development content server on a free loopback port, and polling the HTTP client the way the
// frame loop does.

#include "DevContentServer.h"
#include "host/HttpClient.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

namespace hosttest {

using ::TempDir;

inline std::filesystem::path SourceCatalogue()
{
    return std::filesystem::path(VLX_SOURCE_DIR) / "tools/content-server/catalogue";
}

inline std::string ReadFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void WriteFile(const std::filesystem::path& file, const std::string& data)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << data;
}

// Every file below folder, as paths relative to it.
inline std::vector<std::string> FilesBelow(const std::filesystem::path& folder)
{
    std::vector<std::string> files;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); ++it) {
        if (!it->is_directory()) {
            files.push_back(std::filesystem::relative(it->path(), folder).string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The development content server on a copy of the sample catalogue, so that tests can add files;
// prepare may change the copy before the server loads it. With filesBase its answers send the
// launcher to that web server for the installers and icons.
class CatalogueServer {
public:
    explicit CatalogueServer(const std::function<void(const std::filesystem::path&)>& prepare = {},
                             const std::string& filesBase = {})
    {
        std::filesystem::copy(SourceCatalogue(), m_folder.Path(), std::filesystem::copy_options::recursive);
        if (prepare) {
            prepare(m_folder.Path());
        }
        contentserver::DevContentServer::Options options;
        options.catalogue = m_folder.Path();
        options.filesBase = filesBase;
        std::string error;
        m_started = m_server.Start(options, error);
        EXPECT_TRUE(m_started) << error;
    }
    contentserver::DevContentServer& Server() { return m_server; }
    const std::filesystem::path& Folder() const { return m_folder.Path(); }
    std::string Address() const { return m_server.Address(); }

private:
    TempDir m_folder;
    contentserver::DevContentServer m_server;
    bool m_started = false;
};

// Polls like the frame loop (about every 2 ms here) until the request is done or the deadline
// passes; returns whether it finished.
inline bool PollUntilDone(host::HttpClient& client, const host::HttpRequest& request,
                          std::chrono::milliseconds deadline = std::chrono::seconds(20))
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!request.IsDone() && std::chrono::steady_clock::now() < end) {
        client.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    client.Poll();
    return request.IsDone();
}

inline void PollUntilIdle(host::HttpClient& client, std::chrono::milliseconds deadline = std::chrono::seconds(20))
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (client.ActiveCount() > 0 && std::chrono::steady_clock::now() < end) {
        client.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace hosttest
