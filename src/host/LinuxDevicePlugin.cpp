/*
 * Joins two serial lines, the package list and the power command behind the DevicePlugin
 * interface. Content runs go through m_runner, which the package list, the focus handler and Poll
 * share; the power command has its own runner, polled only from PowerOffRunning. Both power calls
 * end in PowerDown, which tries at most one command per plugin object.
 */
#include "host/LinuxDevicePlugin.h"

#include "engine/Log.h"
#include "host/DeploymentSettings.h"

namespace host {

// m_runner is declared before m_packages, so it is already constructed when passed on here; keep
// that member order.
LinuxDevicePlugin::LinuxDevicePlugin(const DeploymentSettings& settings, std::unique_ptr<LinuxDeviceUart> internalUart,
                                     std::unique_ptr<LinuxDeviceUart> usbUart)
    : m_allowPowerOff(settings.allowPowerOff),
      m_internalUart(std::move(internalUart)),
      m_usbUart(std::move(usbUart)),
      m_packages(LinuxPackageList::Options::FromSettings(settings), m_runner)
{
}

std::unique_ptr<LinuxDevicePlugin> LinuxDevicePlugin::Create(const DeploymentSettings& settings)
{
    return std::make_unique<LinuxDevicePlugin>(settings, std::make_unique<LinuxDeviceUart>("internal uart", settings),
                                               std::make_unique<LinuxDeviceUart>("USB uart", settings));
}

void LinuxDevicePlugin::FullScreenModeCheckCilck()
{
    // The launcher's window is already full screen on Linux; nothing to confirm.
    engine::Log::Info("FullScreenModeCheckCilck");
}

void LinuxDevicePlugin::Shutdown()
{
    PowerDown("Shutdown");
}

void LinuxDevicePlugin::PowerOff()
{
    PowerDown("PowerOff");
}

void LinuxDevicePlugin::PowerDown(const char* call)
{
    if (!m_allowPowerOff) {
        engine::Log::Warning("{}: the deployment settings do not allow powering off; the device stays on", call);
        return;
    }
    // The launcher calls both Shutdown and PowerOff when it quits: one power-off is enough.
    if (m_poweringOff || m_powerOffCommand.empty()) {
        return;
    }
    // Set before the start and never cleared, so after a failed start the second quit call does
    // not try again.
    m_poweringOff = true;
    engine::Log::Info("{}: powering off", call);
    std::string error;
    // The emptiness check above keeps begin() + 1 valid; the default command splits into the
    // program /usr/bin/systemctl and one argument, poweroff.
    std::vector<std::string> arguments(m_powerOffCommand.begin() + 1, m_powerOffCommand.end());
    if (!m_powerRunner.Start(m_powerOffCommand.front(), arguments, "/", error)) {
        engine::Log::Error("{}: {}", call, error);
    }
}

bool LinuxDevicePlugin::PowerOffRunning()
{
    m_powerRunner.Poll();
    return m_powerRunner.IsRunning();
}

void LinuxDevicePlugin::SetFocusHandler(std::function<void(bool focused)> handler)
{
    m_runner.SetFocusHandler(std::move(handler));
}

void LinuxDevicePlugin::Poll()
{
    m_internalUart->Poll();
    m_usbUart->Poll();
    m_packages.Poll();
    m_runner.Poll();
}

}  // namespace host
