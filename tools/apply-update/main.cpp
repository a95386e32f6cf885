// vlx-apply-update: the step the launcher's service runs before every start of the launcher. It
// applies a downloaded launcher bundle, or rolls back a new version that never reached its main
// loop, as set in the deployment settings' [launcher_update] section (docs/launcher-update.md).
// Exit 0 when `current` names a launcher that starts (also when a bundle was refused), 1 when
// none does, 2 for a bad command line or settings file.

#include "UpdateApplier.h"

#include "engine/Log.h"
#include "host/DeploymentSettings.h"
#include "packages/PackageNames.h"
#include "storage/ZRFileManager.h"

#include <CLI/CLI.hpp>

#include <iostream>

int main(int argc, char** argv)
{
    std::string settingsFile;
    CLI::App app{"vlx-apply-update: applies a downloaded launcher update before the launcher starts"};
    app.add_option("--settings", settingsFile, "deployment settings (TOML); the development default otherwise")
        ->check(CLI::ExistingFile);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // The service tells a bad unit line from a launcher that cannot start by the exit code.
        return app.exit(e) == 0 ? 0 : 2;
    }

    std::string error;
    std::optional<host::DeploymentSettings> settings =
        settingsFile.empty() ? host::DeploymentSettings::LoadEmbedded(error)
                             : host::DeploymentSettings::LoadFile(settingsFile, error);
    if (!settings) {
        std::cerr << "vlx-apply-update: " << error << "\n";
        return 2;
    }
    for (const std::string& warning : settings->warnings) {
        std::cerr << "vlx-apply-update: warning: " << warning << "\n";
    }
    if (settings->launcherRoot.empty()) {
        engine::Log::Info("launcher update: no [launcher_update] root is set; nothing is applied");
        return 0;
    }
    if (std::string logError; !settings->logFile.empty() && !engine::Log::SetFile(settings->logFile.string(), &logError)) {
        std::cerr << "vlx-apply-update: " << logError << "; going on without a log file\n";
    }

    ZRFileManager::SetStorageRoot(settings->sharedRoot);
    UpdateApplier::Options options;
    options.root = settings->launcherRoot;
    options.aliveFile = settings->aliveFile;
    options.bundle = *ZRFileManager::DownloadPath(packagenames::kLauncherSaveName);
    options.storageRoot = settings->sharedRoot;
    options.publicKeyFile = settings->publicKeyFile;
    options.packagedDir = settings->packagedLauncherDir;
    // The packaged launcher comes in the same package as this program, so it is of this version.
    options.packagedVersion = VLX_VERSION;
    return UpdateApplier(std::move(options)).Run() ? 0 : 1;
}
