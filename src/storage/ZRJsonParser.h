#pragma once
// The launcher's one access layer to its stored JSON documents (settings, sensor profiles): parse
// a text, read members and array elements converted to the wanted type, and replace them in
// place. Every accessor is forgiving: a missing document (a null value stands for none), a
// missing key, a value of another type or an index out of range gives a fixed fallback or does
// nothing, and never stops the caller. Documents are nlohmann::ordered_json, which keeps member
// order, so a replaced member keeps its position.

#include "engine/SingletonA.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class ZRJsonParser : public engine::SingletonA<ZRJsonParser> {
public:
    using Json = nlohmann::ordered_json;

    // Documents nest two levels deep; a text nested deeper than this is refused before parsing,
    // as copying or comparing a deeply nested value recurses once per level.
    static constexpr int kMaxNesting = 8;
    // False when text holds more than limit arrays and objects inside each other.
    static bool NestingWithin(std::string_view text, int limit);

    // The document, or a null value when the text is missing, empty, not JSON or nested deeper
    // than kMaxNesting.
    Json parse(std::string_view strData) const;
    Json parse(const std::optional<std::string>& strData) const;
    Json parse(const std::string& strData) const;
    Json parse(const char* strData) const;

    // Members of an object; anything but an object counts as a failure.
    const Json* GetJsonObject(const Json& obj, std::string_view name) const;
    // True only for a JSON boolean true.
    bool GetBoolValue(const Json& obj, std::string_view keyName) const;
    // The value's text form: a text unchanged, anything else as its JSON text.
    std::optional<std::string> GetStringValue(const Json& obj, std::string_view keyName) const;
    // -1 (and the logged warning) when the member is missing or its text is not a 32-bit integer.
    std::int32_t GetIntegerValue(const Json& obj, std::string_view keyName) const;
    // 0 (and the logged warning) when the member is missing or its text is not a number.
    float GetfloatValue(const Json& obj, std::string_view keyName) const;
    double GetDoubleValue(const Json& obj, std::string_view keyName) const;

    // Replaces an existing member at its position; a key the object lacks is not added.
    void SetObjectValue(Json& obj, std::string_view key, std::string_view value) const;
    void SetObjectValue(Json& obj, std::string_view key, const char* value) const;
    void SetObjectValue(Json& obj, std::string_view key, std::int32_t value) const;
    void SetObjectValue(Json& obj, std::string_view key, float value) const;
    void SetObjectValue(Json& obj, std::string_view key, double value) const;
    void SetObjectValue(Json& obj, std::string_view key, bool value) const;

    // Elements of an array; anything but an array counts as a failure.
    std::optional<std::string> GetArrayValue(const Json& obj, int idx) const;
    void SetArrayValue(Json& obj, int idx, std::string_view value) const;
    void SetArrayValue(Json& obj, int idx, const char* value) const;
    void SetArrayValue(Json& obj, int idx, std::int32_t value) const;
    void SetArrayValue(Json& obj, int idx, bool value) const;
    void SetArrayValue(Json& obj, int idx, float value) const;

    // The text form of any value, as GetStringValue gives it.
    static std::string TextForm(const Json& value);

private:
    friend class engine::SingletonA<ZRJsonParser>;
    ZRJsonParser() = default;

    template <typename T>
    void ReplaceMember(Json& obj, std::string_view key, T&& value) const;
    template <typename T>
    void ReplaceElement(Json& obj, int idx, T&& value) const;
};
