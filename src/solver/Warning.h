#pragma once
// The sensor profile of the current screen type: which profile the settings select ("type" and,
// for the 24-inch screen, "subtype"), loaded through the file manager (the stored copy, else the
// packaged default) and handed to the solver. At boot, the sensor board's identification answer
// picks the 24-inch variant (a text containing "PA" is type A) once per run.
//
// Screen types: 0 -> "warning_32", 1 -> "warning_49", 2 -> "warning_20", 3 -> "warning_24A" when
// "subtype" is "A" else "warning_24", 4 -> "warning_27".

#include "engine/SingletonA.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class Warning : public engine::SingletonA<Warning> {
public:
    using Json = nlohmann::ordered_json;

    ~Warning();

    // The current profile, or a null value when none could be read.
    const Json& m_json() const { return *m_profile; }
    const std::string& m_strWarningType() const { return strWarningType; }
    // The screen type read by the last Load.
    int type() const { return nType; }
    bool bIs24TCheck() const { return m_bIs24TCheck; }
    bool bIs27TCheck() const { return m_bIs27TCheck; }

    // Reads the screen type from the settings and loads its profile. A type outside 0..4 keeps the
    // previous profile name and reads that profile again.
    void Load();
    // The sensor type check on the board's "KEY" answer: acts once per run on a 27-inch screen
    // (subtype "N") and once on a 24-inch screen (type A when dev contains "PA", else N), loading
    // and applying that profile and saving the subtype.
    void CheckSensorData(std::string_view dev);

    // The profile name of a screen type, or nullopt for a type outside 0..4.
    static std::optional<std::string> ProfileName(int type, std::string_view subtype);

private:
    friend class engine::SingletonA<Warning>;
    Warning();

    void ReadProfile(const std::string& name);
    void Apply() const;

    std::unique_ptr<Json> m_profile;
    std::string strWarningType;
    int nType = 0;
    bool m_bIs24TCheck = false;
    bool m_bIs27TCheck = false;
};
