#pragma once
// Which serial ports the launcher may try: the system's ports as libserialport lists them, then
// the ports named in the deployment settings (extra_ports, so that the device simulator's
// pseudo-terminals can be used; libserialport never lists those), minus the exclude list
// (exclude_ports, by default "COM1" and the built-in console port).

#include <string>
#include <vector>

namespace host {

struct DeploymentSettings;

class SerialPortList {
public:
    // No extra ports, and the default exclude list of the settings.
    SerialPortList();
    // systemPorts false leaves the system's ports out (tests that must not touch real lines).
    SerialPortList(std::vector<std::string> extraPorts, std::vector<std::string> excludePorts,
                   bool systemPorts = true);
    static SerialPortList FromSettings(const DeploymentSettings& settings);

    // The ports in order (system ports first), each once, excluded ones left out.
    std::vector<std::string> List() const;
    bool IsExcluded(const std::string& port) const;

    // The system's ports as libserialport lists them; empty when listing fails.
    static std::vector<std::string> SystemPorts();

private:
    std::vector<std::string> m_extraPorts;
    std::vector<std::string> m_excludePorts;
    bool m_systemPorts = true;
};

}  // namespace host
