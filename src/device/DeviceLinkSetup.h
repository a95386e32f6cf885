#pragma once
// What the device link takes from the program's start-up: the device plugin (nullptr on the
// desktop, where the link finds its devices among the COM ports instead) and the serial ports the
// deployment settings allow. The shell calls Init once, before the transports' and the link
// manager's StartA; until then the link runs as on a desktop with no extra ports and
// the default exclude list.

#include "host/SerialPortList.h"

namespace host {
class DevicePlugin;
struct DeploymentSettings;
}  // namespace host

class DeviceLinkSetup {
public:
    static void Init(host::DevicePlugin* plugin, const host::DeploymentSettings& settings);
    static void Init(host::DevicePlugin* plugin, host::SerialPortList ports);

    static host::DevicePlugin* Plugin();
    static const host::SerialPortList& Ports();
};
