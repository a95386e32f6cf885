#include "CommandLineError.h"

#include <algorithm>
#include <vector>

std::string CommandLineError::Describe(CLI::App& app, const CLI::ParseError& error)
{
    // The innermost command that was given: the error belongs to it.
    CLI::App* command = &app;
    std::string name = "vlx-tool";
    for (bool deeper = true; deeper;) {
        deeper = false;
        for (CLI::App* sub : command->get_subcommands({})) {
            if (sub->parsed()) {
                command = sub;
                name += " " + sub->get_name();
                deeper = true;
                break;
            }
        }
    }
    const std::vector<CLI::App*> subcommands = command->get_subcommands({});
    const bool missingCommand =
        dynamic_cast<const CLI::RequiredError*>(&error) && !subcommands.empty() &&
        std::none_of(subcommands.begin(), subcommands.end(), [](const CLI::App* sub) { return sub->parsed(); });
    if (!missingCommand) {
        return name + ": " + error.what();
    }
    std::string names;
    for (const CLI::App* sub : subcommands) {
        names += (names.empty() ? "" : ", ") + sub->get_name();
    }
    const std::vector<std::string> words = command->remaining();
    if (words.empty()) {
        return name + ": a command is required: " + names;
    }
    return name + ": unknown command \"" + words.front() + "\"; the commands are " + names;
}
