#pragma once
// The device simulator's command language, one command a line, from standard input or a script
// file, so that tests, the run script and an operator at a terminal drive it the same way. Every
// command and its arguments are listed by Help().

#include "DeviceSimulator.h"

#include <filesystem>
#include <iosfwd>
#include <string>

namespace devsim {

class SimCommands {
public:
    explicit SimCommands(DeviceSimulator& simulator) : m_simulator(simulator) {}

    enum class Result { Done, Failed, Quit };

    // Runs one command line; blank lines and lines starting with "#" do nothing. On failure
    // message says why; "help" puts its text there.
    Result Execute(const std::string& line, std::string& message);
    // Runs every line of the stream until "quit" or its end; errors are written to err and the
    // run goes on. Returns false when a "quit" ended it.
    bool Run(std::istream& in, std::ostream& err);
    // Runs a script file, a regular file of at most kMaxScriptBytes: Failed (said on err) when it
    // cannot be read as one, Quit when a "quit" ended it, else Done.
    Result RunScript(const std::filesystem::path& file, std::ostream& err);

    static constexpr std::size_t kMaxScriptBytes = 1024 * 1024;

    static const char* Help();

private:
    DeviceSimulator& m_simulator;
};

}  // namespace devsim
