#pragma once
// The device link as the device benchmarks run it: a world on the fixed clock with the packaged
// documents and storage in a temporary folder, on a chosen screen type. With a plugin the link
// takes plugin lines only; without one it scans the given COM ports.

#include "device/DeviceLinkSetup.h"
#include "device/NativeInternaluart.h"
#include "device/Nativeuart.h"
#include "device/ZRSerialInterface.h"
#include "engine/Log.h"
#include "engine/SingletonRegistry.h"
#include "engine/World.h"
#include "host/DeploymentSettings.h"
#include "host/DevicePlugin.h"
#include "solver/NewMath.h"
#include "solver/SensorForwardModel.h"
#include "solver/Warning.h"
#include "storage/Config.h"
#include "storage/LibAES256.h"
#include "storage/ZRFileManager.h"
#include "storage/ZRLogManager.h"
#include "support/RecordingDevicePlugin.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <memory>
#include <string>
#include <vector>

namespace devicebench {

// A plugin whose lines open nothing (SDK level 23 chooses their device files, as on a device).
class QuietPlugin final : public RecordingDevicePlugin {
public:
    QuietPlugin() : RecordingDevicePlugin(23) {}
};

class DeviceBenchWorld {
public:
    DeviceBenchWorld(host::DevicePlugin* plugin, host::SerialPortList ports, int screenType)
    {
        engine::Log::SetConsoleEnabled(false);
        const host::DeploymentSettings settings = host::DeploymentSettings::EmbeddedDefault();
        LibAES256::SetKey(settings.aesKeyHex, settings.aesIvHex);
        std::string pattern = (std::filesystem::temp_directory_path() / "vlx-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            std::abort();
        }
        m_storage = pattern;
        ZRFileManager::SetStorageRoot(m_storage);
        engine::SingletonRegistry::ResetAll();
        engine::Resources resources({std::filesystem::path(VLX_BINARY_DIR) / "resources",
                                     std::filesystem::path(VLX_SOURCE_DIR) / "resources"});
        m_world = std::make_unique<engine::World>(std::make_unique<engine::FixedClock>(), std::move(resources));
        DeviceLinkSetup::Init(plugin, std::move(ports));
        Config::Instance()->SetObjectValue("type", screenType);
        Warning::Instance()->Load();
        Link().StartA();
    }
    ~DeviceBenchWorld()
    {
        ZRLogManager::Release();
        m_world.reset();
        engine::SingletonRegistry::ResetAll();
        std::error_code ignored;
        std::filesystem::remove_all(m_storage, ignored);
    }

    engine::World& World() { return *m_world; }
    ZRSerialInterface& Link() { return *ZRSerialInterface::Instance(); }

    // Shot messages for a grid of screen points, as the board would send them.
    static std::vector<std::string> GridMessages(int screenType)
    {
        const std::string name = *Warning::ProfileName(screenType, "N");
        const auto model = KestrionMath::SensorForwardModel::FromJson(ZRFileManager::ReadSensorConfig(name));
        const int inch = screenType == 3 ? 2 : screenType;
        std::vector<std::string> messages;
        for (int gx = 0; gx <= 8; ++gx) {
            for (int gy = 0; gy <= 8; ++gy) {
                const auto c = model->CountsForScreenPoint({20 + 130.0 * gx, 20 + 235.0 * gy}, 22.5, inch, 0);
                messages.push_back(fmt::format(R"({{"C1":{},"C2":{},"C3":{},"C4":{},"T":22.5,"M":12,"S":34}})", c[0],
                                               c[1], c[2], c[3]));
            }
        }
        return messages;
    }

private:
    std::filesystem::path m_storage;
    std::unique_ptr<engine::World> m_world;
};

}  // namespace devicebench
