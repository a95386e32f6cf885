/*
 * Keeps the profile's name and JSON in step with the screen type, and passes the JSON to the scene
 * solver once the board has identified itself. Load only reads the profile; CheckSensorData also
 * applies it, after ReadProfile has replaced the JSON that Apply hands over.
 */
#include "solver/Warning.h"

#include "engine/Log.h"
#include "solver/NewMath.h"
#include "storage/Config.h"
#include "storage/ZRFileManager.h"

#include <nlohmann/json.hpp>

Warning::Warning() : m_profile(std::make_unique<Json>())
{
    Load();
}

// Defined here because the header only forward-declares the JSON type, and unique_ptr needs the
// complete type to delete it.
Warning::~Warning() = default;

std::optional<std::string> Warning::ProfileName(int type, std::string_view subtype)
{
    switch (type) {
    case 0:
        return "warning_32";
    case 1:
        return "warning_49";
    case 2:
        return "warning_20";
    case 3:
        return subtype == "A" ? "warning_24A" : "warning_24";
    case 4:
        return "warning_27";
    default:
        return std::nullopt;
    }
}

void Warning::Load()
{
    Config& config = *Config::Instance();
    nType = config.GetValueInt("type");
    const std::string subtype = nType == 3 ? config.GetValueString("subtype").value_or("") : std::string();
    // If the first load finds no name for the type, strWarningType is still empty and ReadProfile
    // stores a null value.
    if (const auto name = ProfileName(nType, subtype)) {
        strWarningType = *name;
    }
    ReadProfile(strWarningType);
}

void Warning::ReadProfile(const std::string& name)
{
    *m_profile = name.empty() ? Json() : ZRFileManager::ReadSensorConfig(name);
}

void Warning::Apply() const
{
    // Without a scene (tools, tests) there is no scene solver to configure.
    if (NewMath* math = NewMath::Instance()) {
        math->SetMathConfig(*m_profile);
    }
}

void Warning::CheckSensorData(std::string_view dev)
{
    Config& config = *Config::Instance();
    if (nType == 4 && !m_bIs27TCheck) {
        // Set before the work, so a later answer for the same screen type does nothing, even when
        // no profile could be read.
        m_bIs27TCheck = true;
        strWarningType = "warning_27";
        ReadProfile(strWarningType);
        Apply();
        config.SetObjectValue("subtype", "N");
        config.Save();
    } else if (nType == 3 && !m_bIs24TCheck) {
        m_bIs24TCheck = true;
        const bool typeA = dev.find("PA") != std::string_view::npos;
        strWarningType = typeA ? "warning_24A" : "warning_24";
        config.SetObjectValue("subtype", typeA ? "A" : "N");
        engine::Log::Info(typeA ? "24inch type A(2) change ok" : "24inch type N(1) change ok");
        ReadProfile(strWarningType);
        Apply();
        config.Save();
    }
}
