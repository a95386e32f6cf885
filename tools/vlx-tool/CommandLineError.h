#pragma once
// The one line vlx-tool prints for a command line it cannot take. It names the word that is wrong
// and the command it was given to ("vlx-tool settings: unknown command \"frob\"; the commands
// are show, set"), where the parser's own text would only say that a subcommand is required.

#include <CLI/CLI.hpp>

#include <string>

class CommandLineError {
public:
    static std::string Describe(CLI::App& app, const CLI::ParseError& error);
};
