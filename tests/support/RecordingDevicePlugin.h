#pragma once
// A device plugin for tests, benchmarks and fuzz targets that records the calls the launcher
// makes (power, memory clean-up, line connects and texts sent) and answers like a device with no
// content installed. Its lines open nothing; a test plays the board by calling the handlers the
// transports registered (DeliverChars does it one character per call, as a real line does). The
// SDK level, which selects the device file, is 0 unless a test sets another.

#include "host/DevicePlugin.h"

#include <string>
#include <vector>

class RecordingDevicePlugin : public host::DevicePlugin {
public:
    class Uart final : public host::DeviceUart {
    public:
        int GetSDKVer() override { return sdk; }
        void Initialize(const std::string& deviceFile) override { initialized.push_back(deviceFile); }
        void Connect() override { ++connects; }
        void Disconnect() override { ++disconnects; }
        void Send(const std::string& text) override { sent.push_back(text); }
        void SetHandlers(host::UartHandlers newHandlers) override { handlers = std::move(newHandlers); }

        void DeliverChars(const std::string& text) const
        {
            for (char ch : text) {
                handlers.MsgReadData(std::string(1, ch));
            }
        }

        int sdk = 0;
        std::vector<std::string> initialized;
        std::vector<std::string> sent;
        host::UartHandlers handlers;
        int connects = 0;
        int disconnects = 0;
    };

    class PackageList final : public host::DevicePackageList {
    public:
        bool Initialize() override { return true; }
        std::vector<int> GetList(const std::string&) override { return {}; }
        std::string GetAPPInfo(int) override { return "{}"; }
        std::string InstallAPK(const std::string&, const host::ContentExpectation&) override { return {}; }
        std::string MoveData(const std::string&) override { return {}; }
        void DeleteApk(const std::string&) override {}
        bool WriteExternalStorage(const std::string&) override { return true; }
        bool RunApp(const std::string&) override { return false; }
        void CleanRam() override { ++cleanRams; }
        void SetHandlers(host::PackageHandlers) override {}

        int cleanRams = 0;
    };

    RecordingDevicePlugin() = default;
    // Both lines report this SDK level.
    explicit RecordingDevicePlugin(int sdkLevel)
    {
        internal.sdk = sdkLevel;
        usb.sdk = sdkLevel;
    }

    host::DeviceUart& InternalUart() override { return internal; }
    host::DeviceUart& UsbUart() override { return usb; }
    host::DevicePackageList& Packages() override { return packages; }
    void FullScreenModeCheckCilck() override { ++fullScreenChecks; }
    void Shutdown() override { ++shutdowns; }
    void PowerOff() override { ++powerOffs; }
    void SetFocusHandler(std::function<void(bool)>) override {}
    void Poll() override {}

    Uart internal;
    Uart usb;
    PackageList packages;
    int fullScreenChecks = 0;
    int shutdowns = 0;
    int powerOffs = 0;
};
