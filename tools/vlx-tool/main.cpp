// vlx-tool: maintenance of a device's stored files for service technicians. It reads the same
// deployment settings as the launcher (the key and IV, the shared storage root).

#include "CommandLineError.h"
#include "DeviceProvisioning.h"
#include "MaintenanceCommands.h"
#include "OperatorCommands.h"
#include "ProvisionOperatorPin.h"

#include "engine/Log.h"
#include "host/DeploymentSettings.h"
#include "host/InstallLayout.h"
#include "storage/LibAES256.h"
#include "storage/ZRFileManager.h"

#include <CLI/CLI.hpp>

#include <ctime>
#include <iostream>
#include <unistd.h>

// Declares the commands, parses, and then runs the one that was chosen. Provisioning branches off
// before the settings are loaded; the other commands first need usable settings, the AES key and
// the storage roots. Bad arguments, unusable settings and a refused PIN question end with 2, and
// otherwise the command's own result is the exit status.
int main(int argc, char** argv)
{
    CLI::App app {"vlx-tool: decrypt, encrypt and edit the launcher's stored files, and solve shots"};
    // Exactly one command must be given, which the chain of checks at the end relies on.
    app.require_subcommand(1);
    // The options keep references to these variables and fill them during parse, so they must be
    // declared before and outlive it. The same goes for the variables further down.
    std::string settingsFile;
    std::vector<std::string> resourceDirs;
    bool verbose = false;
    app.add_option("--settings", settingsFile, "deployment settings (TOML); default: the embedded development settings");
    app.add_option("--resources", resourceDirs,
                   "resource folders holding Config/, searched in order; without it the installed share folder, "
                   "or else the build's and the source tree's resources");
    app.add_flag("--verbose", verbose, "print the launcher's log lines on standard error");

    // Shared by decrypt and encrypt, which can't both be given in one run.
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
    CLI::App* accuracy = app.add_subcommand("accuracy", "print the kept accuracy checks (in mm), oldest first");

    // One flag variable serves usage and health, as only one of them runs.
    bool csv = false;
    CLI::App* usage = app.add_subcommand("usage", "runs and playing times of the contents (today, 7 and 30 days)");
    usage->add_flag("--csv", csv, "print the table as CSV");
    CLI::App* health = app.add_subcommand("health", "each sensor's state, today's figures and its last 30 days");
    health->add_flag("--csv", csv, "print the days as CSV");

    MaintenanceCommands::SolveOptions solve;
    CLI::App* solveCommand = app.add_subcommand(
        "solve", "solve shots read from standard input: \"a b c d temperature [inch subtype]\" or \"profile FILE\"");
    solveCommand->add_option("--profile", solve.profile, "a plain JSON profile file or a profile name such as warning_27");
    solveCommand->add_option("--model", solve.model, "screen model: 0 the 32-inch model, 1 the 50-inch model, else base");
    solveCommand->add_option("--subtype", solve.subtype, "1 for a 24-inch type A screen")->check(CLI::Range(0, 1));

    CLI::App* operatorCommand = app.add_subcommand(
        "operator", "the operator lock's PIN and staff cards in the --settings file (stored hashed)");
    operatorCommand->require_subcommand(1);
    CLI::App* setPin = operatorCommand->add_subcommand("set-pin", "read a PIN of 4 to 8 digits from standard input");
    CLI::App* addCard =
        operatorCommand->add_subcommand("add-card", "read a staff card, as the keypad reads it, from standard input");
    operatorCommand->add_subcommand("clear", "remove the PIN and every card");

    // The values are matched to the fields by position, so a change in the order of
    // DeviceProvisioning::Options has to be followed here. The paths given are the defaults that
    // --help shows through capture_default_str.
    DeviceProvisioning::Options provisioning{"/etc/vlx-launcher/storage.key", {}, "/var/lib/vlx-launcher/resources",
                                             {}, {}, "/etc/vlx-launcher/maker-public.pem", {}, {}};
    CLI::App* provision = app.add_subcommand(
        "provision", "put the storage key, the default documents encrypted with it and the maker's key in place");
    provision->add_option("--key-file", provisioning.keyFile, "the storage key and IV (kept if present, else made)")
        ->capture_default_str();
    provision->add_option("--key-from", provisioning.keySource, "install this key file (the fleet's key) instead")
        ->check(CLI::ExistingFile);
    provision->add_option("--documents", provisioning.documentsDir, "where the encrypted Config/ documents go")
        ->capture_default_str();
    provision->add_option("--maker-key", provisioning.makerKey, "the maker's bundle signing public key (PEM)")
        ->check(CLI::ExistingFile);
    provision->add_option("--maker-key-file", provisioning.makerKeyFile, "where the maker's key is installed")
        ->capture_default_str();
    provision->add_option("--owner", provisioning.owner, "the user the launcher runs as (owns the key file)");
    bool noOperatorPin = false;
    provision->add_flag("--no-operator-pin", noOperatorPin,
                        "set no operator PIN (else it is asked on the terminal and stored in the --settings file, "
                        "default /etc/vlx-launcher/device.toml; a PIN already set is kept)");

    // CLI11 reports --help by an exception as well, with exit code 0; app.exit then prints the
    // help. Any other parse error gets the tool's own message on standard error and ends with 2.
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) {
            return app.exit(e);  // --help
        }
        std::cerr << CommandLineError::Describe(app, e) << "\nRun vlx-tool --help for the commands and their options.\n";
        return 2;
    }

    // Set before the first call that might log, so that --verbose covers the whole run.
    engine::Log::SetConsoleEnabled(verbose);
    // Folders given with --resources replace the installed and build folders; the two are not
    // mixed.
    if (resourceDirs.empty()) {
        for (const auto& root : host::InstallLayout::ResourceRoots(host::InstallLayout::ProgramDir(),
                                                                   {VLX_BUILD_RESOURCES, VLX_SOURCE_RESOURCES})) {
            resourceDirs.push_back(root.string());
        }
    }
    // Provisioning comes before any key exists, so it reads no deployment settings.
    if (provision->parsed()) {
        provisioning.resourceRoots.assign(resourceDirs.begin(), resourceDirs.end());
        // The system places are the package's: where it did not make them, nothing is made there.
        if (provision->count("--key-file") == 0) {
            provisioning.packageFolders.push_back(provisioning.keyFile.parent_path());
        }
        if (provision->count("--documents") == 0) {
            // The documents option names a folder itself, so it is added as it stands and not by
            // its parent.
            provisioning.packageFolders.push_back(provisioning.documentsDir);
        }
        // The folder for the maker's key matters only when there is a key to install.
        if (!provisioning.makerKey.empty() && provision->count("--maker-key-file") == 0) {
            provisioning.packageFolders.push_back(provisioning.makerKeyFile.parent_path());
        }
        if (!DeviceProvisioning::PackageFoldersPresent(provisioning, std::cerr)) {
            return 1;
        }
        // Asked before Run, so a refusal or a mistyped PIN stops the command while the device is
        // still unchanged. Without --settings the PIN goes to the device's own file, whereas the
        // other commands fall back to the embedded settings.
        const std::optional<ProvisionOperatorPin::Plan> pin =
            ProvisionOperatorPin::Prepare(settingsFile.empty() ? "/etc/vlx-launcher/device.toml" : settingsFile,
                                          noOperatorPin, std::cin, ::isatty(STDIN_FILENO) == 1, std::cout, std::cerr);
        if (!pin) {
            return 2;
        }
        // A failed run returns its own status and skips Finish, so the PIN is stored only on a
        // device that was provisioned.
        const int provisioned = DeviceProvisioning::Run(provisioning, std::cout, std::cerr);
        if (provisioned != 0) {
            return provisioned;
        }
        return ProvisionOperatorPin::Finish(*pin, std::cout, std::cerr) ? 0 : 1;
    }
    std::string error;
    // Without --settings the embedded development settings supply the key, the IV and the storage
    // root.
    const auto deployment = settingsFile.empty() ? host::DeploymentSettings::LoadEmbedded(error)
                                                 : host::DeploymentSettings::LoadFile(settingsFile, error);
    if (!deployment) {
        std::cerr << "vlx-tool: " << error << "\n";
        return 2;
    }
    // Warnings go to standard error, so they don't mix with output such as decrypted text or CSV,
    // and they don't stop the command.
    for (const std::string& warning : deployment->warnings) {
        std::cerr << "vlx-tool: warning: " << warning << "\n";
    }
    // Has to come before the commands that read or write encrypted files. The operator commands
    // pass through here too, so they need settings with a valid key and IV, although they don't
    // use the key for the hashes.
    if (!LibAES256::SetKey(deployment->aesKeyHex, deployment->aesIvHex)) {
        std::cerr << "vlx-tool: the deployment settings hold no valid AES key and IV\n";
        return 2;
    }
    ZRFileManager::SetStorageRoot(deployment->sharedRoot);
    // Keeps the order of the folders, which is the order they are searched in.
    ZRFileManager::SetResourceRoots({resourceDirs.begin(), resourceDirs.end()});

    if (operatorCommand->parsed()) {
        // The embedded settings are no file that could be changed, so here the default can't stand
        // in for --settings.
        if (settingsFile.empty()) {
            std::cerr << "vlx-tool: operator needs --settings FILE, the deployment settings to change\n";
            return 2;
        }
        const bool terminal = ::isatty(STDIN_FILENO) == 1;
        if (setPin->parsed()) {
            return OperatorCommands::SetPin(settingsFile, std::cin, terminal, std::cout, std::cerr);
        }
        if (addCard->parsed()) {
            return OperatorCommands::AddCard(settingsFile, std::cin, terminal, std::cout, std::cerr);
        }
        // operator requires one of its three commands, so with set-pin and add-card ruled out this
        // is clear. A new operator command needs its own check above, or it would remove the PIN
        // and the cards.
        return OperatorCommands::Clear(settingsFile, std::cout, std::cerr);
    }
    if (decrypt->parsed()) {
        return MaintenanceCommands::Decrypt(file, std::cout, std::cerr);
    }
    if (encrypt->parsed()) {
        // An empty --input counts as not given, and the text then comes from standard input.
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
    if (accuracy->parsed()) {
        return MaintenanceCommands::Accuracy(std::cout, std::cerr);
    }
    if (usage->parsed()) {
        return MaintenanceCommands::Usage(csv, static_cast<std::int64_t>(std::time(nullptr)), std::cout, std::cerr);
    }
    if (health->parsed()) {
        // Filled by position from the deployment settings, so the order has to match the fields of
        // Thresholds. A device with its own limits is therefore judged by them when its file is
        // given with --settings.
        const SensorHealthRule::Thresholds thresholds {
            deployment->healthResidualFactor, deployment->healthResidualMarginCounts, deployment->healthMissingMargin,
            deployment->healthFaultyMissingRate, deployment->healthMinShots};
        return MaintenanceCommands::Health(csv, static_cast<std::int64_t>(std::time(nullptr)), thresholds, std::cout,
                                           std::cerr);
    }
    // Solve is the only command left at this point. A command added later needs its own check
    // above, or it would end up here and wait for shots on standard input.
    return MaintenanceCommands::Solve(solve, std::cin, std::cout, std::cerr);
}
