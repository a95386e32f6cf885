/*
 * Builds a launcher inside the test process, drives it frame by frame and takes it down again. The
 * constructor clears the process-wide state, sets key, storage root and serial ports, and only
 * then creates the world and loads the scene, because the launcher's code reads those settings
 * through globals. Test input waits in a queue that a frame hook empties by one entry per frame,
 * so nothing queued takes effect until frames are run. The destructor undoes the global set-up, so
 * fixtures are meant to live one after another, not side by side.
 */
#include "support/LauncherFixture.h"

#include "engine/Camera.h"
#include "engine/FrameClock.h"
#include "engine/GameObject.h"
#include "engine/Resources.h"
#include "engine/SingletonRegistry.h"
#include "engine/World.h"
#include "host/DeploymentSettings.h"
#include "host/SerialPortList.h"
#include "host/sdl/HeadlessFrontend.h"
#include "shell/AppManager.h"
#include "shell/LauncherComponents.h"
#include "shell/LauncherMainScript.h"
#include "storage/Config.h"
#include "storage/LibAES256.h"
#include "storage/ZRFileManager.h"
#include "storage/ZRLogManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace {

// mkdtemp writes the folder's final name over the X's, so the pattern has to be a writable string
// and is itself the result.
std::filesystem::path MakeStorageDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "vlx-launcher-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        ADD_FAILURE() << "cannot create a temporary folder";
        return {};
    }
    return pattern;
}

// Decoding the scene's pictures takes most of a fixture's set-up, so the resources (their caches
// of decoded pictures, templates and clips) are shared by the fixtures of one process that use
// the same folders.
struct SharedResources {
    std::vector<std::filesystem::path> roots;
    std::optional<engine::Resources> warm;
};

SharedResources& Shared()
{
    static SharedResources shared;
    return shared;
}

// The comparison includes the order of the folders: the same roots in another order start with new
// resources.
engine::Resources ResourcesFor(const std::vector<std::filesystem::path>& roots)
{
    SharedResources& shared = Shared();
    if (shared.warm && shared.roots == roots) {
        return *shared.warm;
    }
    return engine::Resources(roots);
}

// Every process-wide piece of launcher state, so that each fixture starts like a fresh process.
void ResetProcessState()
{
    // The game state is a plain static, so it is set back by hand beside the registry's reset.
    ZRLogManager::Release();
    engine::SingletonRegistry::ResetAll();
    LauncherMainScript::eGAME_STATE = GAME_STATE::PORTOPEN;
}

}  // namespace

LauncherFixture::LauncherFixture() : LauncherFixture(Options{}) {}

LauncherFixture::LauncherFixture(Options options)
{
    // Lines are captured for the test to assert; the console stays quiet.
    engine::Log::SetConsoleEnabled(false);
    ResetProcessState();
    m_ownStorage = options.storage.empty();
    m_storage = m_ownStorage ? MakeStorageDir() : options.storage;
    // The build encrypts the packaged default documents with the development key.
    const host::DeploymentSettings settings = host::DeploymentSettings::EmbeddedDefault();
    EXPECT_TRUE(LibAES256::SetKey(settings.aesKeyHex, settings.aesIvHex));
    ZRFileManager::SetStorageRoot(m_storage / "shared");
    // No port of the test machine is ever opened.
    AppManager::SetDevicePlugin(options.plugin, options.serialPorts.empty()
                                                    ? host::SerialPortList({}, host::SerialPortList::SystemPorts())
                                                    : host::SerialPortList(options.serialPorts, {}, false));
    RegisterLauncherComponents();

    std::vector<std::filesystem::path> roots{std::filesystem::path(VLX_BINARY_DIR) / "resources",
                                             std::filesystem::path(VLX_SOURCE_DIR) / "resources"};
    roots.insert(roots.end(), options.extraResourceRoots.begin(), options.extraResourceRoots.end());
    m_frontend = std::make_unique<host::sdl::HeadlessFrontend>();
    // The world keeps a raw pointer to the front end, which therefore has to be created first and
    // outlive it.
    m_world = std::make_unique<engine::World>(std::make_unique<engine::FixedClock>(1.0 / 60.0), ResourcesFor(roots),
                                              m_frontend.get());
    // The entry is taken off the queue before it runs, so an input may itself queue more for later
    // frames. The hook captures this, which is one reason the fixture cannot be copied.
    m_world->AddFrameHook([this] {
        if (!m_input.empty()) {
            auto input = std::move(m_input.front());
            m_input.pop_front();
            input(m_world->GetInput());
        }
    });
    // Saving leaves a document in the storage folder; dropping the instance then keeps the
    // launcher from starting on this object instead of its own.
    if (options.existingSettings) {
        Config::Instance()->Save();
        engine::SingletonA<Config>::ResetInstance();
    }
    m_sceneLoaded = m_world->LoadScene(options.scene);
    // Only a scene that loaded leaves its resources for later fixtures; a failed load keeps the
    // earlier ones in place.
    if (m_sceneLoaded) {
        Shared().roots = roots;
        Shared().warm = m_world->GetResources();
    }
}

LauncherFixture::~LauncherFixture()
{
    // The quit notice needs the world alive, and the world goes before the singletons are reset,
    // so that its objects can still use them while being destroyed.
    m_world->NotifyQuit();
    m_world.reset();
    ResetProcessState();
    AppManager::SetDevicePlugin(nullptr);
    // Saves of the teardown, still with their writers, must not land in a removed folder.
    ZRFileManager::FinishWrites();
    // A folder passed in through the options stays for the next fixture to start on. The error
    // code keeps a failed removal from throwing out of the destructor.
    if (m_ownStorage) {
        std::error_code ec;
        std::filesystem::remove_all(m_storage, ec);
    }
    engine::Log::SetConsoleEnabled(true);
}

host::sdl::RecordingAudio& LauncherFixture::Audio()
{
    return m_frontend->Recorder();
}

LauncherMainScript* LauncherFixture::MainScript() const
{
    return m_world->FindObjectOfType<LauncherMainScript>();
}

// A missing object or camera fails the test but does not stop it: the caller goes on with a zero
// point.
engine::Vector2 LauncherFixture::ScreenPointOf(std::string_view path) const
{
    const engine::GameObject* object = m_world->FindPath(path);
    const engine::Camera* camera = m_world->MainCamera();
    if (!object || !camera) {
        ADD_FAILURE() << "no object " << path << " or no main camera";
        return {};
    }
    const engine::Vector2 world = object->WorldPosition();
    const engine::Vector3 screen = camera->WorldToScreenPoint({world.x, world.y, 0});
    return {screen.x, screen.y};
}

void LauncherFixture::Step(int frames)
{
    m_world->RunFrames(frames);
}

// The flag is looked at before each frame, so a gate already open costs none. ASSERT_TRUE leaves
// only this function, not the test that called it.
void LauncherFixture::OpenInputGate()
{
    LauncherMainScript* script = MainScript();
    ASSERT_TRUE(script);
    while (!script->bIsInstallBootCheck) {
        Step(1);
    }
}

void LauncherFixture::RunFor(double seconds)
{
    m_world->RunFor(seconds);
}

void LauncherFixture::QueueInput(std::function<void(engine::Input&)> input)
{
    m_input.push_back(std::move(input));
}

// Takes two queue entries, so two clicks queued together press in frames 1 and 3 and release in
// frames 2 and 4. The release sets no position and relies on the one from the press.
void LauncherFixture::QueueClick(engine::Vector2 pixel)
{
    QueueInput([pixel](engine::Input& input) {
        input.SetMousePosition(pixel);
        input.SetMouseButton(0, true);
    });
    QueueInput([](engine::Input& input) { input.SetMouseButton(0, false); });
}

// Both entries hold their own copy of the keys, since they run frames after this call has
// returned.
void LauncherFixture::QueueKeys(std::vector<engine::Key> keys)
{
    QueueInput([keys](engine::Input& input) {
        for (engine::Key key : keys) {
            input.SetKey(key, true);
        }
    });
    QueueInput([keys](engine::Input& input) {
        for (engine::Key key : keys) {
            input.SetKey(key, false);
        }
    });
}

// The recorder also keeps calls of other kinds; only plays count here, and a clip played twice is
// listed twice.
std::vector<std::string> LauncherFixture::PlayedClips() const
{
    std::vector<std::string> clips;
    for (const auto& call : m_frontend->Recorder().Calls()) {
        if (call.kind == host::sdl::AudioCall::Kind::Play) {
            clips.push_back(call.clip);
        }
    }
    return clips;
}

void LauncherFixture::ClearSounds()
{
    m_frontend->Recorder().ClearCalls();
}
