// vlx-devsim: the device simulator. Plays the sensor board and the arcade keypad on two
// pseudo-terminals linked at stable paths, answers the launcher's queries and sends what the
// commands on standard input (or a script file) ask for. See docs/device-simulator.md.

#include "DeviceSimulator.h"
#include "SimCommands.h"

#include <CLI/CLI.hpp>

#include <csignal>
#include <cstring>
#include <iostream>
#include <unistd.h>

namespace {

// The links are removed on SIGINT and SIGTERM too, so a stopped simulator leaves no dangling link.
char g_links[2][4096];

// Runs inside a signal handler, so it makes only calls that are allowed there: unlink and _exit.
// _exit runs no destructors, which is why the links have to be removed by hand. The exit code
// follows the shell's custom, for example 128 + 2 = 130 for SIGINT.
extern "C" void OnSignal(int signal)
{
    for (const char* link : g_links) {
        if (link[0] != '\0') {
            ::unlink(link);
        }
    }
    ::_exit(128 + signal);
}

// Stores the link as plain characters that the handler can read without allocating. At most 4095
// are copied, and g_links starts out zeroed, so the last byte stays the terminator.
void RememberLink(int index, const std::filesystem::path& link)
{
    const std::string text = std::filesystem::absolute(link).string();
    std::strncpy(g_links[index], text.c_str(), sizeof g_links[index] - 1);
}

}  // namespace

int main(int argc, char** argv)
{
    devsim::DeviceSimulator::Options options;
    options.profileDir = VLX_SOURCE_DIR "/resources/Config";
    std::string script;
    bool quiet = false;

    CLI::App app {"vlx-devsim: plays the sensor board and the arcade keypad on pseudo-terminals"};
    app.add_option("--link-dir", options.linkDir, "folder of the links \"sensor\" and \"keypad\"");
    app.add_option("--profile-dir", options.profileDir, "folder of the sensor profiles (<name>.json)");
    app.add_option("--firmware", options.firmware, "board firmware version answered to Q");
    app.add_option("--key-text", options.keyText, "text answered to S (contains \"PA\" for a 24-inch type A)");
    app.add_option("--type", options.screenType, "screen type: 0 32-inch, 1 50-inch, 2 20-inch, 3 24-inch, 4 27-inch")
        ->check(CLI::Range(0, 4));
    app.add_option("--subtype", options.subtype, "24-inch variant, A or N")->check(CLI::IsMember({"A", "N"}));
    app.add_option("--temp", options.temperature, "air temperature of the shots, degrees Celsius");
    app.add_flag("--swap", options.swap, "the sensor pairs are wired swapped (the launcher's setting SB)");
    app.add_option("--script", script, "run these commands first, then read standard input");
    app.add_flag("--quiet", quiet, "do not print the traffic");
    app.footer(std::string("Commands (standard input or --script):\n") + devsim::SimCommands::Help());
    CLI11_PARSE(app, argc, argv);

    devsim::DeviceSimulator simulator(options);
    if (!quiet) {
        simulator.SetTrace([](const std::string& line) { std::cout << line << std::endl; });
    }
    std::string error;
    if (!simulator.Start(error)) {
        std::cerr << "vlx-devsim: " << error << '\n';
        return 1;
    }
    RememberLink(0, simulator.LinkPath(devsim::Line::Sensor));
    RememberLink(1, simulator.LinkPath(devsim::Line::Keypad));
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGPIPE, SIG_IGN);

    devsim::SimCommands commands(simulator);
    if (!script.empty()) {
        const devsim::SimCommands::Result result = commands.RunScript(script, std::cerr);
        if (result != devsim::SimCommands::Result::Done) {
            return result == devsim::SimCommands::Result::Quit ? 0 : 1;
        }
    }
    commands.Run(std::cin, std::cerr);
    return 0;
}
