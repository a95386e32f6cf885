// The bandwidth cap on the real HTTP client against the development content server on loopback:
// a 4 MB installer (4 194 304 bytes) at [server] max_download_kbps = 512, that is 64 000 bytes a
// second, should take about 65 s. Reports the seconds taken and the rate reached in kbit/s.

#include "DevContentServer.h"
#include "host/ContentServer.h"
#include "host/DeploymentSettings.h"
#include "host/curl/CurlHttpClient.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace {

constexpr std::int64_t kInstallerBytes = 4 * 1024 * 1024;

void BM_CappedInstallerDownload(benchmark::State& state)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vlx-bench-cap-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::copy(std::filesystem::path(VLX_SOURCE_DIR) / "tools/content-server/catalogue", folder,
                          std::filesystem::copy_options::recursive);
    std::ofstream(folder / "apk/capped_1.0.0.apk", std::ios::binary) << std::string(kInstallerBytes, 'c');
    contentserver::DevContentServer server;
    contentserver::DevContentServer::Options options;
    options.catalogue = folder;
    std::string error;
    if (!server.Start(options, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    host::DeploymentSettings settings;
    settings.maxDownloadKbps = state.range(0);
    host::curl::CurlHttpClient http(host::HttpLimits::FromSettings(settings));
    host::ContentServer content(http, server.Address(), "0", "DEV-0001");

    double seconds = 0;
    bool complete = false;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        auto request = content.DownloadInstaller(server.Address() + "/apk/capped_1.0.0.apk", folder / "downloads/capped.apk");
        while (!request->IsDone()) {
            http.Poll();
            // A frame's rest: the launcher polls once per frame.
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        complete = request->IsSuccess() && std::filesystem::file_size(folder / "downloads/capped.apk") == kInstallerBytes;
    }
    server.Stop();
    std::filesystem::remove_all(folder);
    if (!complete) {
        state.SkipWithError("the download did not complete");
        return;
    }
    state.counters["seconds"] = seconds;
    state.counters["kbps"] = static_cast<double>(kInstallerBytes) * 8 / 1000 / seconds;
}
BENCHMARK(BM_CappedInstallerDownload)->Arg(512)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
