/*
 * Builds the list of port names to try from two sources. List runs the system's ports and then the
 * extra ones through one filter that drops empty, excluded and repeated names, so an exclusion
 * also beats a port named as extra. The system is asked anew at each call, which lets ports
 * plugged in later appear.
 */
#include "host/SerialPortList.h"

#include "engine/Log.h"
#include "host/DeploymentSettings.h"

#include <libserialport.h>

#include <algorithm>
#include <utility>

namespace host {

SerialPortList::SerialPortList() : m_excludePorts {"COM1", "/dev/ttyS0"} {}

SerialPortList::SerialPortList(std::vector<std::string> extraPorts, std::vector<std::string> excludePorts,
                               bool systemPorts)
    : m_extraPorts(std::move(extraPorts)), m_excludePorts(std::move(excludePorts)), m_systemPorts(systemPorts)
{
}

SerialPortList SerialPortList::FromSettings(const DeploymentSettings& settings)
{
    return SerialPortList(settings.extraPorts, settings.excludePorts);
}

std::vector<std::string> SerialPortList::SystemPorts()
{
    std::vector<std::string> names;
    sp_port** ports = nullptr;
    if (sp_list_ports(&ports) != SP_OK) {
        // Logged once: the listing fails the same way on every pass of the port scan.
        static bool logged = false;
        if (!logged) {
            logged = true;
            char* message = sp_last_error_message();
            engine::Log::Error("cannot list the serial ports: {}", message ? message : "unknown error");
            sp_free_error_message(message);
        }
        return names;
    }
    for (sp_port** port = ports; *port; ++port) {
        if (const char* name = sp_get_port_name(*port)) {
            names.emplace_back(name);
        }
    }
    // The names belong to the list, so they are copied above before it is freed.
    sp_free_port_list(ports);
    return names;
}

bool SerialPortList::IsExcluded(const std::string& port) const
{
    // Compares the text exactly: excluding "/dev/ttyS0" does not exclude a link that leads to it.
    return std::find(m_excludePorts.begin(), m_excludePorts.end(), port) != m_excludePorts.end();
}

std::vector<std::string> SerialPortList::List() const
{
    std::vector<std::string> out;
    auto add = [&](const std::string& name) {
        // The first mention keeps its place: system A, B with extra B, C gives A, B, C.
        if (!name.empty() && !IsExcluded(name) && std::find(out.begin(), out.end(), name) == out.end()) {
            out.push_back(name);
        }
    };
    if (m_systemPorts) {
        for (const std::string& name : SystemPorts()) {
            add(name);
        }
    }
    for (const std::string& name : m_extraPorts) {
        add(name);
    }
    return out;
}

}  // namespace host
