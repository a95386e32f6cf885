#include "host/DeploymentSettings.h"

#include "engine/Log.h"
#include "engine/RegularFile.h"
#include "host/LogFileCheck.h"
#include "host/MakerKey.h"
#include "host/SettingsReader.h"

#include <toml++/toml.h>

#include <cctype>
#include <charconv>
#include <sstream>
#include <sys/stat.h>

namespace host {
namespace {

// The included file has to expand to string literals, since it is the initialiser of this array,
// and the directive needs a line of its own.
const char kEmbedded[] =
#include "host/EmbeddedSettings.inc"
    ;

// The length must match exactly, so a missing value fails as well. Upper and lower case digits
// both pass.
bool IsHex(const std::string& text, std::size_t digits)
{
    if (text.size() != digits) {
        return false;
    }
    for (char ch : text) {
        if (!std::isxdigit(static_cast<unsigned char>(ch))) {
            return false;
        }
    }
    return true;
}

// An empty value stays empty instead of becoming base, so callers can tell "not set" from a
// folder. With base "/etc/app", "var/games" gives "/etc/app/var/games" and "../x" gives "/etc/x";
// an absolute path is not normalised.
std::filesystem::path Resolve(const std::filesystem::path& base, const std::string& value)
{
    if (value.empty()) {
        return {};
    }
    const std::filesystem::path path(value);
    std::filesystem::path resolved = path.is_absolute() ? path : (base / path).lexically_normal();
    // "dir/." normalises to "dir/", which names the same folder but compares as another path.
    if (resolved.has_relative_path() && resolved.filename().empty()) {
        resolved = resolved.parent_path();
    }
    return resolved;
}

// The key file holds the key and the IV as two lines of hex digits.
bool ReadKeyFile(const std::filesystem::path& file, DeploymentSettings& out, std::string& error)
{
    const engine::RegularFile::Result read = engine::RegularFile::Read(file, 4096);
    if (read.status == engine::RegularFile::Status::Missing) {
        error = "the storage key " + file.string() +
                " is not there: the device is not provisioned yet (vlx-tool provision makes the key)";
        return false;
    }
    if (!read.Ok()) {
        error = "cannot read the key file: " + read.reason;
        return false;
    }
    std::istringstream in(read.bytes);
    in >> out.aesKeyHex >> out.aesIvHex;
    struct stat info {};
    if (::stat(file.c_str(), &info) == 0 && (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        engine::Log::Error("The key file {} can be read by others; it should be kept 0600.", file.string());
    }
    return true;
}

std::string LogFileError(const std::string& sourceName, const std::filesystem::path& logFile, const std::string& problem)
{
    return sourceName + ": [log] file = \"" + logFile.string() + "\": " + problem;
}

// An address the client can fetch: http or https, and a port in range when one is given.
bool ValidBaseAddress(const std::string& address)
{
    std::string_view rest(address);
    if (rest.starts_with("http://")) {
        rest.remove_prefix(7);
    } else if (rest.starts_with("https://")) {
        rest.remove_prefix(8);
    } else {
        return false;
    }
    // Only the part before the first "/" is examined, so a colon later in the path is not taken
    // for a port.
    const std::string_view authority = rest.substr(0, rest.find('/'));
    const std::size_t bracket = authority.rfind(']');
    const std::size_t colon = authority.rfind(':');
    if (authority.empty() || authority.front() == ':') {
        return false;
    }
    // Colons inside the brackets of an IPv6 host are not port separators: "[::1]" has its last
    // colon before the "]" and passes without a port, while "[::1]:8080" goes on to the port
    // check.
    if (colon == std::string_view::npos || (bracket != std::string_view::npos && colon < bracket)) {
        return true;
    }
    const std::string_view port = authority.substr(colon + 1);
    int number = 0;
    // from_chars stops at the first character that is no digit, so the end pointer must be
    // compared too: "80a" stops at "a" and is refused. "99999" parses but exceeds the range, and a
    // bare "h:" fails as empty.
    const auto result = std::from_chars(port.data(), port.data() + port.size(), number);
    return !port.empty() && result.ec == std::errc() && result.ptr == port.data() + port.size() && number >= 1 &&
           number <= 65535;
}

}  // namespace

// The lookup needs the exact text of the device path; a path without an entry is returned
// unchanged.
std::string DeploymentSettings::MapDeviceFile(const std::string& devicePath) const
{
    const auto it = deviceFiles.find(devicePath);
    return it == deviceFiles.end() ? devicePath : it->second;
}

std::optional<DeploymentSettings> DeploymentSettings::Parse(const std::string& text,
                                                            const std::filesystem::path& baseDir,
                                                            const std::string& sourceName, std::string& error)
{
    toml::table table;
    try {
        table = toml::parse(text, sourceName);
    } catch (const toml::parse_error& e) {
        std::ostringstream message;
        message << sourceName << ": " << e.description() << " (line " << e.source().begin.line << ")";
        error = message.str();
        return std::nullopt;
    }

    SettingsReader read(table, sourceName);
    DeploymentSettings s;
    s.baseDir = baseDir;
    s.serverBaseAddress = read.Text("server", "base_address", "");
    while (!s.serverBaseAddress.empty() && s.serverBaseAddress.back() == '/') {
        s.serverBaseAddress.pop_back();
    }
    if (!s.serverBaseAddress.empty() && !ValidBaseAddress(s.serverBaseAddress)) {
        read.Fail("server", "base_address", "an http:// or https:// address with a port from 1 to 65535, if any");
    }
    s.connectTimeoutSeconds = static_cast<int>(read.Number("server", "connect_timeout_s", 10, 1, 600));
    s.stallTimeoutSeconds = static_cast<int>(read.Number("server", "stall_timeout_s", 30, 1, 3600));
    s.maxDocumentBytes = read.Number("server", "max_document_bytes", 8 * 1024 * 1024, 1024, 256LL * 1024 * 1024);
    s.maxInstallerBytes =
        read.Number("server", "max_installer_bytes", 1024LL * 1024 * 1024, 1024 * 1024, 64LL * 1024 * 1024 * 1024);
    // A venue's shared line is not the launcher's alone: the cap keeps room for everyone else.
    s.maxDownloadKbps = read.Number("server", "max_download_kbps", 0, 0, 10LL * 1000 * 1000);

    s.serialNumber = read.Text("device", "serial_number", "");
    const std::string platform = read.Text("device", "platform", "desktop");
    if (platform == "device") {
        s.platform = Platform::Device;
    } else if (platform == "desktop") {
        s.platform = Platform::Desktop;
    } else {
        read.Fail("device", "platform", "\"desktop\" or \"device\"");
    }
    s.allowPowerOff = read.Flag("device", "allow_power_off", false);

    // An empty root is the settings file's own folder, resolved like any relative path.
    const std::string sharedRoot = read.Text("storage", "shared_root", "var/storage");
    s.sharedRoot = Resolve(baseDir, sharedRoot.empty() ? std::string(".") : sharedRoot);
    const std::string keyFile = read.Text("storage", "aes_key_file", "");
    const std::string keyHex = read.Secret("storage", "aes_key_hex");
    const std::string ivHex = read.Secret("storage", "aes_iv_hex");
    s.gamesDir = Resolve(baseDir, read.Text("desktop", "games_dir", "var/games"));
    s.extraPorts = read.Texts("serial", "extra_ports", {});
    for (std::string& port : s.extraPorts) {
        if (port.find('/') != std::string::npos) {
            port = Resolve(baseDir, port).string();
        }
    }
    s.excludePorts = read.Texts("serial", "exclude_ports", {"COM1", "/dev/ttyS0"});
    for (const auto& [device, path] : read.TextTable("device_files")) {
        s.deviceFiles[device] = Resolve(baseDir, path).string();
    }
    s.contentsDir = Resolve(baseDir, read.Text("packages", "contents_dir", "var/contents"));
    s.publicKeyFile = Resolve(baseDir, read.Text("packages", "public_key_file", ""));
    s.logFile = Resolve(baseDir, read.Text("log", "file", ""));
    s.launcherRoot = Resolve(baseDir, read.Text("launcher_update", "root", ""));
    s.aliveFile = Resolve(baseDir, read.Text("launcher_update", "alive_file", ""));
    // The apply step runs as root on a root's folder; the launcher's mark goes in the one
    // folder of it that the launcher may write.
    if (s.aliveFile.empty() && !s.launcherRoot.empty()) {
        s.aliveFile = s.launcherRoot / "handover/alive";
    }
    s.packagedLauncherDir = Resolve(baseDir, read.Text("launcher_update", "packaged_dir", ""));
    s.accuracyToleranceMm = read.Decimal("accuracy", "tolerance_mm", 10.0, 0.1, 1000.0);
    s.healthResidualFactor = read.Decimal("health", "residual_factor", 2.0, 1.0, 100.0);
    s.healthResidualMarginCounts = read.Decimal("health", "residual_margin_counts", 15.0, 0.0, 10000.0);
    s.healthMissingMargin = read.Decimal("health", "missing_margin", 0.05, 0.0, 1.0);
    s.healthFaultyMissingRate = read.Decimal("health", "faulty_missing_rate", 0.5, 0.0, 1.0);
    s.healthMinShots = static_cast<int>(read.Number("health", "min_shots", 20, 1, 1000000));
    // A PIN typed here by mistake must not be printed back.
    s.operatorPinHash = read.Secret("operator", "pin_hash", "a hash text as vlx-tool operator set-pin writes it");
    s.operatorCardHashes = read.Texts("operator", "card_hashes", {});
    s.venueIdleReturnSeconds = static_cast<int>(read.Number("venue", "idle_return_s", 120, 0, 24 * 3600));
    s.venueAttractAfterSeconds = static_cast<int>(read.Number("venue", "attract_after_s", 300, 0, 24 * 3600));
    s.venueOpen = read.Text("venue", "open", "");
    s.venueClosedText = read.Text("venue", "closed_text", "CLOSED");
    s.fleetReportUrl = read.Text("fleet", "report_url", "");
    if (!s.fleetReportUrl.empty() && !ValidBaseAddress(s.fleetReportUrl)) {
        read.Fail("fleet", "report_url", "an http:// or https:// address with a port from 1 to 65535, if any");
    }
    s.fleetReportEverySeconds = static_cast<int>(read.Number("fleet", "report_every_s", 900, 60, 86400));
    if (!read.Ok()) {
        error = read.Error();
        return std::nullopt;
    }
    s.warnings = read.Unknown();

    const std::filesystem::path keyPath = Resolve(baseDir, keyFile);
    const std::vector<LogFileCheck::Kept> keys = {
        {keyPath, "the key file ([storage] aes_key_file)"},
        {s.publicKeyFile, "the maker's key file ([packages] public_key_file)"}};
    if (const auto problem = LogFileCheck::Problem(s.logFile, keys, s.sharedRoot)) {
        error = LogFileError(sourceName, s.logFile, *problem);
        return std::nullopt;
    }
    if (!keyFile.empty()) {
        if (!ReadKeyFile(keyPath, s, error)) {
            error = sourceName + ": " + error;
            return std::nullopt;
        }
    } else {
        s.aesKeyHex = keyHex;
        s.aesIvHex = ivHex;
    }
    if (keyFile.empty() && keyHex.empty() && ivHex.empty()) {
        error = sourceName + ": there is no AES key: set [storage] aes_key_file (vlx-tool provision makes the file)";
        return std::nullopt;
    }
    if (!IsHex(s.aesKeyHex, 64) || !IsHex(s.aesIvHex, 32)) {
        error = sourceName + ": the AES key must be 64 and the IV 32 hexadecimal digits";
        return std::nullopt;
    }
    return s;
}

std::optional<DeploymentSettings> DeploymentSettings::LoadFile(const std::filesystem::path& file, std::string& error)
{
    const engine::RegularFile::Result read = engine::RegularFile::Read(file, kMaxFileBytes);
    if (!read.Ok()) {
        error = "cannot read the settings file: " + read.reason;
        return std::nullopt;
    }
    const std::filesystem::path base = std::filesystem::absolute(file).parent_path();
    std::optional<DeploymentSettings> settings = Parse(read.bytes, base, file.string(), error);
    if (!settings) {
        return settings;
    }
    if (const auto problem = LogFileCheck::Problem(settings->logFile, {{file, "the settings file"}}, {})) {
        error = LogFileError(file.string(), settings->logFile, *problem);
        return std::nullopt;
    }
    // Checked at start, so that a key file typed wrong stops the program with a line instead of
    // failing (or blocking) the first install. One not provisioned yet stops nothing: installs are
    // refused, naming it, until it is there.
    const MakerKey::Result key = MakerKey::Read(settings->publicKeyFile);
    if (!key.Ok() && !key.missing) {
        error = file.string() + ": [packages] public_key_file: " + key.reason;
        return std::nullopt;
    }
    return settings;
}

std::optional<DeploymentSettings> DeploymentSettings::LoadEmbedded(std::string& error)
{
    auto settings = Parse(kEmbedded, std::filesystem::current_path(), "embedded settings", error);
    if (!settings) {
        error = "the development settings built into this program cannot be used (" + error +
                "); start it with --settings FILE naming the device's settings";
    }
    return settings;
}

DeploymentSettings DeploymentSettings::EmbeddedDefault()
{
    std::string error;
    auto settings = LoadEmbedded(error);
    // The embedded file is checked by the tests, so a failure here is a build fault.
    if (!settings) {
        engine::Log::Error("{}", error);
        std::abort();
    }
    return *settings;
}

// Points into a static array, so it stays valid for the whole run and must not be freed.
const char* DeploymentSettings::EmbeddedDefaultText()
{
    return kEmbedded;
}

}  // namespace host
