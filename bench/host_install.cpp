// The install's unpacking of a 100 MB bundle (ContentBundle::Unpack: one read of the archive that
// hashes it, unpacks it into a fresh folder and checks the signature at the end) against the
// system's tools doing the same work in the same run: bsdtar -xf of the archive part plus one
// sha512sum of the bundle (arg 0), and each of the two alone (args 1 and 2). The payload is noise,
// so gzip cannot shrink it and the archive is the full size. Needs bsdtar (libarchive-tools).

#include "host/ContentBundle.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace {

constexpr std::size_t kPayloadBytes = 100U * 1024 * 1024;
constexpr std::size_t kTrailerBytes = 80;

std::string ReadFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// One bundle for the whole run, with its archive part beside it for bsdtar.
struct LargeBundle {
    TempDir dir;
    std::filesystem::path bundle = dir.Path() / "game050_1.0.0.apk";
    std::filesystem::path archive = dir.Path() / "archive.tar.gz";
    std::string publicKey;

    LargeBundle()
    {
        const std::filesystem::path keys = std::filesystem::path(VLX_SOURCE_DIR) / "tools/content-server/catalogue/keys";
        publicKey = ReadFile(keys / "development-public.pem");
        const std::filesystem::path payload = dir.Path() / "payload.bin";
        {
            std::ofstream out(payload, std::ios::binary);
            std::mt19937_64 noise(50);
            std::vector<std::uint64_t> block(1 << 16);
            for (std::size_t written = 0; written < kPayloadBytes; written += block.size() * sizeof(std::uint64_t)) {
                std::generate(block.begin(), block.end(), noise);
                out.write(reinterpret_cast<const char*>(block.data()),
                          static_cast<std::streamsize>(block.size() * sizeof(std::uint64_t)));
            }
        }
        const host::BundleManifest manifest{"RANGE", "com.kestrion.game050", "1.0.0", "bin/start.sh", std::nullopt};
        const std::vector<host::BundleFile> files{{"bin/start.sh", "#!/bin/sh\n", {}, true},
                                                  {"data/payload.bin", {}, payload, false}};
        std::string error;
        if (!host::ContentBundle::Create(manifest, files, ReadFile(keys / "development-private.pem"), bundle, error)) {
            throw std::runtime_error("the bundle cannot be made: " + error);
        }
        std::filesystem::remove(payload);
        std::filesystem::copy_file(bundle, archive);
        std::filesystem::resize_file(archive, std::filesystem::file_size(bundle) - kTrailerBytes);
    }
};

LargeBundle& Bundle()
{
    static LargeBundle bundle;
    return bundle;
}

void BM_Unpack(benchmark::State& state)
{
    LargeBundle& made = Bundle();
    int n = 0;
    for (auto _ : state) {
        const std::filesystem::path destination = made.dir.Path() / ("unpacked-" + std::to_string(++n));
        std::string error;
        if (!host::ContentBundle::Unpack(made.bundle, made.publicKey, destination, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.PauseTiming();
        std::filesystem::remove_all(destination);
        state.ResumeTiming();
    }
    state.counters["MB_per_s"] = benchmark::Counter(static_cast<double>(kPayloadBytes) / 1e6 * state.iterations(),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Unpack)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SystemTools(benchmark::State& state)
{
    LargeBundle& made = Bundle();
    const bool untar = state.range(0) != 2;
    const bool hash = state.range(0) != 1;
    int n = 0;
    for (auto _ : state) {
        const std::filesystem::path destination = made.dir.Path() / ("tools-" + std::to_string(++n));
        std::filesystem::create_directories(destination);
        std::string command = "true";
        if (untar) {
            command += " && bsdtar -xf '" + made.archive.string() + "' -C '" + destination.string() + "'";
        }
        if (hash) {
            command += " && sha512sum '" + made.bundle.string() + "' >/dev/null";
        }
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("bsdtar or sha512sum failed (is libarchive-tools installed?)");
            return;
        }
        state.PauseTiming();
        std::filesystem::remove_all(destination);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SystemTools)->ArgName("untar1_hash2_both0")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
