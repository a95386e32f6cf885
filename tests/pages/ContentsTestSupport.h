#pragma once
// What the command post and package manager tests share: a device plugin whose package list a
// test writes (names, versions, what RunApp answers), stepping the launcher until something
// happens, and reading the stored documents back.

#include "support/LauncherFixture.h"
#include "support/ScriptedPackagesPlugin.h"

#include "host/HostTestSupport.h"

#include "engine/World.h"
#include "host/ContentBundle.h"
#include "host/ContentServer.h"
#include "host/DeploymentSettings.h"
#include "host/LinuxDevicePlugin.h"
#include "host/ProcessRunner.h"
#include "host/curl/CurlHttpClient.h"
#include "packages/PackageManager.h"
#include "pages/LauncherUICommandPost.h"
#include "shell/AppManager.h"
#include "storage/ZRFileManager.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace contentstest {

using Json = nlohmann::ordered_json;
using ::ScriptedPackagesPlugin;

// The development content server on a copy of the sample catalogue, reached through the real
// HTTP client (with the given time-outs), as the launcher's content server for as long as this
// lives.
class ServerLink {
public:
    explicit ServerLink(const std::function<void(const std::filesystem::path&)>& prepare = {},
                        const std::string& serialNumber = "DEV-0001", host::HttpLimits limits = {},
                        const std::string& filesBase = {})
        : catalogue(prepare, filesBase), http(limits), server(http, catalogue.Address(), "0", serialNumber)
    {
        AppManager::SetContentServer(&server);
    }
    ~ServerLink() { AppManager::SetContentServer(nullptr); }
    void Attach(LauncherFixture& launcher)
    {
        launcher.World().AddFrameHook([this] { http.Poll(); });
    }
    ServerLink(const ServerLink&) = delete;
    ServerLink& operator=(const ServerLink&) = delete;

    hosttest::CatalogueServer catalogue;
    host::curl::CurlHttpClient http;
    host::ContentServer server;
};

// The Linux device plugin on a temporary contents folder. Its serial lines are mapped to the
// given files (the device simulator's, or files that do not exist), never to the machine's.
class RealDevice {
public:
    explicit RealDevice(const std::filesystem::path& sensorLine = {}, const std::filesystem::path& keypadLine = {})
    {
        settings.contentsDir = root.Path() / "contents";
        settings.publicKeyFile = hosttest::SourceCatalogue() / "keys/development-public.pem";
        settings.sharedRoot = root.Path() / "unused-shared";
        const std::string sensor = sensorLine.empty() ? (root.Path() / "no-sensor").string() : sensorLine.string();
        const std::string keypad = keypadLine.empty() ? (root.Path() / "no-keypad").string() : keypadLine.string();
        // At SDK level 23 the internal line is "/dev/ttyS1" and the USB line "/dev/ttyUSB0".
        settings.deviceFiles["/dev/ttyS1"] = keypad;
        settings.deviceFiles["/dev/ttyUSB0"] = sensor;
        settings.deviceFiles["/dev/ttyUSB1"] = sensor;
        plugin = std::make_unique<host::LinuxDevicePlugin>(
            settings, std::make_unique<host::LinuxDeviceUart>("internal uart", settings),
            std::make_unique<host::LinuxDeviceUart>("USB uart", settings));
        plugin->Packages().Initialize();
    }

    // Installs sample bundles of the catalogue ("game001_1.0.2.apk") before the launcher starts.
    void Install(const std::vector<std::string>& bundles)
    {
        std::vector<std::string> results;
        plugin->Packages().SetHandlers({[&](const std::string& r) { results.push_back(r); }, {}});
        for (const std::string& bundle : bundles) {
            plugin->Packages().InstallAPK((hosttest::SourceCatalogue() / "apk" / bundle).string(), {});
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (results.size() < bundles.size() && std::chrono::steady_clock::now() < until) {
            plugin->Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        for (const std::string& result : results) {
            EXPECT_NE(result.find("Success"), std::string::npos) << result;
        }
        EXPECT_EQ(results.size(), bundles.size());
        plugin->Packages().SetHandlers({});
    }

    // Connects the plugin to the launcher's world: its handler calls each frame, focus changes.
    void Attach(LauncherFixture& launcher)
    {
        engine::World* world = &launcher.World();
        plugin->SetFocusHandler([world](bool focused) { world->NotifyFocus(focused); });
        world->AddFrameHook([this] { plugin->Poll(); });
    }

    hosttest::TempDir root;
    host::DeploymentSettings settings;
    std::unique_ptr<host::LinuxDevicePlugin> plugin;
};

// Installs sample bundles of the catalogue ("game001_1.0.2.apk") into a desktop games folder, the
// way the desktop holds its contents: one folder per content, named after its key ("game001").
inline void InstallDesktopSamples(const std::filesystem::path& gamesDir, const std::vector<std::string>& bundles)
{
    const std::string key = hosttest::ReadFile(hosttest::SourceCatalogue() / "keys/development-public.pem");
    for (const std::string& bundle : bundles) {
        std::string error;
        EXPECT_TRUE(host::ContentBundle::Unpack(hosttest::SourceCatalogue() / "apk" / bundle, key,
                                                gamesDir / bundle.substr(0, bundle.find('_')), error))
            << bundle << ": " << error;
    }
}

// Steps frames until the condition holds; a short sleep per frame gives real servers, workers and
// processes the wall-clock time they need. False when it did not happen within maxFrames.
inline bool StepUntil(LauncherFixture& launcher, const std::function<bool()>& done, int maxFrames = 3000,
                      std::chrono::microseconds sleep = std::chrono::microseconds(500))
{
    for (int frame = 0; frame < maxFrames; ++frame) {
        if (done()) {
            return true;
        }
        launcher.Step(1);
        if (sleep.count() > 0) {
            std::this_thread::sleep_for(sleep);
        }
    }
    return done();
}

// Until the command post has been handed a list after `after` hand-overs (by the boot check, a
// sort or a refresh).
// The desktop's process runner wired to the launcher as its main does: focus follows the started
// programs, polled every frame.
inline void AttachDesktopRunner(LauncherFixture& launcher, host::ProcessRunner& runner)
{
    runner.SetFocusHandler([&launcher](bool focused) { launcher.World().NotifyFocus(focused); });
    launcher.World().AddFrameHook([&runner] { runner.Poll(); });
}

inline bool StepUntilListShown(LauncherFixture& launcher, std::uint64_t after, int maxFrames = 3000)
{
    const PackageManager* manager = PackageManager::Instance();
    return StepUntil(launcher, [&] { return manager->HandOverCount() > after; }, maxFrames);
}

inline std::vector<std::string> ShownNames()
{
    std::vector<std::string> names;
    for (const PackageInformation& record : LauncherUICommandPost::Instance()->Packages()) {
        names.push_back(record.name);
    }
    return names;
}

// The stored document at a path below the storage root, decrypted and parsed (null when missing).
inline Json StoredDocument(const std::filesystem::path& path)
{
    const std::optional<std::string> text = ZRFileManager::Read(path);
    return text ? Json::parse(*text, nullptr, false) : Json();
}

}  // namespace contentstest
