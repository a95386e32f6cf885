#pragma once
// One serial line of the device simulator: a pseudo-terminal pair whose launcher side is
// reachable at a stable path (a symbolic link), so that the launcher opens the same name after
// the simulator vanished and came back. The simulator keeps the launcher side open itself as
// well, so the line stays up while the launcher has it closed.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace devsim {

class SimulatedLine {
public:
    SimulatedLine(std::string name, std::filesystem::path linkPath);
    SimulatedLine(const SimulatedLine&) = delete;
    SimulatedLine& operator=(const SimulatedLine&) = delete;
    ~SimulatedLine();

    // Opens a new pseudo-terminal (raw, 115200 8N1) and points the link at it.
    bool Appear(std::string& error);
    // Closes both ends (the launcher sees a hang-up) and removes the link.
    void Vanish();

    bool Present() const { return m_master >= 0; }
    const std::string& Name() const { return m_name; }
    const std::filesystem::path& LinkPath() const { return m_linkPath; }
    const std::string& DevicePath() const { return m_devicePath; }
    int MasterFd() const { return m_master; }
    // Counts Appear calls, so a poller can tell a new terminal from the old one.
    std::uint64_t Generation() const { return m_generation; }

    // Writes the bytes; false when the line is not there or the launcher side stays full.
    bool Write(std::string_view bytes);
    // Reads what the launcher wrote and returns the complete lines, without "\r" and "\n".
    std::vector<std::string> ReadLines();

private:
    std::string m_name;
    std::filesystem::path m_linkPath;
    std::string m_devicePath;
    int m_master = -1;
    int m_slave = -1;
    std::uint64_t m_generation = 0;
    std::string m_pending;
};

}  // namespace devsim
