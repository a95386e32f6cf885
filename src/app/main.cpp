// vlx-launcher: reads the deployment settings, picks the front end (a window, or headless with
// the fixed clock), hands the outside world to the launcher and runs the frame loop.

#include "app/AliveMark.h"
#include "app/InputScript.h"
#include "engine/Log.h"
#include "engine/PictureCache.h"
#include "engine/RegularFile.h"
#include "engine/World.h"
#include "host/ContentServer.h"
#include "host/DeploymentSettings.h"
#include "host/InstallLayout.h"
#include "host/JournalLog.h"
#include "host/LinuxDevicePlugin.h"
#include "host/ProcessRunner.h"
#include "host/SerialPortList.h"
#include "host/ServiceNotifier.h"
#include "host/curl/CurlHttpClient.h"
#include "host/sdl/HeadlessFrontend.h"
#include "host/sdl/WindowFrontend.h"
#include "packages/DesktopInstaller.h"
#include "pages/LauncherUIAccuracyPage.h"
#include "pages/SensorHealthStates.h"
#include "shell/IdleWatch.h"
#include "shell/OpeningHours.h"
#include "shell/VenueHours.h"
#include "shell/AppManager.h"
#include "shell/GAME_STATE.h"
#include "shell/GameStateName.h"
#include "shell/LauncherComponents.h"
#include "shell/LauncherMainScript.h"
#include "shell/OperatorLock.h"
#include "storage/LibAES256.h"
#include "storage/ZRFileManager.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

constexpr double kMaxSeconds = 1e6;

struct Options {
    std::string settingsFile;
    bool headless = false;
    bool realtime = false;
    double seconds = 0;
    std::string scriptFile;
    std::string screenshotFile;
    std::vector<std::string> resourceDirs;
    bool windowed = false;
    bool frameStats = false;
};

// With --frame-stats in a window: a line when the first frame is on screen, then one a second
// with the frames presented and the unchanged frames that were not drawn in that second.
class FrameStats {
public:
    explicit FrameStats(const host::sdl::WindowFrontend* window) : m_window(window) {}

    void AfterFrame(double now)
    {
        if (!m_window) {
            return;
        }
        if (!m_firstShown && m_window->PresentedFrames() > 0) {
            m_firstShown = true;
            m_secondStart = now;
            std::printf("frames first presented (%s renderer)\n", m_window->RendererName().c_str());
            std::fflush(stdout);
        }
        if (m_firstShown && now - m_secondStart >= 1.0) {
            std::printf("frames %llu presented, %llu unchanged\n",
                        static_cast<unsigned long long>(m_window->PresentedFrames() - m_presented),
                        static_cast<unsigned long long>(m_window->UnchangedFrames() - m_unchanged));
            std::fflush(stdout);
            m_presented = m_window->PresentedFrames();
            m_unchanged = m_window->UnchangedFrames();
            m_secondStart += 1.0;
        }
    }

private:
    const host::sdl::WindowFrontend* m_window;
    bool m_firstShown = false;
    double m_secondStart = 0;
    std::uint64_t m_presented = 0;
    std::uint64_t m_unchanged = 0;
};

// A run length: a finite number of seconds, at most about eleven days (CLI11's own number check
// lets "nan" through and states its range with 309 digits).
CLI::Validator SecondsOfRun()
{
    return CLI::Validator(
        [](std::string& text) {
            const char* first = text.data();
            const char* last = first + text.size();
            double value = 0;
            const auto result = std::from_chars(first, last, value);
            if (text.empty() || result.ec != std::errc() || result.ptr != last || !std::isfinite(value) ||
                value < 0 || value > kMaxSeconds) {
                return "expected a number of seconds from 0 to " + std::to_string(static_cast<int>(kMaxSeconds)) +
                       ", not \"" + text + "\"";
            }
            return std::string();
        },
        "SECONDS");
}

std::optional<host::DeploymentSettings> ReadSettings(const Options& options)
{
    std::string error;
    auto settings = options.settingsFile.empty() ? host::DeploymentSettings::LoadEmbedded(error)
                                                 : host::DeploymentSettings::LoadFile(options.settingsFile, error);
    if (!settings) {
        std::cerr << "vlx-launcher: " << error << "\n";
        return settings;
    }
    for (const std::string& warning : settings->warnings) {
        std::cerr << "vlx-launcher: warning: " << warning << "\n";
    }
    return settings;
}

std::vector<std::filesystem::path> ResourceRoots(const Options& options)
{
    std::vector<std::filesystem::path> roots(options.resourceDirs.begin(), options.resourceDirs.end());
    // Installed: the package's share folder. In a build folder: the build's generated resources
    // (the encrypted default documents) first, then the sources.
    for (std::filesystem::path& root :
         host::InstallLayout::ResourceRoots(host::InstallLayout::ProgramDir(), {VLX_BUILD_RESOURCES, VLX_SOURCE_RESOURCES})) {
        roots.push_back(std::move(root));
    }
    std::string shown;
    for (const std::filesystem::path& root : roots) {
        shown += (shown.empty() ? "" : ", ") + root.string();
    }
    engine::Log::Info("Resources from {}", shown);
    return roots;
}

void ApplyScriptLine(const engine::World& world, const InputScriptLine& line, std::vector<std::string>& screenshots)
{
    LauncherMainScript* main = world.FindObjectOfType<LauncherMainScript>();
    switch (line.kind) {
    case InputScriptLine::Kind::Tap:
        if (main) {
            main->OnTouchesEnded(line.x, line.y);
        }
        break;
    case InputScriptLine::Kind::Key:
        if (main) {
            main->OnKeypadBegan(line.text);
        }
        break;
    case InputScriptLine::Kind::Screenshot:
        // Taken once this frame is done, so it shows the frame's result.
        screenshots.push_back(line.text);
        break;
    }
}

int Run(const Options& options)
{
    std::optional<host::DeploymentSettings> settings = ReadSettings(options);
    if (!settings) {
        return 2;
    }
    // The log file is for diagnosis: a device whose log folder went read-only must still start,
    // so an unusable file is reported and the run goes on with the standard error log only.
    if (std::string error; !settings->logFile.empty() && !engine::Log::SetFile(settings->logFile.string(), &error)) {
        std::cerr << "vlx-launcher: " << error << "; going on without a log file\n";
    }
    // A screenshot into a FIFO would hold the frame loop until something reads it, into a device
    // it would feed the device: only a regular file or a new one is taken.
    if (const auto reason = engine::RegularFile::NotWritable(options.screenshotFile)) {
        std::cerr << "vlx-launcher: --screenshot: " << *reason << "\n";
        return 2;
    }
    std::optional<InputScript> script;
    if (!options.scriptFile.empty()) {
        std::string error;
        script = InputScript::Load(options.scriptFile, error);
        if (!script) {
            std::cerr << "vlx-launcher: " << error << "\n";
            return 2;
        }
    }

    // Stored files: the cipher's key and the storage root come from the deployment settings.
    if (!LibAES256::SetKey(settings->aesKeyHex, settings->aesIvHex)) {
        std::cerr << "vlx-launcher: the AES key or IV of the settings is not valid hex\n";
        return 2;
    }
    ZRFileManager::SetStorageRoot(settings->sharedRoot);
    LauncherUIAccuracyPage::fToleranceMm = settings->accuracyToleranceMm;
    SensorHealthStates::SetThresholds({settings->healthResidualFactor, settings->healthResidualMarginCounts,
                                       settings->healthMissingMargin, settings->healthFaultyMissingRate,
                                       settings->healthMinShots});
    IdleWatch::SetTimes(settings->venueIdleReturnSeconds, settings->venueAttractAfterSeconds);
    if (std::string error; const auto hours = OpeningHours::Parse(settings->venueOpen, error)) {
        VenueHours::SetHours(*hours, settings->venueClosedText);
    } else {
        std::cerr << "vlx-launcher: [venue] open: " << error << "\n";
        return 2;
    }
    if (std::string error; !OperatorLock::SetSecrets(settings->operatorPinHash, settings->operatorCardHashes, error)) {
        std::cerr << "vlx-launcher: " << error << "\n";
        return 2;
    }

    // The outside world: the device plugin on the device, none on the desktop; the content server.
    std::unique_ptr<host::LinuxDevicePlugin> plugin;
    if (settings->platform == host::DeploymentSettings::Platform::Device) {
        plugin = host::LinuxDevicePlugin::Create(*settings);
    }
    AppManager::SetDevicePlugin(plugin.get(), host::SerialPortList::FromSettings(*settings));
    // The desktop starts contents from its games folder itself and installs them there.
    host::ProcessRunner desktopRunner;
    std::unique_ptr<DesktopInstaller> desktopInstaller;
    if (!plugin) {
        desktopInstaller = std::make_unique<DesktopInstaller>(settings->gamesDir, settings->publicKeyFile);
    }
    AppManager::SetDesktop(plugin ? nullptr : &desktopRunner, settings->gamesDir, desktopInstaller.get());
    host::curl::CurlHttpClient http(host::HttpLimits::FromSettings(*settings));
    host::ContentServer server(http, settings->serverBaseAddress, "0", settings->serialNumber);
    AppManager::SetContentServer(&server);
    AppManager::SetFleetReport({&http, settings->fleetReportUrl, static_cast<double>(settings->fleetReportEverySeconds),
                                settings->serialNumber});

    std::unique_ptr<engine::Frontend> frontend;
    std::unique_ptr<engine::FrameClock> clock;
    const host::sdl::WindowFrontend* shownWindow = nullptr;
    if (options.headless) {
        frontend = std::make_unique<host::sdl::HeadlessFrontend>();
        clock = std::make_unique<engine::FixedClock>();
    } else {
        const bool fullscreen = settings->platform == host::DeploymentSettings::Platform::Device && !options.windowed;
        auto window = std::make_unique<host::sdl::WindowFrontend>(host::sdl::WindowOptions{fullscreen, "vlx-launcher"});
        if (!window->IsOpen()) {
            std::cerr << "vlx-launcher: no window could be opened; use --headless where there is no display\n";
            return 1;
        }
        shownWindow = window.get();
        frontend = std::move(window);
        clock = std::make_unique<engine::RealClock>();
    }

    engine::World world(std::move(clock), engine::Resources(ResourceRoots(options)), frontend.get());
    if (plugin) {
        plugin->SetFocusHandler([&world](bool focused) { world.NotifyFocus(focused); });
    } else {
        desktopRunner.SetFocusHandler([&world](bool focused) { world.NotifyFocus(focused); });
    }
    std::vector<std::string> screenshots;
    world.AddFrameHook([&] {
        if (plugin) {
            plugin->Poll();
        } else {
            desktopRunner.Poll();
        }
        http.Poll();
        if (script) {
            for (const InputScriptLine& line : script->TakeDue(world.Time())) {
                ApplyScriptLine(world, line, screenshots);
            }
        }
    });

    RegisterLauncherComponents();
    if (!world.LoadScene("Scene/Main")) {
        std::cerr << "vlx-launcher: the scene Scene/Main could not be loaded\n";
        return 1;
    }

    bool screenshotFailed = false;
    GAME_STATE printed = LauncherMainScript::eGAME_STATE;
    bool printedAny = false;
    FrameStats stats(options.frameStats ? shownWindow : nullptr);
    host::ServiceNotifier service;
    AliveMark alive(settings->aliveFile);
    const auto started = std::chrono::steady_clock::now();
    while (!world.QuitRequested() && (options.seconds <= 0 || world.Time() < options.seconds - 1e-7)) {
        world.Frame();
        service.FrameTurned();
        stats.AfterFrame(world.Time());
        if (options.realtime) {
            // The launcher's time never runs ahead of the wall clock, so network answers, installs
            // and content runs take as long, measured in launcher time, as they do on a device.
            std::this_thread::sleep_until(started + std::chrono::duration<double>(world.Time()));
        }
        for (const std::string& file : screenshots) {
            if (!world.SaveScreenshot(file)) {
                std::cerr << "vlx-launcher: could not write the screenshot " << file << "\n";
                screenshotFailed = true;
            }
        }
        screenshots.clear();
        alive.Notice(LauncherMainScript::eGAME_STATE);
        if (!printedAny || LauncherMainScript::eGAME_STATE != printed) {
            printed = LauncherMainScript::eGAME_STATE;
            printedAny = true;
            std::printf("state %s\n", GameStateName(printed));
            std::fflush(stdout);
        }
    }
    service.Stopping();
    if (!options.screenshotFile.empty() && !world.SaveScreenshot(options.screenshotFile)) {
        std::cerr << "vlx-launcher: could not write the screenshot " << options.screenshotFile << "\n";
        screenshotFailed = true;
    }
    world.NotifyQuit();
    AppManager::SetFleetReport({});
    AppManager::SetContentServer(nullptr);
    AppManager::SetDesktop(nullptr, {});
    AppManager::SetDevicePlugin(nullptr);
    return screenshotFailed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    engine::PictureCache::ReturnFreedPicturesToTheSystem();
    Options options;
    CLI::App app{"vlx-launcher: the launcher of the shooting-training device"};
    app.add_option("--settings", options.settingsFile, "deployment settings (TOML); the development default otherwise")
        ->check(CLI::ExistingFile);
    app.add_flag("--headless", options.headless, "no window and no sound card; runs the fixed 1/60 s clock");
    app.add_flag("--realtime", options.realtime,
                 "headless, with the fixed 1/60 s clock paced to the wall clock (for runs against real servers)");
    // The last --seconds and --screenshot win, so a wrapper's defaults can be overridden.
    app.add_option("--seconds", options.seconds, "stop after this much launcher time (headless default 30)")
        ->check(SecondsOfRun())
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_option("--script", options.scriptFile, "timed inputs: \"<s> tap <x> <y>\", \"<s> key <keys>\", \"<s> screenshot <file>\"")
        ->check(CLI::ExistingFile);
    app.add_option("--screenshot", options.screenshotFile, "write the last frame as a PNG file")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_option("--resources", options.resourceDirs, "extra resource folders, searched first");
    app.add_flag("--windowed", options.windowed, "a window even on the device");
    app.add_flag("--frame-stats", options.frameStats,
                 "in a window: print when the first frame is shown, then each second the frames presented");
    CLI11_PARSE(app, argc, argv);
    if (options.realtime) {
        options.headless = true;
    }
    if (options.headless && options.seconds <= 0) {
        options.seconds = 30;
    }
    // Under the service manager standard error is the journal's stream: the lines then go to the
    // journal as entries of their own, with their priority and this run's id.
    const host::JournalLog journal("vlx-launcher");
    if (host::JournalLog::IsJournalStream(std::getenv("JOURNAL_STREAM"), STDERR_FILENO)) {
        engine::Log::SetSystemSink(
            [&journal](engine::LogLevel level, std::string_view text) { journal.Write(level, text); });
    }
    const int code = Run(options);
    engine::Log::SetSystemSink({});
    return code;
}
