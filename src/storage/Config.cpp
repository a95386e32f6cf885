#include "storage/Config.h"

#include "engine/Log.h"
#include "storage/FailureCount.h"
#include "storage/ZRFileManager.h"
#include "storage/ZRJsonParser.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <vector>

namespace {

ZRJsonParser& Parser()
{
    return *ZRJsonParser::Instance();
}

}  // namespace

Config::Config() : m_document(std::make_unique<Json>(ZRFileManager::ReadConfig()))
{
    RangeCheck();
    KeyCheck();
    m_bIsUsingJoystick = GetValueBool("joystick");
}

Config::~Config() = default;

bool Config::Save()
{
    if (!m_document->is_object()) {
        // Only when not even the packaged default could be read: storing "null" would not help.
        FailureCount::Add(FailureKind::Storage);
        engine::Log::Error("File Write Fall");
        return false;
    }
    return ZRFileManager::Write("Output/setting", *m_document);
}

std::optional<std::string> Config::ValueProblem(std::string_view key, const Json& value)
{
    struct Range {
        const char* key;
        int min;
        int max;
    };
    // The screen types, and the settings page's sliders.
    constexpr Range ranges[] = {
        {"type", 0, 4}, {"shotpointsize", 0, 100}, {"effectvolume", 0, 100}, {"bgmvolume", 0, 100}};
    for (const Range& range : ranges) {
        if (key == range.key) {
            if (!value.is_number_integer() || value.get<std::int64_t>() < range.min ||
                value.get<std::int64_t>() > range.max) {
                return "a whole number from " + std::to_string(range.min) + " to " + std::to_string(range.max);
            }
            return std::nullopt;
        }
    }
    if (key == "subtype") {
        // Compared as a text: GCC 12 warns falsely inside the JSON library's own comparison.
        if (!value.is_string() || (value.get_ref<const std::string&>() != "A" && value.get_ref<const std::string&>() != "N")) {
            return std::string("\"A\" or \"N\"");
        }
        return std::nullopt;
    }
    for (const char* flag : {"SB", "masterCmdSkip", "joystick"}) {
        if (key == flag && !value.is_boolean()) {
            return std::string("true or false");
        }
    }
    return std::nullopt;
}

bool Config::GetValueBool(std::string_view key) const
{
    return Parser().GetBoolValue(*m_document, key);
}

std::int32_t Config::GetValueInt(std::string_view key) const
{
    return Parser().GetIntegerValue(*m_document, key);
}

std::optional<std::string> Config::GetValueString(std::string_view key) const
{
    return Parser().GetStringValue(*m_document, key);
}

void Config::SetObjectValue(std::string_view key, std::string_view value)
{
    Parser().SetObjectValue(*m_document, key, value);
}

void Config::SetObjectValue(std::string_view key, const char* value)
{
    Parser().SetObjectValue(*m_document, key, value);
}

void Config::SetObjectValue(std::string_view key, std::int32_t value)
{
    Parser().SetObjectValue(*m_document, key, value);
}

void Config::SetObjectValue(std::string_view key, bool value)
{
    Parser().SetObjectValue(*m_document, key, value);
}

void Config::CheckUsingJoystick(bool isUsing)
{
    m_bIsUsingJoystick = isUsing;
    SetObjectValue("joystick", isUsing);
    Save();
}

void Config::RangeCheck()
{
    if (!m_document->is_object()) {
        return;
    }
    std::optional<Json> defaults;
    bool changed = false;
    for (auto& [key, value] : m_document->items()) {
        const std::optional<std::string> problem = LoadProblem(key, value);
        if (!problem) {
            continue;
        }
        if (!defaults) {
            defaults = Parser().parse(ZRFileManager::LoadResourceTextfile("setting"));
        }
        const Json fallback = DefaultOf(key, *defaults);
        constexpr std::size_t kShown = 40;
        std::string shown = value.dump(-1, ' ', false, Json::error_handler_t::replace);
        if (shown.size() > kShown) {
            shown = shown.substr(0, kShown) + "...";
        }
        if (fallback.is_null()) {
            engine::Log::Error("Settings: {} = {} is not {}, and there is no default for it", key, shown, *problem);
            continue;
        }
        engine::Log::Error("Settings: {} = {} is not {}; its default {} is used", key, shown, *problem, fallback.dump());
        value = fallback;
        changed = true;
    }
    if (changed) {
        Save();
    }
}

// The ranges that vlx-tool enforces when a value is set, but for "subtype": the loading has always
// kept any text there ("a" stays "a", "n" becomes "N" in KeyCheck), so only a value that is not a
// text is replaced.
std::optional<std::string> Config::LoadProblem(std::string_view key, const Json& value)
{
    if (key == "subtype") {
        return value.is_string() ? std::nullopt : std::optional<std::string>("a text");
    }
    return ValueProblem(key, value);
}

// A key's value in the packaged default settings when that is usable itself; else the value that
// KeyCheck adds for the keys of later versions; else none.
Config::Json Config::DefaultOf(std::string_view key, const Json& defaults)
{
    if (defaults.is_object()) {
        if (const auto it = defaults.find(key); it != defaults.end() && !LoadProblem(key, *it)) {
            return *it;
        }
    }
    if (key == "subtype") {
        return "N";
    }
    if (key == "masterCmdSkip" || key == "joystick") {
        return false;
    }
    return nullptr;
}

void Config::KeyCheck()
{
    // A document that could not be restored at all (no packaged default) stays none; adding keys
    // to it would turn it into a partial settings file.
    if (!m_document->is_object()) {
        return;
    }
    const auto subtype = GetValueString("subtype");
    if (!subtype) {
        (*m_document)["subtype"] = "N";
        Save();
    } else if (*subtype == "n") {
        SetObjectValue("subtype", "N");
        Save();
    }
    if (!m_document->contains("masterCmdSkip")) {
        (*m_document)["masterCmdSkip"] = false;
        Save();
    }
    if (!m_document->contains("joystick")) {
        (*m_document)["joystick"] = false;
        Save();
    }
}

void Config::Reset()
{
    // Every document of the folder goes (settings, sensor profiles); the package lists (".bin")
    // and text files stay. The list is taken first so that nothing is removed under the iterator,
    // and after the pending saves, so that none of them brings a removed document back.
    ZRFileManager::FinishWrites();
    std::vector<std::filesystem::path> doomed;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(ZRFileManager::OutputDir(), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string path = it->path().string();
        std::error_code typeError;
        if (it->is_regular_file(typeError) && path.find(".bin") == std::string::npos &&
            path.find(".txt") == std::string::npos) {
            doomed.push_back(it->path());
        }
    }
    for (const auto& file : doomed) {
        std::error_code removeError;
        if (std::filesystem::remove(file, removeError)) {
            engine::Log::Info("{} Remove Ok", file.string());
        } else {
            engine::Log::Error("Cannot remove {}: {}", file.string(), removeError.message());
        }
    }
    Json defaults = ZRFileManager::ResetConfig(GetValueInt("type"));
    if (defaults.is_object()) {
        // What the board reported at boot (the frame variant) and the joystick switch are facts
        // about this device, not settings to reset: a 24-inch type A screen would otherwise be
        // solved with the type N profile until the next boot.
        for (const char* kept : {"subtype", "joystick"}) {
            if (const auto it = m_document->find(kept); it != m_document->end()) {
                defaults[kept] = *it;
            }
        }
        *m_document = std::move(defaults);
    } else {
        // Without a packaged default the current settings are kept (and stored again below) rather
        // than replaced by nothing.
        engine::Log::Error("No default settings to reset to; the current settings are kept");
    }
    Save();
    KeyCheck();
    m_bIsUsingJoystick = GetValueBool("joystick");
}
