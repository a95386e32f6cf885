// The cost of one HttpClient::Poll, the HTTP client's share of a frame, while requests run on the
// client's worker: installer downloads streaming to disk, notice pictures being fetched and decoded, and
// small JSON posts, all against the development content server on loopback. Reports the mean
// and the worst poll; a frame at 60 Hz has 16.7 ms for everything.

#include "DevContentServer.h"
#include "host/ContentServer.h"
#include "host/curl/CurlHttpClient.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

struct Setup {
    std::filesystem::path folder;
    contentserver::DevContentServer server;

    Setup()
    {
        folder = std::filesystem::temp_directory_path() / ("vlx-bench-http-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::copy(std::filesystem::path(VLX_SOURCE_DIR) / "tools/content-server/catalogue", folder,
                              std::filesystem::copy_options::recursive);
        std::ofstream(folder / "apk/big_1.0.0.apk", std::ios::binary) << std::string(32 * 1024 * 1024, 'b');
        // Paced like a fast network, so the downloads span many polls.
        std::string error;
        auto drip = contentserver::ServerFault::Parse("drip:50000000", error);
        server.SetFault("/apk/big_1.0.0.apk", *drip);
        contentserver::DevContentServer::Options options;
        options.catalogue = folder;
        server.Start(options, error);
    }
    ~Setup()
    {
        server.Stop();
        std::filesystem::remove_all(folder);
    }
};

void BM_PollWhileRequestsRun(benchmark::State& state)
{
    Setup setup;
    host::curl::CurlHttpClient http;
    host::ContentServer content(http, setup.server.Address(), "0", "DEV-0001");
    // Eight requests at a time, one per slot; a download writes to its slot's own file, as the
    // client takes one download per target at a time.
    std::array<std::shared_ptr<host::HttpRequest>, 8> running;
    int started = 0;
    // Keeps the mix going: whenever a request ends, the next one of the same kind starts.
    auto refill = [&] {
        for (std::size_t slot = 0; slot < running.size(); ++slot) {
            if (running[slot] && !running[slot]->IsDone()) {
                continue;
            }
            const int kinds = static_cast<int>(state.range(0));
            const int kind = kinds == 4 ? started++ % 4 : (started++, kinds);
            if (kind == 0) {
                running[slot] = content.DownloadInstaller(setup.server.Address() + "/apk/big_1.0.0.apk",
                                                          setup.folder / "downloads" / ("big" + std::to_string(slot) + ".apk"));
            } else if (kind == 1) {
                running[slot] = content.NoticePicture(started % 3);
            } else if (kind == 2) {
                running[slot] = content.BaseCheck();
            } else {
                running[slot] = content.Icon(setup.server.Address(), "SKEET DUEL Title");
            }
        }
    };

    double worst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        refill();
        state.ResumeTiming();
        const auto begin = std::chrono::steady_clock::now();
        http.Poll();
        const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
        worst = std::max(worst, took);
        state.PauseTiming();
        // The rest of a frame: the network keeps working meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        state.ResumeTiming();
    }
    state.counters["worst_ms"] = worst;
    state.counters["requests_started"] = started;
}
// 0: installer downloads, 1: notice pictures, 2: JSON posts, 3: banner pictures, 4: all mixed.
BENCHMARK(BM_PollWhileRequestsRun)->DenseRange(0, 4)->Iterations(3000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
