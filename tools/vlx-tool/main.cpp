// vlx-tool: maintenance of a device's stored files for service technicians. It reads the same
// deployment settings as the launcher (the key and IV, the shared storage root).

#include "MaintenanceCommands.h"

#include "engine/Log.h"
#include "host/DeploymentSettings.h"
#include "storage/LibAES256.h"
#include "storage/ZRFileManager.h"

#include <CLI/CLI.hpp>

#include <ctime>
#include <iostream>

int main(int argc, char** argv)
{
    CLI::App app {"vlx-tool: decrypt, encrypt and edit the launcher's stored files, and solve shots"};
    app.require_subcommand(1);
    std::string settingsFile;
    std::vector<std::string> resourceDirs;
    bool verbose = false;
    app.add_option("--settings", settingsFile, "deployment settings (TOML); default: the embedded development settings");
    app.add_option("--resources", resourceDirs, "resource folders holding Config/, searched in order")
        ->default_str(std::string(VLX_BINARY_DIR) + "/resources " + VLX_SOURCE_DIR + "/resources");
    app.add_flag("--verbose", verbose, "print the launcher's log lines on standard error");

    std::string file;
    std::string input;
    bool requireJson = false;
    CLI::App* decrypt = app.add_subcommand("decrypt", "print the text of a stored (encrypted) file");
    decrypt->add_option("file", file, "the stored file")->required();
    CLI::App* encrypt = app.add_subcommand("encrypt", "store standard input encrypted into a file");
    encrypt->add_option("file", file, "the file to write (replaced atomically)")->required();
    encrypt->add_option("--input", input, "read this file instead of standard input");
    encrypt->add_flag("--json", requireJson, "refuse input that is not one JSON document");

    CLI::App* settings = app.add_subcommand("settings", "the settings document (root Output/setting)");
    settings->require_subcommand(1);
    CLI::App* show = settings->add_subcommand("show", "print the settings document");
    std::string key;
    std::string value;
    CLI::App* set = settings->add_subcommand("set", "change one existing key and save");
    set->add_option("key", key)->required();
    set->add_option("value", value, "true/false, a whole number or a text, as the key holds now")->required();

    CLI::App* log = app.add_subcommand("log", "print the detection log's counts and its number of entries");

    bool csv = false;
    CLI::App* usage = app.add_subcommand("usage", "runs and playing times of the contents (today, 7 and 30 days)");
    usage->add_flag("--csv", csv, "print the table as CSV");

    MaintenanceCommands::SolveOptions solve;
    CLI::App* solveCommand = app.add_subcommand(
        "solve", "solve shots read from standard input: \"a b c d temperature [inch subtype]\" or \"profile FILE\"");
    solveCommand->add_option("--profile", solve.profile, "a plain JSON profile file or a profile name such as warning_27");
    solveCommand->add_option("--model", solve.model, "screen model: 0 the 32-inch model, 1 the 50-inch model, else base");
    solveCommand->add_option("--subtype", solve.subtype, "1 for a 24-inch type A screen")->check(CLI::Range(0, 1));

    CLI11_PARSE(app, argc, argv);

    engine::Log::SetConsoleEnabled(verbose);
    std::string error;
    const auto deployment = settingsFile.empty() ? std::optional(host::DeploymentSettings::EmbeddedDefault())
                                                 : host::DeploymentSettings::LoadFile(settingsFile, error);
    if (!deployment) {
        std::cerr << "vlx-tool: " << error << "\n";
        return 2;
    }
    for (const std::string& warning : deployment->warnings) {
        std::cerr << "vlx-tool: warning: " << warning << "\n";
    }
    if (!LibAES256::SetKey(deployment->aesKeyHex, deployment->aesIvHex)) {
        std::cerr << "vlx-tool: the deployment settings hold no valid AES key and IV\n";
        return 2;
    }
    ZRFileManager::SetStorageRoot(deployment->sharedRoot);
    if (resourceDirs.empty()) {
        resourceDirs = {std::string(VLX_BINARY_DIR) + "/resources", std::string(VLX_SOURCE_DIR) + "/resources"};
    }
    ZRFileManager::SetResourceRoots({resourceDirs.begin(), resourceDirs.end()});

    if (decrypt->parsed()) {
        return MaintenanceCommands::Decrypt(file, std::cout, std::cerr);
    }
    if (encrypt->parsed()) {
        if (input.empty()) {
            return MaintenanceCommands::Encrypt(file, std::cin, requireJson, std::cerr);
        }
        return MaintenanceCommands::EncryptFile(file, input, requireJson, std::cerr);
    }
    if (show->parsed()) {
        return MaintenanceCommands::SettingsShow(std::cout, std::cerr);
    }
    if (set->parsed()) {
        return MaintenanceCommands::SettingsSet(key, value, std::cout, std::cerr);
    }
    if (log->parsed()) {
        return MaintenanceCommands::LogCounts(std::cout, std::cerr);
    }
    if (usage->parsed()) {
        return MaintenanceCommands::Usage(csv, static_cast<std::int64_t>(std::time(nullptr)), std::cout, std::cerr);
    }
    return MaintenanceCommands::Solve(solve, std::cin, std::cout, std::cerr);
}
