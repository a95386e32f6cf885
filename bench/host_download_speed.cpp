// Installer downloads at the network's speed: a 100 MB and a 500 MB installer from the
// development content server on loopback, fetched by the launcher's HTTP client polled once a
// frame (60 Hz) and, in the same run from the same server, by `curl -o file`. Reports both times,
// their ratio (the target is at most 2) and the frame loop's cost per Poll while the download runs
// (mean and worst).

#include "DevContentServer.h"
#include "host/ContentServer.h"
#include "host/curl/CurlHttpClient.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point begin)
{
    return std::chrono::duration<double>(Clock::now() - begin).count();
}

// Writes whole 1 MiB blocks, so a size that is not a multiple of 1 MiB is rounded up. The
// benchmark passes exact multiples, and its later size check relies on that.
void WriteInstaller(const std::filesystem::path& file, std::int64_t bytes)
{
    std::ofstream out(file, std::ios::binary);
    std::string block(1024 * 1024, '\0');
    for (std::size_t i = 0; i < block.size(); ++i) {
        // The cast keeps the low eight bits of the shifted product, so neighbouring bytes differ:
        // index 0 gives 0, index 1 gives 324027, which is 187 modulo 256.
        block[i] = static_cast<char>((i * 2654435761u) >> 13);
    }
    for (std::int64_t written = 0; written < bytes; written += static_cast<std::int64_t>(block.size())) {
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
}

// Each iteration fetches the same URL twice, first with curl and then through the polled client,
// and sums the times for the averages reported at the end.
void BM_InstallerDownloadAgainstCurl(benchmark::State& state)
{
    const std::int64_t bytes = state.range(0) * 1024 * 1024;
    // The process id keeps simultaneous runs out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::path(VLX_BINARY_DIR) / ("bench-download-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::filesystem::copy(std::filesystem::path(VLX_SOURCE_DIR) / "tools/content-server/catalogue", folder / "catalogue",
                          std::filesystem::copy_options::recursive);
    WriteInstaller(folder / "catalogue/apk/large_1.0.0.apk", bytes);
    contentserver::DevContentServer server;
    contentserver::DevContentServer::Options options;
    options.catalogue = folder / "catalogue";
    std::string error;
    if (!server.Start(options, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::string url = server.Address() + "/apk/large_1.0.0.apk";
    host::curl::CurlHttpClient http;
    host::ContentServer content(http, server.Address(), "0", "DEV-0001");

    double launcherSeconds = 0;
    double curlSeconds = 0;
    double pollTotal = 0;
    double pollWorst = 0;
    std::int64_t polls = 0;
    // Starts true and is only ever ANDed, so one failed download in any iteration fails the whole
    // run.
    bool complete = true;
    for (auto _ : state) {
        const std::filesystem::path byCurl = folder / "curl.apk";
        const std::string command = "curl -s -o " + byCurl.string() + " " + url;
        auto begin = Clock::now();
        // The call stands left of && so that curl still runs after an earlier failure. Its time
        // includes starting the shell and the process.
        complete = std::system(command.c_str()) == 0 && complete;
        curlSeconds += SecondsSince(begin);
        std::filesystem::remove(byCurl);

        const std::filesystem::path target = folder / "downloads/large.apk";
        begin = Clock::now();
        auto request = content.DownloadInstaller(url, target);
        auto frame = Clock::now();
        while (!request->IsDone()) {
            const auto pollBegin = Clock::now();
            http.Poll();
            const double took = std::chrono::duration<double, std::micro>(Clock::now() - pollBegin).count();
            pollTotal += took;
            pollWorst = std::max(pollWorst, took);
            ++polls;
            // The deadline advances from the previous deadline, not from now, so time spent in
            // Poll shortens the sleep: a 5 ms Poll leaves about 11.7 ms.
            frame += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(frame);
        }
        // Completion is noticed only after the frame's sleep, so this can include up to a frame of
        // waiting.
        launcherSeconds += SecondsSince(begin);
        std::error_code ec;
        // With an error code, file_size returns the largest uintmax_t on failure instead of
        // throwing, so a missing file counts as incomplete.
        complete = request->IsSuccess() && std::filesystem::file_size(target, ec) == static_cast<std::uintmax_t>(bytes) &&
                   complete;
        std::filesystem::remove(target, ec);
    }
    server.Stop();
    std::filesystem::remove_all(folder);
    if (!complete) {
        state.SkipWithError("a download did not complete");
        return;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["launcher_s"] = launcherSeconds / runs;
    state.counters["curl_s"] = curlSeconds / runs;
    state.counters["ratio"] = launcherSeconds / curlSeconds;
    state.counters["poll_mean_us"] = polls > 0 ? pollTotal / static_cast<double>(polls) : 0;
    state.counters["poll_worst_us"] = pollWorst;
}
// Real time is needed because the work happens largely in another process and between sleeps,
// which this thread's CPU time would miss.
BENCHMARK(BM_InstallerDownloadAgainstCurl)->Arg(100)->Arg(500)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
