#pragma once
// A whole launcher without a window: an engine world on the headless front end with a fixed
// 1/60 s clock, the launcher's components registered, and its scene loaded from the resource
// folders (the build's, then the source tree's, then any extra ones a test brings). Storage is a
// private temporary folder with the development key, the serial-port scan sees no system port,
// and every singleton is fresh. Step and RunFor advance frames; input for coming frames is
// queued; the log of the whole run is captured. Fixtures of one process share the decoded
// pictures, templates and clips of their resource folders.

#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Math.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class World;
}
namespace host {
class DevicePlugin;
}
namespace host::sdl {
class HeadlessFrontend;
class RecordingAudio;
}  // namespace host::sdl
class LauncherMainScript;

class LauncherFixture {
public:
    struct Options {
        std::string scene = "Scene/Main";
        std::vector<std::filesystem::path> extraResourceRoots;
        // Settings written before the launcher starts (a "second run"): the document is created
        // and saved first, so the start is not a first run.
        bool existingSettings = false;
        // The device plugin of a device run; nullptr runs as on the desktop.
        host::DevicePlugin* plugin = nullptr;
        // A storage folder of an earlier fixture to start on (a restart of the device); it is
        // then left in place. Empty: a new private folder, removed at the end.
        std::filesystem::path storage;
        // The only serial ports a desktop run sees (the device simulator's, say); none by default.
        std::vector<std::string> serialPorts;
    };

    // A screen pixel that the main camera maps to the object's position (a path from a root).
    engine::Vector2 ScreenPointOf(std::string_view path) const;

    LauncherFixture();
    explicit LauncherFixture(Options options);
    LauncherFixture(const LauncherFixture&) = delete;
    LauncherFixture& operator=(const LauncherFixture&) = delete;
    ~LauncherFixture();

    engine::World& World() { return *m_world; }
    host::sdl::HeadlessFrontend& Frontend() { return *m_frontend; }
    host::sdl::RecordingAudio& Audio();
    engine::LogCapture& Log() { return m_log; }
    const std::filesystem::path& StorageDir() const { return m_storage; }
    bool SceneLoaded() const { return m_sceneLoaded; }
    LauncherMainScript* MainScript() const;

    void Step(int frames = 1);
    // Frames until the start-up input gate lets taps and keys through.
    void OpenInputGate();
    void RunFor(double seconds);

    // Input of the coming frames, one entry per frame, applied after the frame's input is reset.
    void QueueInput(std::function<void(engine::Input&)> input);
    // A left click at a screen pixel: press in one frame, release in the next.
    void QueueClick(engine::Vector2 pixel);
    // Keys pressed together in one frame and released in the next.
    void QueueKeys(std::vector<engine::Key> keys);

    // Names of the clips played since the last ClearSounds, in order.
    std::vector<std::string> PlayedClips() const;
    void ClearSounds();

private:
    engine::LogCapture m_log;
    std::filesystem::path m_storage;
    bool m_ownStorage = true;
    std::unique_ptr<host::sdl::HeadlessFrontend> m_frontend;
    std::unique_ptr<engine::World> m_world;
    std::deque<std::function<void(engine::Input&)>> m_input;
    bool m_sceneLoaded = false;
};
