/*
 * Carries out the maintenance commands on stored files, settings, logs and shots, reporting
 * through the given streams and an exit code. Commands that display a stored document read and
 * decrypt it through LibAES256 and check its form before printing. Encrypt runs its checks on the
 * text and the encrypted size first, then lets EditTarget choose the real file and replaces it.
 * SettingsSet works through the shared Config instance and waits for its write to finish. Solve
 * loads a profile into one solver and feeds it line by line, so a profile line affects the shots
 * after it.
 */
#include "MaintenanceCommands.h"

#include "EditTarget.h"

#include "solver/KestrionMath.h"
#include "solver/Warning.h"
#include "engine/RegularFile.h"
#include "storage/AccuracyResults.h"
#include "storage/Config.h"
#include "storage/LibAES256.h"
#include "storage/ZRFileManager.h"
#include "storage/ZRJsonParser.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

// A plain file the tool reads whole: a regular file of stored-document size at most.
std::optional<std::string> ReadWhole(const std::filesystem::path& file, std::ostream& err)
{
    // The limit makes the read fail for a larger file, so the text returned is a whole file and
    // not a cut one.
    engine::RegularFile::Result read = engine::RegularFile::Read(file, LibAES256::kMaxStoredBytes);
    if (!read.Ok()) {
        err << "vlx-tool: " << read.reason << "\n";
        return std::nullopt;
    }
    return std::move(read.bytes);
}

// The document of a stored file, or nullopt after saying why there is none.
std::optional<Json> ReadStoredDocument(const std::filesystem::path& file, const char* what, std::ostream& err)
{
    const LibAES256::Stored stored = LibAES256::ReadStored(file);
    if (stored.status != LibAES256::Stored::Status::Ok) {
        err << "vlx-tool: no readable " << what << ": " << stored.reason << "\n";
        return std::nullopt;
    }
    Json document = ZRJsonParser::Instance()->parse(stored.text);
    // One test covers both text that does not parse and valid JSON of another kind, such as an
    // array; callers may then use object lookups without checking again.
    if (!document.is_object()) {
        err << "vlx-tool: " << file.string() << " is not a stored document (it does not decrypt to a JSON object"
            << " nested at most " << ZRJsonParser::kMaxNesting << " deep)\n";
        return std::nullopt;
    }
    return document;
}

// Longer lines are refused without being kept: no shot line comes near this.
constexpr std::streamsize kMaxSolveLine = 1024;

// A profile argument: a plain JSON file when one exists at that path, else a profile name looked
// up as the launcher does (the stored copy, else the packaged default).
std::optional<Json> LoadProfile(const std::string& argument, std::ostream& err)
{
    std::error_code ec;
    // An existing path takes precedence over a profile name, so a file in the working folder
    // called like a profile hides that profile. Once the path exists, a read or parse failure is
    // final and the name is not tried.
    if (std::filesystem::exists(argument, ec)) {
        const auto text = ReadWhole(argument, err);
        if (!text) {
            return std::nullopt;
        }
        Json profile = ZRJsonParser::Instance()->parse(*text);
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

// Parses before touching the solver: when the profile is refused, the solver keeps the settings it
// had, and later shots in Solve go on with them.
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

// Succeeds only if the whole token is one number in T's range. For an int, "+12" gives 12, while
// "12x" leaves a rest, "1.5" stops at the point and "2147483648" overflows, so these fail.
// from_chars does not accept a leading plus, hence the skip. For a double it does accept "nan" and
// "inf", so callers must check for finite values.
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

constexpr double kMinTemperature = -40;
constexpr double kMaxTemperature = 85;
// The device link drops a solved point beyond this, as no screen is near it.
constexpr double kMaxPixels = 1e9;

// One line of at most kMaxSolveLine characters; a longer one is skipped to its end and comes back
// one character longer than the cap, so that it is refused without being kept.
bool ReadLine(std::istream& input, std::string& line)
{
    // Room for 1024 characters and the terminating null that getline writes. A line of exactly
    // 1024 characters is accepted; one of 1025 is not.
    line.assign(static_cast<std::size_t>(kMaxSolveLine) + 1, '\0');
    input.getline(line.data(), kMaxSolveLine + 1);
    // A last line without a newline also sets eof, but then gcount is above 0 and the line is
    // still returned. An empty line counts its newline, so it does not look like the end.
    if (input.bad() || (input.eof() && input.gcount() == 0)) {
        return false;
    }
    if (input.fail()) {
        // No newline within the cap.
        input.clear();
        // The stream must be cleared first, as ignore does nothing on a failed stream. Skipping to
        // the newline keeps the rest of the long line from being read as a line of its own.
        input.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        line.resize(static_cast<std::size_t>(kMaxSolveLine) + 1);
        return true;
    }
    line.resize(std::strlen(line.c_str()));
    return true;
}

// Splits at any run of whitespace, so a blank line gives an empty vector.
std::vector<std::string> Tokens(const std::string& line)
{
    std::istringstream in(line);
    return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

}  // namespace

int MaintenanceCommands::Decrypt(const std::filesystem::path& file, std::ostream& out, std::ostream& err)
{
    const LibAES256::Stored stored = LibAES256::ReadStored(file);
    if (stored.status != LibAES256::Stored::Status::Ok) {
        err << "vlx-tool: " << stored.reason << "\n";
        return 1;
    }
    // Random bytes decrypt to garbage as well: only a JSON object is a stored document's text.
    if (!ZRJsonParser::Instance()->parse(stored.text).is_object()) {
        err << "vlx-tool: " << file.string() << " is not a stored document (it does not decrypt to a JSON object"
            << " nested at most " << ZRJsonParser::kMaxNesting << " deep)\n";
        return 1;
    }
    // Written as stored, with no newline added, so the output can be fed back to Encrypt
    // unchanged.
    out << stored.text;
    return 0;
}

int MaintenanceCommands::Encrypt(const std::filesystem::path& file, std::istream& input, bool requireJson,
                                 std::ostream& err)
{
    // Asks for one byte more than the cap: getting it proves the input too large without reading
    // the rest. A shorter input is normal, and gcount gives its true length.
    std::string text(LibAES256::kMaxStoredBytes + 1, '\0');
    input.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(input.gcount()));
    if (text.size() > LibAES256::kMaxStoredBytes) {
        err << "vlx-tool: the input for " << file.string() << " is larger than " << LibAES256::kMaxStoredBytes
            << " bytes\n";
        return 1;
    }
    if (requireJson && !ZRJsonParser::Instance()->parse(text).is_object()) {
        err << "vlx-tool: the input for " << file.string() << " is not a JSON object nested at most "
            << ZRJsonParser::kMaxNesting << " deep\n";
        return 1;
    }
    // The stored form is about twice as long as the text, and the launcher reads no stored file
    // beyond the cap: a file it would refuse (and replace) is not written at all.
    const std::optional<std::string> bytes = LibAES256::Encrypt(text);
    if (!bytes) {
        err << "vlx-tool: the input for " << file.string() << " cannot be encrypted (no valid key)\n";
        return 1;
    }
    if (bytes->size() > LibAES256::kMaxStoredBytes) {
        err << "vlx-tool: the input for " << file.string() << " is " << text.size() << " bytes; stored it takes "
            << bytes->size() << " bytes, more than the " << LibAES256::kMaxStoredBytes << " that the launcher reads\n";
        return 1;
    }
    std::string error;
    // Comes after the checks on the input, so a refused text creates no folder and changes no
    // file.
    const std::optional<std::filesystem::path> target = EditTarget::Resolve(file, error);
    if (!target) {
        err << "vlx-tool: " << error << "\n";
        return 1;
    }
    std::error_code ec;
    // A bare file name has no parent, and there is no folder to make. A failed creation is left
    // for ReplaceFile to report.
    if (target->has_parent_path()) {
        std::filesystem::create_directories(target->parent_path(), ec);
    }
    if (!LibAES256::ReplaceFile(*target, *bytes, &error)) {
        err << "vlx-tool: " << error << "\n";
        return 1;
    }
    return 0;
}

int MaintenanceCommands::EncryptFile(const std::filesystem::path& file, const std::filesystem::path& input,
                                     bool requireJson, std::ostream& err)
{
    // The input is completely in memory before Encrypt starts on the target.
    const auto text = ReadWhole(input, err);
    if (!text) {
        return 1;
    }
    std::istringstream in(*text);
    return Encrypt(file, in, requireJson, err);
}

int MaintenanceCommands::SettingsShow(std::ostream& out, std::ostream& err)
{
    const auto settings = ReadStoredDocument(ZRFileManager::SettingPath(), "settings document", err);
    if (!settings) {
        return 1;
    }
    // The replace handler puts U+FFFD in place of invalid UTF-8; the default handler would throw
    // in the middle of the command.
    out << settings->dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
    return 0;
}

int MaintenanceCommands::SettingsSet(const std::string& key, const std::string& value, std::ostream& out,
                                     std::ostream& err)
{
    // A missing or damaged file is restored from its default as the launcher does; but one that
    // cannot be read may be whole, and the defaults that stand in for it must not be stored over it.
    if (const LibAES256::Stored stored = LibAES256::ReadStored(ZRFileManager::SettingPath());
        stored.status == LibAES256::Stored::Status::Unreadable) {
        err << "vlx-tool: no readable settings document: " << stored.reason << "\n";
        return 1;
    }
    Config& config = *Config::Instance();
    const Json& settings = config.m_json();
    const auto it = settings.is_object() ? settings.find(key) : settings.end();
    // Only keys already present can be set, so a misspelt name is refused instead of being added.
    // The current value is also needed to choose the type below.
    if (!settings.is_object() || it == settings.end()) {
        err << "vlx-tool: the settings have no key " << key << "\n";
        return 1;
    }
    // The type comes from the value now stored, not from how the argument looks: "1" becomes a
    // number for a numeric key but stays text for a string key. Anything neither boolean nor
    // number is taken as text.
    Json typed;
    if (it->is_boolean()) {
        if (value != "true" && value != "false") {
            err << "vlx-tool: " << key << " takes true or false\n";
            return 1;
        }
        typed = value == "true";
    } else if (it->is_number()) {
        std::int32_t number = 0;
        if (!ParseValue(value, number)) {
            err << "vlx-tool: " << key << " takes a whole number\n";
            return 1;
        }
        typed = number;
    } else {
        typed = value;
    }
    // Checked before Config is changed, so a refused value leaves both the settings in memory and
    // the file alone.
    if (const auto problem = Config::ValueProblem(key, typed)) {
        constexpr std::size_t kShown = 40;
        // A long value is cut for the message: one of 41 characters shows its first 40 and "...".
        err << "vlx-tool: " << key << " = " << value.substr(0, kShown) << (value.size() > kShown ? "..." : "")
            << ": expected " << *problem << "\n";
        return 1;
    }
    if (typed.is_boolean()) {
        config.SetObjectValue(key, typed.get<bool>());
    } else if (typed.is_number()) {
        config.SetObjectValue(key, typed.get<std::int32_t>());
    } else {
        config.SetObjectValue(key, std::string_view(value));
    }
    // Both steps must succeed before success is printed: Save alone does not show that the file
    // was written, and the process could end before the write is done.
    if (!config.Save() || !ZRFileManager::WaitForWrite(ZRFileManager::SettingPath())) {
        err << "vlx-tool: cannot store the settings at " << ZRFileManager::SettingPath().string()
            << "; the file keeps its previous values (--verbose shows why)\n";
        return 1;
    }
    // Printed from Config as JSON, so a text value appears in quotes.
    out << key << " = " << config.m_json()[key].dump() << "\n";
    return 0;
}

int MaintenanceCommands::LogCounts(std::ostream& out, std::ostream& err)
{
    const auto log = ReadStoredDocument(ZRFileManager::LogFilePath(), "detection log", err);
    if (!log) {
        return 1;
    }
    // A key the document lacks shows as "-", which keeps it apart from a count of 0. With
    // detection 3 and a log array of two entries and nothing else, the output reads detection 3,
    // error -, etc -, log 2.
    const auto count = [&](const char* key) { return log->contains(key) ? (*log)[key].dump() : std::string("-"); };
    const auto entries = log->contains("log") && (*log)["log"].is_array() ? (*log)["log"].size() : 0;
    out << "detection " << count("detection") << "\n"
        << "error " << count("error") << "\n"
        << "etc " << count("etc") << "\n"
        << "log " << entries << "\n";
    return 0;
}

int MaintenanceCommands::Accuracy(std::ostream& out, std::ostream& err)
{
    const AccuracyResults::Stored stored = AccuracyResults::Read();
    using Status = LibAES256::Stored::Status;
    // Having no results yet is a normal state and exits with 0, unlike a file that exists but
    // cannot be read.
    if (stored.status == Status::Missing) {
        out << "no accuracy check kept\n";
        return 0;
    }
    if (stored.status == Status::Unreadable) {
        err << "vlx-tool: no readable accuracy results: " << stored.reason << "\n";
        return 1;
    }
    // The whole entries of a damaged document are still worth seeing; the damage is reported.
    out << fmt::format("{:<20}  {:>6} {:>6} {:>6} {:>6} {:>6}  {:>6} {:>6} {:>6}  {}\n", "time (UTC)", "centre",
                       "t-left", "t-rght", "b-rght", "b-left", "mean", "max", "tol", "result");
    for (const AccuracyResult& result : stored.results) {
        const auto& e = result.errorsMm;
        // The five errors are printed as centre, then the corners clockwise from top left,
        // matching the header. The widths here must stay equal to the header's or the columns
        // drift apart.
        out << fmt::format("{:<20}  {:6.1f} {:6.1f} {:6.1f} {:6.1f} {:6.1f}  {:6.1f} {:6.1f} {:6.1f}  {}\n",
                           result.time, e[0], e[1], e[2], e[3], e[4], result.meanMm, result.maxMm,
                           result.toleranceMm, result.pass ? "PASS" : "FAIL");
    }
    // Reported after the rows, and with exit code 1, so a script notices the damage although a
    // table was printed.
    if (stored.status == Status::Damaged) {
        err << "vlx-tool: " << stored.reason << "\n";
        return 1;
    }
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
    // The settings are consulted when at least one choice is left open; with all three given,
    // Config and Warning are not touched here.
    if (!options.profile || !options.model || !options.subtype) {
        Config& config = *Config::Instance();
        const int type = config.GetValueInt("type");
        // Type 3 is solved as model 2; other types are passed on unchanged, so type 1 gives model
        // 1.
        model = type == 3 ? 2 : type;
        subtype = config.GetValueString("subtype").value_or("") == "A" ? 1 : 0;
        // Warning supplies the selected profile, which is needed only when the caller named none.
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
    // Each choice overrides on its own: with just a model given, the subtype and profile still
    // follow the settings.
    model = options.model.value_or(model);
    subtype = options.subtype.value_or(subtype);

    KestrionMath::NewMath solver;
    // Without a usable first profile no shot is read, even if the input would name another one
    // later.
    if (!ApplyProfile(solver, profile, profileName, err)) {
        return 1;
    }

    // Stays 1 once any line has failed, while the loop goes on, so one bad line does not cost the
    // results of the others.
    int status = 0;
    std::string line;
    // Counts blank and comment lines too, so the number in a message is the line's place in the
    // input.
    for (int number = 1; ReadLine(input, line); ++number) {
        if (line.size() > static_cast<std::size_t>(kMaxSolveLine)) {
            err << "vlx-tool: line " << number << ": longer than " << kMaxSolveLine << " characters\n";
            status = 1;
            continue;
        }
        // A comment may follow a shot: "10 20 30 40 21.5 # warm" is left with five tokens.
        if (const auto hash = line.find('#'); hash != std::string::npos) {
            line.erase(hash);
        }
        const std::vector<std::string> tokens = Tokens(line);
        if (tokens.empty()) {
            continue;
        }
        if (tokens.front() == "profile") {
            // Loaded only when there is exactly one argument, so a path with a space in it is
            // refused by the message below. A failed change leaves the earlier profile in force.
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
        // Start from the run's values on each line, so the optional last two numbers apply to that
        // shot alone.
        int shotModel = model;
        int shotSubtype = subtype;
        // The size test must come first, since it guarantees that tokens[4] exists. Six tokens are
        // refused: inch and subtype are given together or not at all.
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
        // The sensor's physical range; the device link treats anything else as unreadable.
        if (!std::isfinite(temperature) || temperature < kMinTemperature || temperature > kMaxTemperature) {
            // Both limits are themselves accepted: -40 and 85 pass. The finite test catches the
            // "nan" that ParseValue lets through, for which both comparisons would be false.
            err << "vlx-tool: line " << number << ": the temperature " << tokens[4] << " is outside "
                << kMinTemperature << " to " << kMaxTemperature << " degrees\n";
            status = 1;
            continue;
        }
        solver.NewFiguresStart(counts[0], counts[1], counts[2], counts[3], temperature, shotModel, shotSubtype);
        const KestrionMath::Coords point = solver.ScreenPoint();
        // Has to precede lrint, whose result is unspecified for NaN or a value beyond long. The
        // limit of 1e9 also fits a 32-bit long.
        if (!std::isfinite(point.x) || !std::isfinite(point.y) || std::abs(point.x) > kMaxPixels ||
            std::abs(point.y) > kMaxPixels) {
            err << "vlx-tool: line " << number << ": the counts give no point on a screen\n";
            status = 1;
            continue;
        }
        // The device link rounds to whole pixels with ties to even and negates y.
        const long x = std::lrint(point.x);
        // Negated after rounding. A point of 10.5 and -3.5 gives x 10 and, from -4, y 4.
        const long y = -std::lrint(point.y);
        // The unrounded point comes first and keeps the solver's own sign of y; the whole pixels
        // follow it.
        out << fmt::format("{:.9f} {:.9f} {} {}\n", point.x, point.y, x, y);
    }
    return status;
}
