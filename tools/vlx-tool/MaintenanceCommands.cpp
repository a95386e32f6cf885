#include "MaintenanceCommands.h"

#include "solver/KestrionMath.h"
#include "solver/Warning.h"
#include "storage/Config.h"
#include "storage/LibAES256.h"
#include "storage/ZRFileManager.h"
#include "storage/ZRJsonParser.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

std::optional<std::string> ReadWhole(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A profile argument: a plain JSON file when one exists at that path, else a profile name looked
// up as the launcher does (the stored copy, else the packaged default).
std::optional<Json> LoadProfile(const std::string& argument, std::ostream& err)
{
    std::error_code ec;
    if (std::filesystem::is_regular_file(argument, ec)) {
        Json profile = ZRJsonParser::Instance()->parse(ReadWhole(argument));
        if (!profile.is_object()) {
            err << "vlx-tool: " << argument << " is not a JSON object\n";
            return std::nullopt;
        }
        return profile;
    }
    Json profile = ZRFileManager::ReadSensorConfig(argument);
    if (!profile.is_object()) {
        err << "vlx-tool: no sensor profile file or name " << argument << "\n";
        return std::nullopt;
    }
    return profile;
}

bool ApplyProfile(KestrionMath::NewMath& solver, const Json& profile, const std::string& what, std::ostream& err)
{
    std::string error;
    const auto parsed = KestrionMath::SensorProfile::Parse(profile, &error);
    if (!parsed) {
        err << "vlx-tool: the profile " << what << " cannot be used: " << error << "\n";
        return false;
    }
    solver.SetSetting(*parsed);
    return true;
}

template <typename T>
bool ParseValue(const std::string& token, T& out)
{
    const char* first = token.data();
    const char* last = token.data() + token.size();
    if (first != last && *first == '+') {
        ++first;
    }
    const auto result = std::from_chars(first, last, out);
    return first != last && result.ec == std::errc() && result.ptr == last;
}

std::vector<std::string> Tokens(const std::string& line)
{
    std::istringstream in(line);
    return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

}  // namespace

int MaintenanceCommands::Decrypt(const std::filesystem::path& file, std::ostream& out, std::ostream& err)
{
    const auto bytes = ReadWhole(file);
    if (!bytes) {
        err << "vlx-tool: cannot read " << file.string() << "\n";
        return 1;
    }
    const auto text = LibAES256::Decrypt(*bytes);
    if (!text) {
        err << "vlx-tool: cannot decrypt " << file.string() << "\n";
        return 1;
    }
    out << *text;
    return 0;
}

int MaintenanceCommands::Encrypt(const std::filesystem::path& file, std::istream& input, bool requireJson,
                                 std::ostream& err)
{
    const std::string text((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    if (requireJson && ZRJsonParser::Instance()->parse(text).is_null()) {
        err << "vlx-tool: the input for " << file.string() << " is not a JSON document\n";
        return 1;
    }
    std::error_code ec;
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), ec);
    }
    std::string error;
    if (!LibAES256::Write(file, text, &error)) {
        err << "vlx-tool: " << error << "\n";
        return 1;
    }
    return 0;
}

int MaintenanceCommands::SettingsShow(std::ostream& out, std::ostream& err)
{
    const auto path = ZRFileManager::SettingPath();
    const Json settings = ZRJsonParser::Instance()->parse(LibAES256::Read(path));
    if (!settings.is_object()) {
        err << "vlx-tool: no readable settings document at " << path.string() << "\n";
        return 1;
    }
    out << settings.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
    return 0;
}

int MaintenanceCommands::SettingsSet(const std::string& key, const std::string& value, std::ostream& out,
                                     std::ostream& err)
{
    Config& config = *Config::Instance();
    const Json& settings = config.m_json();
    const auto it = settings.is_object() ? settings.find(key) : settings.end();
    if (!settings.is_object() || it == settings.end()) {
        err << "vlx-tool: the settings have no key " << key << "\n";
        return 1;
    }
    if (it->is_boolean()) {
        if (value != "true" && value != "false") {
            err << "vlx-tool: " << key << " takes true or false\n";
            return 1;
        }
        config.SetObjectValue(key, value == "true");
    } else if (it->is_number()) {
        std::int32_t number = 0;
        if (!ParseValue(value, number)) {
            err << "vlx-tool: " << key << " takes a whole number\n";
            return 1;
        }
        config.SetObjectValue(key, number);
    } else {
        config.SetObjectValue(key, std::string_view(value));
    }
    config.Save();
    out << key << " = " << config.m_json()[key].dump() << "\n";
    return 0;
}

int MaintenanceCommands::LogCounts(std::ostream& out, std::ostream& err)
{
    const auto path = ZRFileManager::LogFilePath();
    const Json log = ZRJsonParser::Instance()->parse(LibAES256::Read(path));
    if (!log.is_object()) {
        err << "vlx-tool: no readable detection log at " << path.string() << "\n";
        return 1;
    }
    const auto count = [&](const char* key) { return log.contains(key) ? log[key].dump() : std::string("-"); };
    const auto entries = log.contains("log") && log["log"].is_array() ? log["log"].size() : 0;
    out << "detection " << count("detection") << "\n"
        << "error " << count("error") << "\n"
        << "etc " << count("etc") << "\n"
        << "log " << entries << "\n";
    return 0;
}

int MaintenanceCommands::Solve(const SolveOptions& options, std::istream& input, std::ostream& out, std::ostream& err)
{
    // Without explicit choices the tool follows the launcher: the profile that the settings select
    // and the screen model and type A flag that the device link derives from them.
    int model = 0;
    int subtype = 0;
    Json profile;
    std::string profileName;
    if (!options.profile || !options.model || !options.subtype) {
        Config& config = *Config::Instance();
        const int type = config.GetValueInt("type");
        model = type == 3 ? 2 : type;
        subtype = config.GetValueString("subtype").value_or("") == "A" ? 1 : 0;
        if (!options.profile) {
            Warning& warning = *Warning::Instance();
            profile = warning.m_json();
            profileName = warning.m_strWarningType();
        }
    }
    if (options.profile) {
        auto loaded = LoadProfile(*options.profile, err);
        if (!loaded) {
            return 1;
        }
        profile = std::move(*loaded);
        profileName = *options.profile;
    }
    model = options.model.value_or(model);
    subtype = options.subtype.value_or(subtype);

    KestrionMath::NewMath solver;
    if (!ApplyProfile(solver, profile, profileName, err)) {
        return 1;
    }

    int status = 0;
    std::string line;
    for (int number = 1; std::getline(input, line); ++number) {
        if (const auto hash = line.find('#'); hash != std::string::npos) {
            line.erase(hash);
        }
        const std::vector<std::string> tokens = Tokens(line);
        if (tokens.empty()) {
            continue;
        }
        if (tokens.front() == "profile") {
            std::optional<Json> next = tokens.size() == 2 ? LoadProfile(tokens[1], err) : std::nullopt;
            if (tokens.size() != 2) {
                err << "vlx-tool: line " << number << ": profile takes one file or name\n";
            }
            if (!next || !ApplyProfile(solver, *next, tokens.size() == 2 ? tokens[1] : "", err)) {
                status = 1;
            }
            continue;
        }
        std::array<int, 4> counts {};
        double temperature = 0;
        int shotModel = model;
        int shotSubtype = subtype;
        bool ok = (tokens.size() == 5 || tokens.size() == 7) && ParseValue(tokens[4], temperature);
        for (std::size_t i = 0; ok && i < 4; ++i) {
            ok = ParseValue(tokens[i], counts[i]);
        }
        if (ok && tokens.size() == 7) {
            ok = ParseValue(tokens[5], shotModel) && ParseValue(tokens[6], shotSubtype);
        }
        if (!ok) {
            err << "vlx-tool: line " << number << ": expected \"a b c d temperature [inch subtype]\" or \"profile FILE\"\n";
            status = 1;
            continue;
        }
        solver.NewFiguresStart(counts[0], counts[1], counts[2], counts[3], temperature, shotModel, shotSubtype);
        const KestrionMath::Coords point = solver.ScreenPoint();
        // The device link rounds to whole pixels with ties to even and negates y.
        const long x = std::lrint(point.x);
        const long y = -std::lrint(point.y);
        out << fmt::format("{:.9f} {:.9f} {} {}\n", point.x, point.y, x, y);
    }
    return status;
}
