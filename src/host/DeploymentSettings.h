#pragma once
// The deployment settings: one TOML file read at start by every program (--settings FILE), or
// the embedded development default. Relative paths are resolved here, so the rest of the
// launcher only sees absolute ones. Secrets (the AES key and IV) are never logged.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace host {

struct DeploymentSettings {
    enum class Platform { Desktop, Device };

    // [server]
    std::string serverBaseAddress;
    int connectTimeoutSeconds = 10;
    int stallTimeoutSeconds = 30;
    std::int64_t maxDocumentBytes = 8 * 1024 * 1024;
    std::int64_t maxInstallerBytes = 1024LL * 1024 * 1024;
    // Installer downloads' bandwidth cap in kilobits per second (1000 bits); 0 leaves them uncapped.
    std::int64_t maxDownloadKbps = 0;

    // [device]
    std::string serialNumber;
    Platform platform = Platform::Desktop;
    bool allowPowerOff = false;

    // [storage]
    std::filesystem::path sharedRoot;
    std::string aesKeyHex;  // 64 hex digits
    std::string aesIvHex;   // 32 hex digits

    // [desktop]
    std::filesystem::path gamesDir;

    // [serial]
    std::vector<std::string> extraPorts;
    std::vector<std::string> excludePorts;

    // [device_files]: the device's line files mapped to other paths.
    std::map<std::string, std::string> deviceFiles;

    // [packages]
    std::filesystem::path contentsDir;
    std::filesystem::path publicKeyFile;

    // [log]
    std::filesystem::path logFile;

    // [launcher_update]: where the apply step keeps the launcher's versions (empty: downloaded
    // launcher bundles are not applied), the file the launcher writes once it has shown its
    // warnings (by default "handover/alive" in that folder), and the packaged launcher's prefix, the version
    // a device starts from before any update.
    std::filesystem::path launcherRoot;
    std::filesystem::path aliveFile;
    std::filesystem::path packagedLauncherDir;

    // [accuracy]: how far off, in mm, a point of the accuracy check may land.
    double accuracyToleranceMm = 10.0;

    // [health]: when a sensor counts as DEGRADING or FAULTY (see docs/sensor-health.md).
    double healthResidualFactor = 2.0;
    double healthResidualMarginCounts = 15.0;
    double healthMissingMargin = 0.05;
    double healthFaultyMissingRate = 0.5;
    int healthMinShots = 20;

    // [operator]: the operator lock's PIN and staff cards, each only as a salted slow hash text
    // (vlx-tool operator writes them). Nothing set leaves the settings and "SLR" open to everyone.
    std::string operatorPinHash;
    std::vector<std::string> operatorCardHashes;

    // [venue]: how the device behaves in a venue. Seconds without input before a page goes back
    // to the command post, and before the command post's attract loop starts (0: never); the
    // opening hours as local "HH:MM-HH:MM" ranges separated by commas (empty: always open),
    // checked by the launcher's opening hours; the text of the closed page.
    int venueIdleReturnSeconds = 120;
    int venueAttractAfterSeconds = 300;
    std::string venueOpen;
    std::string venueClosedText = "CLOSED";
    // [fleet]: the status report to the maker's server, sent at each start and every
    // fleetReportEverySeconds (a tenth either way at random); an empty address sends none.
    std::string fleetReportUrl;
    int fleetReportEverySeconds = 900;

    // Unknown sections and keys, one line each: ignored, but a misspelt key would otherwise be a
    // silent default. Each program prints them.
    std::vector<std::string> warnings;

    // Where relative paths were resolved from.
    std::filesystem::path baseDir;

    // The file to open for one of the device's serial line files ("/dev/ttyS1", ...).
    std::string MapDeviceFile(const std::string& devicePath) const;

    // A settings file is a page of text; anything larger is not one.
    static constexpr std::size_t kMaxFileBytes = 64 * 1024;

    // Reads a settings file (a regular file only, never blocking on a FIFO or a device). Every
    // value must have its type and lie in its range; the log file must not be the settings file
    // itself, and the maker's key, when it is there, must be a small file holding a PEM public key.
    // On failure returns nullopt and sets error to a text that names the file and the problem.
    static std::optional<DeploymentSettings> LoadFile(const std::filesystem::path& file, std::string& error);
    // Parses settings text; relative paths are resolved against baseDir. No text may hold a NUL,
    // and the log file may be neither a key file nor lie in the storage root.
    static std::optional<DeploymentSettings> Parse(const std::string& text, const std::filesystem::path& baseDir,
                                                   const std::string& sourceName, std::string& error);
    // The development default embedded in the programs, resolved against the working directory.
    // Its key is not in the programs: a development build names a key file in its build folder,
    // the device package has none, so its programs need --settings.
    static std::optional<DeploymentSettings> LoadEmbedded(std::string& error);
    // LoadEmbedded for the tests and benchmarks of a development build; a failure is a build fault.
    static DeploymentSettings EmbeddedDefault();
    static const char* EmbeddedDefaultText();
};

}  // namespace host
