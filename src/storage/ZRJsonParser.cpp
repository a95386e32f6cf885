/*
 * Reads, converts and edits JSON values without letting bad input stop the caller. A text passes a
 * nesting check before the library parses it, and whatever fails on the way becomes a null value.
 * The number and text getters find a member, turn it into text and, for numbers, parse that text,
 * so a number stored as a JSON string reads like a bare one. The setters share two templates that
 * overwrite only what already exists, so no write adds a key or lengthens an array.
 */
#include "storage/ZRJsonParser.h"

#include "engine/Log.h"

#include <nlohmann/json.hpp>

#include <charconv>

namespace {

using Json = ZRJsonParser::Json;

std::string_view Trim(std::string_view text)
{
    const auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos) {
        return {};
    }
    const auto end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

// Accepts surrounding blanks and one leading plus, which from_chars itself refuses: " +42 " gives
// 42.
template <typename T>
std::optional<T> ParseNumber(std::string_view text)
{
    text = Trim(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    T value {};
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up. As an int32, "12.5" stops at the point and fails rather than
    // giving 12; a value out of range fails through ec.
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// The pointer leads into obj itself, so it must not be kept once obj is changed or destroyed.
const Json* Member(const Json& obj, std::string_view name)
{
    if (!obj.is_object()) {
        return nullptr;
    }
    const auto it = obj.find(name);
    return it == obj.end() ? nullptr : &*it;
}

// A float keeps its shortest decimal form (0.1f is stored as 0.1, not 0.10000000149011612).
double FloatAsDouble(float value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // Plain widening is the fallback, since from_chars leaves out untouched when it fails.
    double out = value;
    std::from_chars(buffer, result.ptr, out);
    return out;
}

}  // namespace

// Scans characters without building anything. With limit 2, "[[1]]" passes and "[[[" fails at its
// third bracket. Whether brackets pair up properly is left to the parser.
bool ZRJsonParser::NestingWithin(std::string_view text, int limit)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char ch : text) {
        // Brackets inside a string don't count, and an escaped quote doesn't end it: in "a\"[" the
        // bracket is still text.
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (ch == '\\') {
                escaped = true;
            } else if (ch == '"') {
                inString = false;
            }
        } else if (ch == '"') {
            inString = true;
        } else if (ch == '{' || ch == '[') {
            if (++depth > limit) {
                return false;
            }
        } else if (ch == '}' || ch == ']') {
            --depth;
        }
    }
    return true;
}

Json ZRJsonParser::parse(std::string_view strData) const
{
    if (!NestingWithin(strData, kMaxNesting)) {
        return nullptr;
    }
    // The false turns exceptions off: bad text comes back as a discarded value, mapped to null
    // below. The text "null" gives the same result, so callers can't tell the two apart.
    Json document = Json::parse(strData, nullptr, false);
    if (document.is_discarded()) {
        return nullptr;
    }
    return document;
}

Json ZRJsonParser::parse(const std::optional<std::string>& strData) const
{
    return strData ? parse(std::string_view(*strData)) : Json(nullptr);
}

Json ZRJsonParser::parse(const std::string& strData) const
{
    // The explicit view selects the overload that does the work; passing strData as it is would
    // call this function again without end.
    return parse(std::string_view(strData));
}

Json ZRJsonParser::parse(const char* strData) const
{
    return strData ? parse(std::string_view(strData)) : Json(nullptr);
}

std::string ZRJsonParser::TextForm(const Json& value)
{
    if (value.is_string()) {
        return value.get<std::string>();
    }
    // A null member thus reads as an empty string, while a missing one gives nullopt; the number
    // getters fail on both.
    if (value.is_null()) {
        return {};
    }
    // Compact output with UTF-8 kept as it is. Invalid bytes become the replacement character,
    // where the default handler would throw.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

const Json* ZRJsonParser::GetJsonObject(const Json& obj, std::string_view name) const
{
    return Member(obj, name);
}

bool ZRJsonParser::GetBoolValue(const Json& obj, std::string_view keyName) const
{
    const Json* value = Member(obj, keyName);
    return value && value->is_boolean() && value->get<bool>();
}

std::optional<std::string> ZRJsonParser::GetStringValue(const Json& obj, std::string_view keyName) const
{
    const Json* value = Member(obj, keyName);
    if (!value) {
        return std::nullopt;
    }
    return TextForm(*value);
}

// Both 42 and "42" give 42, but 42.0 has the text "42.0" and falls back to -1, as does 3000000000.
// A stored -1 looks the same to the caller, only without the log entry.
std::int32_t ZRJsonParser::GetIntegerValue(const Json& obj, std::string_view keyName) const
{
    const Json* value = Member(obj, keyName);
    const auto number = value ? ParseNumber<std::int32_t>(TextForm(*value)) : std::nullopt;
    if (!number) {
        engine::Log::Error("JsonParser.GetIntegerValue():Warning!!!");
        return -1;
    }
    return *number;
}

// The range is that of float: 1e50 fails here and gives 0, while GetDoubleValue returns it.
float ZRJsonParser::GetfloatValue(const Json& obj, std::string_view keyName) const
{
    const Json* value = Member(obj, keyName);
    const auto number = value ? ParseNumber<float>(TextForm(*value)) : std::nullopt;
    if (!number) {
        engine::Log::Error("JsonParser.GetfloatValue():Warning!!!");
        return 0;
    }
    return *number;
}

double ZRJsonParser::GetDoubleValue(const Json& obj, std::string_view keyName) const
{
    const Json* value = Member(obj, keyName);
    const auto number = value ? ParseNumber<double>(TextForm(*value)) : std::nullopt;
    if (!number) {
        engine::Log::Error("JsonParser.GetfloatValue():Warning!!!");
        return 0;
    }
    return *number;
}

// The new value brings its own type, so a text can take the place of a number.
template <typename T>
void ZRJsonParser::ReplaceMember(Json& obj, std::string_view key, T&& value) const
{
    if (!obj.is_object()) {
        return;
    }
    // Keys are unique in an ordered_json object, so the member found is the last of that name.
    const auto it = obj.find(key);
    if (it != obj.end()) {
        *it = Json(std::forward<T>(value));
    }
}

void ZRJsonParser::SetObjectValue(Json& obj, std::string_view key, std::string_view value) const
{
    ReplaceMember(obj, key, std::string(value));
}

// Without this overload a string literal would convert to bool rather than to string_view. A null
// pointer is stored as an empty string.
void ZRJsonParser::SetObjectValue(Json& obj, std::string_view key, const char* value) const
{
    ReplaceMember(obj, key, std::string(value ? value : ""));
}

void ZRJsonParser::SetObjectValue(Json& obj, std::string_view key, std::int32_t value) const
{
    ReplaceMember(obj, key, value);
}

void ZRJsonParser::SetObjectValue(Json& obj, std::string_view key, float value) const
{
    ReplaceMember(obj, key, FloatAsDouble(value));
}

void ZRJsonParser::SetObjectValue(Json& obj, std::string_view key, double value) const
{
    ReplaceMember(obj, key, value);
}

void ZRJsonParser::SetObjectValue(Json& obj, std::string_view key, bool value) const
{
    ReplaceMember(obj, key, value);
}

// A null element gives an empty string, so nullopt means only that obj is no array or idx is out
// of range.
std::optional<std::string> ZRJsonParser::GetArrayValue(const Json& obj, int idx) const
{
    if (!obj.is_array() || idx < 0 || static_cast<std::size_t>(idx) >= obj.size()) {
        return std::nullopt;
    }
    return TextForm(obj[static_cast<std::size_t>(idx)]);
}

template <typename T>
void ZRJsonParser::ReplaceElement(Json& obj, int idx, T&& value) const
{
    // An idx equal to the size is ignored too: with three elements, only 0 to 2 can be replaced.
    if (obj.is_array() && idx >= 0 && static_cast<std::size_t>(idx) < obj.size()) {
        obj[static_cast<std::size_t>(idx)] = Json(std::forward<T>(value));
    }
}

void ZRJsonParser::SetArrayValue(Json& obj, int idx, std::string_view value) const
{
    ReplaceElement(obj, idx, std::string(value));
}

void ZRJsonParser::SetArrayValue(Json& obj, int idx, const char* value) const
{
    ReplaceElement(obj, idx, std::string(value ? value : ""));
}

void ZRJsonParser::SetArrayValue(Json& obj, int idx, std::int32_t value) const
{
    ReplaceElement(obj, idx, value);
}

void ZRJsonParser::SetArrayValue(Json& obj, int idx, bool value) const
{
    ReplaceElement(obj, idx, value);
}

void ZRJsonParser::SetArrayValue(Json& obj, int idx, float value) const
{
    ReplaceElement(obj, idx, FloatAsDouble(value));
}
