#include "device/DeviceLinkSetup.h"

#include "host/DeploymentSettings.h"

namespace {

// Set once at start-up on the main thread, read on it afterwards.
host::DevicePlugin* g_plugin = nullptr;
host::SerialPortList g_ports;

}  // namespace

void DeviceLinkSetup::Init(host::DevicePlugin* plugin, const host::DeploymentSettings& settings)
{
    Init(plugin, host::SerialPortList::FromSettings(settings));
}

void DeviceLinkSetup::Init(host::DevicePlugin* plugin, host::SerialPortList ports)
{
    g_plugin = plugin;
    g_ports = std::move(ports);
}

host::DevicePlugin* DeviceLinkSetup::Plugin()
{
    return g_plugin;
}

const host::SerialPortList& DeviceLinkSetup::Ports()
{
    return g_ports;
}
