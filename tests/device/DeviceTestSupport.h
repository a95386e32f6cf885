#pragma once
// Shared helpers of the device link tests: a world on the fixed clock with its own storage root
// and the packaged documents, pseudo-terminal pairs standing for serial devices, a recording
// device plugin, and stepping frames until something that a reading thread does has happened.

#include "device/DeviceLinkSetup.h"
#include "device/NativeInternaluart.h"
#include "device/Nativeuart.h"
#include "device/ZRSerialInterface.h"
#include "device/ZRSerialMsgSensor.h"
#include "engine/SingletonRegistry.h"
#include "engine/World.h"
#include "host/DeploymentSettings.h"
#include "host/DevicePlugin.h"
#include "solver/NewMath.h"
#include "solver/Warning.h"
#include "storage/Config.h"
#include "storage/LibAES256.h"
#include "storage/ZRFileManager.h"
#include "storage/ZRLogManager.h"
#include "support/RecordingDevicePlugin.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <poll.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace devicetest {

using ::TempDir;

// A pseudo-terminal pair: the test plays the device on the master side; the launcher opens the
// slave, optionally through a symbolic link.
class PtyPair {
public:
    PtyPair()
    {
        termios tio {};
        cfmakeraw(&tio);
        char name[256] = {};
        if (::openpty(&m_master, &m_slave, name, &tio, nullptr) == 0) {
            m_slavePath = name;
            ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
        }
    }
    ~PtyPair() { CloseMaster(); }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& SlavePath() const { return m_slavePath; }
    void Write(const std::string& bytes) const { [[maybe_unused]] ssize_t n = ::write(m_master, bytes.data(), bytes.size()); }
    // Writes more than the line's buffer holds, as fast as the reader takes it (3 s at most).
    bool WriteAll(const std::string& bytes) const
    {
        std::size_t written = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (written < bytes.size() && std::chrono::steady_clock::now() < end) {
            pollfd pfd {m_master, POLLOUT, 0};
            if (::poll(&pfd, 1, 100) <= 0) {
                continue;
            }
            const ssize_t n = ::write(m_master, bytes.data() + written, bytes.size() - written);
            written += n > 0 ? static_cast<std::size_t>(n) : 0;
        }
        return written == bytes.size();
    }
    // The device goes away: the launcher's side sees a hang-up.
    void CloseMaster()
    {
        if (m_slave >= 0) {
            ::close(m_slave);
            m_slave = -1;
        }
        if (m_master >= 0) {
            ::close(m_master);
            m_master = -1;
        }
    }
    // What the launcher wrote so far (waits up to timeoutMs for the first bytes).
    std::string Read(int timeoutMs = 0)
    {
        std::string out;
        pollfd pfd {m_master, POLLIN, 0};
        if (m_master >= 0 && ::poll(&pfd, 1, timeoutMs) > 0) {
            char buffer[512];
            ssize_t n;
            while ((n = ::read(m_master, buffer, sizeof buffer)) > 0) {
                out.append(buffer, static_cast<std::size_t>(n));
            }
        }
        return out;
    }

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_slavePath;
};

// The device tests' plugin: a recording plugin whose lines report SDK level 23 (a device file
// is chosen for them).
class FakePlugin final : public RecordingDevicePlugin {
public:
    FakePlugin() : RecordingDevicePlugin(23) {}
};
using FakeUart = RecordingDevicePlugin::Uart;

// A world on the fixed clock with a fresh storage root, the packaged documents and fresh device
// singletons; the device link is set up with the given plugin (nullptr: COM ports) and ports.
class DeviceWorld {
public:
    explicit DeviceWorld(host::DevicePlugin* plugin = nullptr, host::SerialPortList ports = NoPorts())
    {
        const host::DeploymentSettings settings = host::DeploymentSettings::EmbeddedDefault();
        LibAES256::SetKey(settings.aesKeyHex, settings.aesIvHex);
        ZRFileManager::SetStorageRoot(m_storage.Path());
        engine::SingletonRegistry::ResetAll();
        engine::Resources resources({std::filesystem::path(VLX_BINARY_DIR) / "resources",
                                     std::filesystem::path(VLX_SOURCE_DIR) / "resources"});
        m_world = std::make_unique<engine::World>(std::make_unique<engine::FixedClock>(), std::move(resources));
        DeviceLinkSetup::Init(plugin, std::move(ports));
        ZRLogManager::LoadLog();
        ZRSerialMsgSensor::DropPartial();
        ZRSerialMsgSensor::nDevVer = 0;
        ZRSerialMsgSensor::temp = 20.0;
        ZRSerialMsgSensor::bIsCheckTempError = false;
    }
    ~DeviceWorld()
    {
        // Written out and its thread stopped before the storage root changes.
        ZRLogManager::Release();
        m_world.reset();
        engine::SingletonRegistry::ResetAll();
        DeviceLinkSetup::Init(nullptr, host::SerialPortList());
    }
    DeviceWorld(const DeviceWorld&) = delete;
    DeviceWorld& operator=(const DeviceWorld&) = delete;

    static host::SerialPortList NoPorts() { return host::SerialPortList({}, {"COM1"}, false); }

    engine::World& World() { return *m_world; }
    ZRSerialInterface& Link() { return *ZRSerialInterface::Instance(); }
    const std::filesystem::path& StorageRoot() const { return m_storage.Path(); }

    // Chooses the screen the way the settings page does: the settings, then the profile.
    void SetScreen(int type, const std::string& subtype = "N", bool sb = false)
    {
        Config::Instance()->SetObjectValue("type", type);
        Config::Instance()->SetObjectValue("subtype", subtype);
        Config::Instance()->SetObjectValue("SB", sb);
        Warning::Instance()->Load();
        NewMath::Instance()->SetMathConfig(Warning::Instance()->m_json());
        ZRSerialMsgSensor::LoadSettings();
    }

    // Steps frames until the condition holds, giving the reading threads real time in between.
    bool RunUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            m_world->Frame();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }

private:
    TempDir m_storage;
    std::unique_ptr<engine::World> m_world;
};

}  // namespace devicetest
