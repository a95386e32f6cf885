#pragma once
// The device plugin: what the launcher reaches on the device itself. Two serial lines (the
// internal UART and the USB UART), the package installer and the power control. The plugin
// answers through return values and through handler calls with one text argument, which are
// always delivered on the main thread (from Poll, once per frame).
//
// On the desktop there is no plugin: the launcher passes nullptr and takes its desktop branches.

#include "host/ContentExpectation.h"

#include <functional>
#include <string>
#include <vector>

namespace host {

// Handler calls of one serial line.
struct UartHandlers {
    std::function<void(const std::string&)> MsgDeviceConnect;  // "true" or "false"
    std::function<void(const std::string&)> MsgReadData;       // received text, whole or in pieces
    std::function<void(const std::string&)> MsgSerlalError;    // any text
};

// One of the plugin's two UART classes.
class DeviceUart {
public:
    virtual ~DeviceUart() = default;
    // The SDK level of the device, which selects the device file.
    virtual int GetSDKVer() = 0;
    // Opens the line on the device file; events follow through the handlers.
    virtual void Initialize(const std::string& deviceFile) = 0;
    // Take or release the line (released while a content runs).
    virtual void Connect() = 0;
    virtual void Disconnect() = 0;
    virtual void Send(const std::string& text) = 0;
    virtual void SetHandlers(UartHandlers handlers) = 0;
};

// Handler calls of the package class.
struct PackageHandlers {
    std::function<void(const std::string&)> GetInstallSuccess;  // success when it contains "Success"
    std::function<void(const std::string&)> GetCmdResult;       // ignored by the launcher
};

// The plugin's package class: installed contents, installs, removals and runs.
class DevicePackageList {
public:
    virtual ~DevicePackageList() = default;
    virtual bool Initialize() = 0;
    // Indices of the installed contents whose application id starts with the prefix.
    virtual std::vector<int> GetList(const std::string& idPrefix) = 0;
    // A JSON object text with at least "name", "ver" and "package" (the application id).
    virtual std::string GetAPPInfo(int index) = 0;
    // Starts installing an installer file, which must hold the expected content; the result
    // arrives through GetInstallSuccess.
    virtual std::string InstallAPK(const std::string& installerPath, const ContentExpectation& expected) = 0;
    virtual std::string MoveData(const std::string& contentNumber) = 0;
    // Starts removing a content; the outcome shows in the next GetList.
    virtual void DeleteApk(const std::string& applicationId) = 0;
    virtual bool WriteExternalStorage(const std::string& applicationId) = 0;
    // Starts the content; true when it started. The launcher loses focus while it runs.
    virtual bool RunApp(const std::string& applicationId) = 0;
    virtual void CleanRam() = 0;
    virtual void SetHandlers(PackageHandlers handlers) = 0;
};

class DevicePlugin {
public:
    virtual ~DevicePlugin() = default;
    virtual DeviceUart& InternalUart() = 0;  // "Nativeuart" class
    virtual DeviceUart& UsbUart() = 0;       // "NativeuartUSB" class
    virtual DevicePackageList& Packages() = 0;
    // Internal class only: confirms full-screen mode after a first start.
    virtual void FullScreenModeCheckCilck() = 0;
    // Power: "Shutdown" (internal class) and "PowerOff" (USB class), called when the launcher quits.
    virtual void Shutdown() = 0;
    virtual void PowerOff() = 0;
    // Told when a started content takes or gives back the screen (focus lost / regained).
    virtual void SetFocusHandler(std::function<void(bool focused)> handler) = 0;
    // Delivers the handler calls queued by the plugin's threads; called once per frame.
    virtual void Poll() = 0;
};

}  // namespace host
