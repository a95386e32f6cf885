#pragma once
// The device plugin on Linux: the two serial lines (LinuxDeviceUart), the package class on the
// contents folder (LinuxPackageList) and the power calls. A content started with RunApp takes the
// screen: the focus handler hears of it when it starts and again when it ends. Power-off happens
// only when the deployment settings allow it; otherwise it is only logged, so that a developer's
// machine never goes down because the launcher quit.

#include "host/DevicePlugin.h"
#include "host/LinuxDeviceUart.h"
#include "host/LinuxPackageList.h"
#include "host/ProcessRunner.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace host {

struct DeploymentSettings;

class LinuxDevicePlugin final : public DevicePlugin {
public:
    LinuxDevicePlugin(const DeploymentSettings& settings, std::unique_ptr<LinuxDeviceUart> internalUart,
                      std::unique_ptr<LinuxDeviceUart> usbUart);
    // The two lines named after the plugin's classes, on the settings' device files.
    static std::unique_ptr<LinuxDevicePlugin> Create(const DeploymentSettings& settings);

    DeviceUart& InternalUart() override { return *m_internalUart; }
    DeviceUart& UsbUart() override { return *m_usbUart; }
    DevicePackageList& Packages() override { return m_packages; }
    LinuxPackageList& LinuxPackages() { return m_packages; }
    void FullScreenModeCheckCilck() override;
    void Shutdown() override;
    void PowerOff() override;
    void SetFocusHandler(std::function<void(bool focused)> handler) override;
    // Serial events, package results and content starts and ends, in that order.
    void Poll() override;

    // The command that powers the device off; a test may point it at something harmless.
    void SetPowerOffCommand(std::vector<std::string> command) { m_powerOffCommand = std::move(command); }
    // The power-off command was started and has not ended yet.
    bool PowerOffRunning();

private:
    void PowerDown(const char* call);

    bool m_allowPowerOff;
    std::vector<std::string> m_powerOffCommand{"/usr/bin/systemctl", "poweroff"};
    bool m_poweringOff = false;
    std::unique_ptr<LinuxDeviceUart> m_internalUart;
    std::unique_ptr<LinuxDeviceUart> m_usbUart;
    ProcessRunner m_runner;
    // Apart from the contents' runner: powering off is no content and takes no focus.
    ProcessRunner m_powerRunner;
    LinuxPackageList m_packages;
};

}  // namespace host
