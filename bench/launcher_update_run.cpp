// One frame of the whole launcher on the device while its update run downloads a 100 MB installer
// from the development content server (real HTTP on the loopback) and installs it through the
// Linux device plugin; drawn to the offscreen target every frame. Frames are paced at 60 per
// second as on the device, so the transfer and the install get the wall-clock time they get
// there. One iteration is one whole run, from "S" on the update popup to the closing popup; the
// counters give the mean and the worst frame (mean_ms, worst_ms), the frames above 16.7 ms
// (over_budget), and the worst frame of each part of the run: the progress page's first frame,
// the download, the install, the page's closing sequence and the frame the closing popup opens.
// Argument 0 runs the same frames without drawing, which tells the drawing's share.

#include "pages/ContentsTestSupport.h"

#include "engine/World.h"
#include "host/sdl/HeadlessFrontend.h"
#include "host/sdl/OffscreenRenderer.h"
#include "host/sdl/SceneRenderer.h"
#include "pages/LauncherUIBootPage.h"
#include "pages/LauncherUIUpdatePage.h"
#include "shell/LauncherMainScript.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <random>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using contentstest::Json;
constexpr auto kFramePeriod = std::chrono::microseconds(16667);
constexpr std::size_t kPayloadBytes = 100U * 1024 * 1024;
constexpr double kBudgetMs = 16.7;

// The served TARGET PRACTICE becomes a bundle with 100 MB of noise (gzip cannot shrink it, so the
// download is the full size), the only content of the device DEV-0002.
void OfferLargeContent(const std::filesystem::path& catalogue)
{
    const std::filesystem::path payload = catalogue / "payload.bin";
    {
        std::ofstream out(payload, std::ios::binary);
        std::mt19937_64 noise(15);
        std::vector<std::uint64_t> block(1 << 16);
        for (std::size_t written = 0; written < kPayloadBytes; written += block.size() * sizeof(std::uint64_t)) {
            std::generate(block.begin(), block.end(), noise);
            out.write(reinterpret_cast<const char*>(block.data()),
                      static_cast<std::streamsize>(block.size() * sizeof(std::uint64_t)));
        }
    }
    const std::filesystem::path bundle = catalogue / "apk/game005_1.2.10.apk";
    hosttest::TempDir unpacked;
    std::string error;
    auto manifest = host::ContentBundle::Unpack(
        bundle, hosttest::ReadFile(catalogue / "keys/development-public.pem"), unpacked.Path() / "c", error);
    std::filesystem::remove(unpacked.Path() / "c" / host::ContentBundle::kManifestName);
    auto files = manifest ? host::ContentBundle::FilesOf(unpacked.Path() / "c", error) : std::nullopt;
    if (!files) {
        throw std::runtime_error("the sample bundle cannot be read: " + error);
    }
    files->push_back({"data/payload.bin", {}, payload, false});
    manifest->unpackedSize.reset();
    if (!host::ContentBundle::Create(*manifest, *files, hosttest::ReadFile(catalogue / "keys/development-private.pem"),
                                     bundle, error)) {
        throw std::runtime_error("the large bundle cannot be made: " + error);
    }
    std::filesystem::remove(payload);
    Json list = Json::parse(hosttest::ReadFile(catalogue / "catalogue.json"));
    list["devices"]["DEV-0002"] = Json{"game005"};
    hosttest::WriteFile(catalogue / "catalogue.json", list.dump(2));
}

bool PopupShown() { return LauncherMainScript::eGAME_STATE == GAME_STATE::NOTICE; }

// A fresh device on the real main loop, online, until its update popup offers the large content.
class UpdateRunWorld {
public:
    UpdateRunWorld() : m_server(OfferLargeContent, "DEV-0002")
    {
        LauncherFixture::Options options;
        options.plugin = m_device.plugin.get();
        options.storage = m_storage.Path();
        m_launcher = std::make_unique<LauncherFixture>(options);
        m_device.Attach(*m_launcher);
        m_server.Attach(*m_launcher);
    }

    bool OpenUpdatePopup()
    {
        using contentstest::StepUntil;
        LauncherFixture& launcher = *m_launcher;
        if (!StepUntil(launcher, [] { return LauncherMainScript::eGAME_STATE == GAME_STATE::BOOT; })) {
            return false;
        }
        LauncherMainScript::eGAME_STATE = GAME_STATE::WAITING;
        if (!StepUntil(launcher, [] { return LauncherUIBootPage::Instance()->bIsInternet; }) ||
            !StepUntil(launcher, [] { return !PackageManager::Instance()->InstallRecordsLoading(); }) ||
            !StepUntil(launcher, [&] { return launcher.MainScript()->bIsInstallBootCheck; })) {
            return false;
        }
        LauncherMainScript::eGAME_STATE = GAME_STATE::COMMANDPOST;
        LauncherUICommandPost::Instance()->StartShow();
        return StepUntil(launcher, [] { return PopupShown(); }, 20000);
    }

    LauncherFixture& Launcher() { return *m_launcher; }
    const std::filesystem::path& ContentsDir() const { return m_device.settings.contentsDir; }

private:
    contentstest::RealDevice m_device;
    hosttest::TempDir m_storage;
    contentstest::ServerLink m_server;
    std::unique_ptr<LauncherFixture> m_launcher;
};

// The frames of one run by what the launcher does in them.
struct RunFrames {
    std::vector<double> all;
    double first = 0;     // the frame after "S": the progress page opens
    double last = 0;      // the frame in which the closing popup opens
    double download = 0;  // the worst frame while the installer downloads
    double install = 0;   // the worst frame while the plugin installs it
    double rest = 0;      // the worst frame of the page's closing sequence
};

void BM_FrameDuringLargeUpdateRun(benchmark::State& state)
{
    engine::Log::SetConsoleEnabled(false);
    const bool drawn = state.range(0) != 0;
    RunFrames frames;
    bool installed = true;
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<UpdateRunWorld>();
        if (!world->OpenUpdatePopup()) {
            state.SkipWithError("the update popup did not open");
            return;
        }
        LauncherFixture& launcher = world->Launcher();
        launcher.Frontend().SetRenderEveryFrame(drawn);
        // Arg 2 draws every frame whole instead of only what changed.
        launcher.Frontend().Offscreen().Scene().SetPartialFrames(state.range(0) != 2);
        launcher.MainScript()->OnKeypadBegan("S");
        const LauncherUIUpdatePage* page = LauncherUIUpdatePage::Instance();
        state.ResumeTiming();
        const auto runEnd = Clock::now() + std::chrono::minutes(5);
        bool installStarted = false;
        bool installDone = false;
        for (int frame = 0; Clock::now() < runEnd; ++frame) {
            const bool installing = page->InfoText().find("INSTALLING") != std::string::npos;
            installStarted = installStarted || installing;
            installDone = installDone || (installStarted && !installing);
            const auto start = Clock::now();
            launcher.World().Frame();
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            frames.all.push_back(ms);
            const bool closed = PopupShown() && !page->GetActive();
            double& phase = frame == 0 ? frames.first
                            : closed   ? frames.last
                            : installDone ? frames.rest
                            : installing  ? frames.install
                                          : frames.download;
            phase = std::max(phase, ms);
            if (closed) {
                break;
            }
            std::this_thread::sleep_until(start + kFramePeriod);
        }
        state.PauseTiming();
        installed = installed && std::filesystem::exists(world->ContentsDir() / "com.kestrion.game005/data/payload.bin");
        world.reset();
        state.ResumeTiming();
    }
    const std::vector<double>& all = frames.all;
    double sum = 0;
    for (double ms : all) {
        sum += ms;
    }
    state.counters["mean_ms"] = all.empty() ? 0 : sum / static_cast<double>(all.size());
    state.counters["worst_ms"] = all.empty() ? 0 : *std::max_element(all.begin(), all.end());
    state.counters["over_budget"] =
        static_cast<double>(std::count_if(all.begin(), all.end(), [](double ms) { return ms > kBudgetMs; }));
    state.counters["frames"] = static_cast<double>(all.size()) / static_cast<double>(state.iterations());
    state.counters["first_ms"] = frames.first;
    state.counters["download_ms"] = frames.download;
    state.counters["install_ms"] = frames.install;
    state.counters["closing_ms"] = frames.rest;
    state.counters["last_ms"] = frames.last;
    state.SetLabel(std::string(!drawn ? "not drawn" : state.range(0) == 2 ? "drawn whole" : "drawn") +
                   (installed ? "" : ", NOT INSTALLED"));
}

}  // namespace

BENCHMARK(BM_FrameDuringLargeUpdateRun)->Unit(benchmark::kSecond)->Iterations(2)->Arg(1)->Arg(2)->Arg(0);
BENCHMARK_MAIN();
