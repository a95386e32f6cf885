#include "host/DeploymentSettings.h"

#include "engine/Log.h"

#include <toml++/toml.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace host {
namespace {

const char kEmbedded[] =
#include "host/EmbeddedSettings.inc"
    ;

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

std::filesystem::path Resolve(const std::filesystem::path& base, const std::string& value)
{
    if (value.empty()) {
        return {};
    }
    const std::filesystem::path path(value);
    return path.is_absolute() ? path : (base / path).lexically_normal();
}

std::vector<std::string> StringArray(const toml::table& table, std::string_view section, std::string_view key)
{
    std::vector<std::string> out;
    if (const toml::array* array = table[section][key].as_array()) {
        for (const toml::node& item : *array) {
            if (auto text = item.value<std::string>()) {
                out.push_back(*text);
            }
        }
    }
    return out;
}

// The key file holds the key and the IV as two lines of hex digits.
bool ReadKeyFile(const std::filesystem::path& file, DeploymentSettings& out, std::string& error)
{
    std::ifstream in(file);
    if (!in) {
        error = "cannot read the key file " + file.string();
        return false;
    }
    in >> out.aesKeyHex >> out.aesIvHex;
    struct stat info {};
    if (::stat(file.c_str(), &info) == 0 && (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        engine::Log::Error("The key file {} can be read by others; it should be kept 0600.", file.string());
    }
    return true;
}

}  // namespace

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

    DeploymentSettings s;
    s.baseDir = baseDir;
    s.serverBaseAddress = table["server"]["base_address"].value_or(std::string());
    while (!s.serverBaseAddress.empty() && s.serverBaseAddress.back() == '/') {
        s.serverBaseAddress.pop_back();
    }
    s.connectTimeoutSeconds = table["server"]["connect_timeout_s"].value_or(10);
    s.stallTimeoutSeconds = table["server"]["stall_timeout_s"].value_or(30);
    s.maxDocumentBytes = table["server"]["max_document_bytes"].value_or(std::int64_t{8 * 1024 * 1024});
    s.maxInstallerBytes = table["server"]["max_installer_bytes"].value_or(std::int64_t{1024LL * 1024 * 1024});

    s.serialNumber = table["device"]["serial_number"].value_or(std::string());
    const std::string platform = table["device"]["platform"].value_or(std::string("desktop"));
    if (platform == "device") {
        s.platform = Platform::Device;
    } else if (platform == "desktop") {
        s.platform = Platform::Desktop;
    } else {
        error = sourceName + ": [device] platform must be \"desktop\" or \"device\", not \"" + platform + "\"";
        return std::nullopt;
    }
    s.allowPowerOff = table["device"]["allow_power_off"].value_or(false);

    s.sharedRoot = Resolve(baseDir, table["storage"]["shared_root"].value_or(std::string("var/storage")));
    const std::string keyFile = table["storage"]["aes_key_file"].value_or(std::string());
    if (!keyFile.empty()) {
        if (!ReadKeyFile(Resolve(baseDir, keyFile), s, error)) {
            error = sourceName + ": " + error;
            return std::nullopt;
        }
    } else {
        s.aesKeyHex = table["storage"]["aes_key_hex"].value_or(std::string());
        s.aesIvHex = table["storage"]["aes_iv_hex"].value_or(std::string());
    }
    if (!IsHex(s.aesKeyHex, 64) || !IsHex(s.aesIvHex, 32)) {
        error = sourceName + ": the AES key must be 64 and the IV 32 hexadecimal digits";
        return std::nullopt;
    }

    s.gamesDir = Resolve(baseDir, table["desktop"]["games_dir"].value_or(std::string("var/games")));
    s.extraPorts = StringArray(table, "serial", "extra_ports");
    for (std::string& port : s.extraPorts) {
        if (port.find('/') != std::string::npos) {
            port = Resolve(baseDir, port).string();
        }
    }
    s.excludePorts = table["serial"]["exclude_ports"] ? StringArray(table, "serial", "exclude_ports")
                                                      : std::vector<std::string>{"COM1", "/dev/ttyS0"};
    if (const toml::table* files = table["device_files"].as_table()) {
        for (const auto& [key, value] : *files) {
            if (auto path = value.value<std::string>()) {
                s.deviceFiles[std::string(key.str())] = Resolve(baseDir, *path).string();
            }
        }
    }
    s.contentsDir = Resolve(baseDir, table["packages"]["contents_dir"].value_or(std::string("var/contents")));
    s.publicKeyFile = Resolve(baseDir, table["packages"]["public_key_file"].value_or(std::string()));
    s.logFile = Resolve(baseDir, table["log"]["file"].value_or(std::string()));
    return s;
}

std::optional<DeploymentSettings> DeploymentSettings::LoadFile(const std::filesystem::path& file, std::string& error)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read the settings file " + file.string();
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    const std::filesystem::path base = std::filesystem::absolute(file).parent_path();
    return Parse(text.str(), base, file.string(), error);
}

DeploymentSettings DeploymentSettings::EmbeddedDefault()
{
    std::string error;
    auto settings = Parse(kEmbedded, std::filesystem::current_path(), "embedded settings", error);
    // The embedded file is checked by the tests, so a failure here is a build fault.
    if (!settings) {
        engine::Log::Error("{}", error);
        std::abort();
    }
    return *settings;
}

const char* DeploymentSettings::EmbeddedDefaultText()
{
    return kEmbedded;
}

}  // namespace host
