#pragma once
// The device link as the fuzz targets drive it: one world on the fixed clock with the packaged
// documents, storage in a temporary folder, a device plugin whose lines do nothing (so no real
// port is ever opened), both plugin transports and the link manager started once per process.

#include "device/DeviceLinkSetup.h"
#include "device/NativeInternaluart.h"
#include "device/Nativeuart.h"
#include "device/ZRSerialInterface.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "host/DeploymentSettings.h"
#include "host/DevicePlugin.h"
#include "solver/NewMath.h"
#include "solver/Warning.h"
#include "storage/LibAES256.h"
#include "storage/ZRFileManager.h"
#include "storage/ZRLogManager.h"
#include "support/RecordingDevicePlugin.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace fuzzdevice {

// A plugin whose lines open nothing (SDK level 23 chooses their device files, as on a device).
class QuietPlugin final : public RecordingDevicePlugin {
public:
    QuietPlugin() : RecordingDevicePlugin(23) {}
};

class FuzzWorld {
public:
    static FuzzWorld& Get()
    {
        static FuzzWorld world;
        return world;
    }

    engine::World& World() { return *m_world; }
    ZRSerialInterface& Link() { return *ZRSerialInterface::Instance(); }

    // Dispatches what the input queued, so the queues stay small across inputs.
    void Drain()
    {
        for (int i = 0; i < 64 && Link().PendingCount() > 0; ++i) {
            m_world->Frame();
        }
        m_world->Frame();
    }

private:
    FuzzWorld()
    {
        engine::Log::SetConsoleEnabled(false);
        const host::DeploymentSettings settings = host::DeploymentSettings::EmbeddedDefault();
        LibAES256::SetKey(settings.aesKeyHex, settings.aesIvHex);
        std::string pattern = (std::filesystem::temp_directory_path() / "vlx-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            std::abort();
        }
        ZRFileManager::SetStorageRoot(pattern);
        // The log's save thread has to stop at exit before its state and the cipher library are
        // torn down, as the launcher stops it at quit: the cipher is set up first, so that this
        // handler, registered later, runs before the cipher library's own.
        (void)LibAES256::Encrypt("warm up");
        ZRLogManager::LoadLog();
        // A full detection log, as on a device in use: each shot then replaces the oldest entry
        // instead of growing the log, which libFuzzer would take for a leak and check the whole
        // heap for after every such input.
        for (std::size_t i = 0; i < ZRLogManager::kMaxLogEntries; ++i) {
            ZRLogManager::AddLog("{\"C1\":0}");
        }
        ZRLogManager::Flush();
        std::atexit([] { ZRLogManager::Release(); });
        engine::Resources resources({std::filesystem::path(VLX_BINARY_DIR) / "resources",
                                     std::filesystem::path(VLX_SOURCE_DIR) / "resources"});
        m_world = std::make_unique<engine::World>(std::make_unique<engine::FixedClock>(), std::move(resources));
        DeviceLinkSetup::Init(&m_plugin, host::SerialPortList({}, {}, false));
        Link().StartA();
        // Listeners that look at what they get, as the pages do.
        Link().SetCallbackTouchEnded([](float x, float y) { m_sink += static_cast<int>(x + y) & 1; });
        Link().SetCallbackKeypadBegan([](const std::string& keys) { m_sink += static_cast<int>(keys.size()); });
        Link().SetCallbackErrorCode([](int code) { m_sink += code & 1; });
        Link().SetCallbackJsonData([](const nlohmann::ordered_json& json) { m_sink += static_cast<int>(json.dump().size()); });
        Nativeuart::Instance()->StartA();
        NativeInternaluart::Instance()->StartA();
    }

    QuietPlugin m_plugin;
    std::unique_ptr<engine::World> m_world;
    static inline int m_sink = 0;
};

}  // namespace fuzzdevice
