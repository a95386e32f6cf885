#pragma once
// A device plugin whose installed contents a test or benchmark writes (names, versions, what
// RunApp answers). The lines record like the recording plugin's; the focus handler is kept so a
// test can play a content taking and giving back the screen.

#include "support/RecordingDevicePlugin.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

class ScriptedPackagesPlugin : public host::DevicePlugin {
public:
    class ScriptedList final : public host::DevicePackageList {
    public:
        bool Initialize() override { return true; }
        std::vector<int> GetList(const std::string&) override
        {
            std::vector<int> handles;
            for (std::size_t i = 0; i < installed.size(); ++i) {
                handles.push_back(static_cast<int>(i));
            }
            return handles;
        }
        std::string GetAPPInfo(int index) override
        {
            return index >= 0 && index < static_cast<int>(installed.size()) ? installed[index].dump() : "{}";
        }
        // Installs are recorded and never answered; a test answers through the package manager.
        std::string InstallAPK(const std::string& installer, const host::ContentExpectation& expected) override
        {
            installs.push_back(installer);
            expectedContents.emplace_back(expected.name, expected.idTail);
            return {};
        }
        std::string MoveData(const std::string& number) override
        {
            moves.push_back(number);
            return {};
        }
        void DeleteApk(const std::string& id) override { deletes.push_back(id); }
        bool WriteExternalStorage(const std::string& id) override
        {
            permissions.push_back(id);
            calls.push_back("WriteExternalStorage " + id);
            return true;
        }
        bool RunApp(const std::string& id) override
        {
            runs.push_back(id);
            calls.push_back("RunApp " + id);
            return runAnswer;
        }
        void CleanRam() override { ++cleanRams; }
        void SetHandlers(host::PackageHandlers) override {}

        // Adds an installed content as the plugin's "GetAPPInfo" describes it.
        void Add(const std::string& name, const std::string& package, const std::string& ver = "1.0.0")
        {
            installed.push_back(nlohmann::ordered_json{{"name", name}, {"package", package}, {"ver", ver}});
        }

        std::vector<nlohmann::ordered_json> installed;
        std::vector<std::string> runs;
        std::vector<std::string> permissions;
        std::vector<std::string> installs;
        // The display name and id tail each install was told to expect.
        std::vector<std::pair<std::string, std::string>> expectedContents;
        std::vector<std::string> moves;
        // The permission and run calls in the order they came.
        std::vector<std::string> calls;
        std::vector<std::string> deletes;
        int cleanRams = 0;
        bool runAnswer = true;
    };

    host::DeviceUart& InternalUart() override { return internal; }
    host::DeviceUart& UsbUart() override { return usb; }
    host::DevicePackageList& Packages() override { return packages; }
    void FullScreenModeCheckCilck() override {}
    void Shutdown() override {}
    void PowerOff() override {}
    void SetFocusHandler(std::function<void(bool)> handler) override { focus = std::move(handler); }
    void Poll() override {}

    RecordingDevicePlugin::Uart internal;
    RecordingDevicePlugin::Uart usb;
    ScriptedList packages;
    std::function<void(bool)> focus;
};

