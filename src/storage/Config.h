#pragma once
// The launcher's settings: one JSON document stored encrypted as root "Output/setting", loaded
// (and restored from its packaged default when needed) on first use, kept in memory for the whole
// run and written back only by Save. Keys added by later versions are appended to older documents
// when they are loaded (KeyCheck). Main thread only.
//
// Keys: "type" (screen type 0 = 32, 1 = 50, 2 = 20, 3 = 24, 4 = 27 inch), "subtype" ("A" or "N"),
// "SB" (sensor pairs swapped), "shotpointsize", "effectvolume", "bgmvolume", "masterCmdSkip",
// "joystick".

#include "engine/SingletonA.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class Config : public engine::SingletonA<Config> {
public:
    using Json = nlohmann::ordered_json;

    ~Config();

    const Json& m_json() const { return *m_document; }
    bool bIsUsingJoystick() const { return m_bIsUsingJoystick; }

    // Hands the document to the writer of "Output/setting" (ZRFileManager::Write): the write and
    // its failure, logged with the settings kept in memory, come on the writer's thread. False
    // when the write is refused at once.
    bool Save();

    // What a key must hold, as the launcher reads it: nullopt when value is fine for key (or the
    // key is not one of the launcher's), else the expectation ("a whole number from 0 to 100").
    static std::optional<std::string> ValueProblem(std::string_view key, const Json& value);

    bool GetValueBool(std::string_view key) const;
    std::int32_t GetValueInt(std::string_view key) const;
    std::optional<std::string> GetValueString(std::string_view key) const;

    // Replace an existing key's value; a key that the document lacks is not added. Not saved.
    void SetObjectValue(std::string_view key, std::string_view value);
    void SetObjectValue(std::string_view key, const char* value);
    void SetObjectValue(std::string_view key, std::int32_t value);
    void SetObjectValue(std::string_view key, bool value);

    // Joystick input on or off, stored at once.
    void CheckUsingJoystick(bool isUsing);
    // Deletes the documents of the "Output" folder (not the package lists) and restores the
    // packaged default settings of the current screen type, keeping "subtype" and "joystick".
    void Reset();

private:
    friend class engine::SingletonA<Config>;
    Config();

    void KeyCheck();
    // Each value that the settings page could not have stored (outside its range, of another JSON
    // type) is logged with its key and replaced by the packaged default of that key alone.
    void RangeCheck();
    static std::optional<std::string> LoadProblem(std::string_view key, const Json& value);
    static Json DefaultOf(std::string_view key, const Json& defaults);

    std::unique_ptr<Json> m_document;
    bool m_bIsUsingJoystick = false;
};
