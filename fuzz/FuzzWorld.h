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

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace fuzzdevice {

class QuietUart final : public host::DeviceUart {
public:
    int GetSDKVer() override { return 23; }
    void Initialize(const std::string&) override {}
    void Connect() override {}
    void Disconnect() override {}
    void Send(const std::string&) override {}
    void SetHandlers(host::UartHandlers handlers) override { m_handlers = std::move(handlers); }

private:
    host::UartHandlers m_handlers;
};

class QuietPackages final : public host::DevicePackageList {
public:
    bool Initialize() override { return true; }
    std::vector<int> GetList(const std::string&) override { return {}; }
    std::string GetAPPInfo(int) override { return "{}"; }
    std::string InstallAPK(const std::string&) override { return {}; }
    std::string MoveData(const std::string&) override { return {}; }
    void DeleteApk(const std::string&) override {}
    bool WriteExternalStorage(const std::string&) override { return true; }
    bool RunApp(const std::string&) override { return false; }
    void CleanRam() override {}
    void SetHandlers(host::PackageHandlers) override {}
};

class QuietPlugin final : public host::DevicePlugin {
public:
    host::DeviceUart& InternalUart() override { return m_internal; }
    host::DeviceUart& UsbUart() override { return m_usb; }
    host::DevicePackageList& Packages() override { return m_packages; }
    void FullScreenModeCheckCilck() override {}
    void Shutdown() override {}
    void PowerOff() override {}
    void SetFocusHandler(std::function<void(bool)>) override {}
    void Poll() override {}

private:
    QuietUart m_internal;
    QuietUart m_usb;
    QuietPackages m_packages;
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
