#pragma once
// The naming rules of contents: the launcher's own bundle name, the "(MASTER)" and "(SLAVE)"
// markers of network titles, the icon names derived from them, and reading a text member of a
// stored entry.

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace packagenames {

// The launcher's own downloaded bundle; no content's installer may take this name.
inline constexpr const char* kLauncherSaveName = "launcher";
// The content that needs the keypad's joystick mode while it is installed.
inline constexpr const char* kJoystickPackage = "JOYSTICK PACKAGE";

inline constexpr std::string_view kMaster = "(MASTER)";
inline constexpr std::string_view kSlave = "(SLAVE)";

inline bool IsMaster(std::string_view name)
{
    return name.find(kMaster) != std::string_view::npos;
}
inline bool IsSlave(std::string_view name)
{
    return name.find(kSlave) != std::string_view::npos;
}
inline bool IsNetwork(std::string_view name)
{
    return IsMaster(name) || IsSlave(name);
}

// Removes every occurrence of part.
inline std::string Without(std::string text, std::string_view part)
{
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at)) {
        text.erase(at, part.size());
    }
    return text;
}

// A network title's name: the content's name without either marker.
inline std::string WithoutVariant(const std::string& name)
{
    return Without(Without(name, kMaster), kSlave);
}

// The command post icon's name: a network variant's icon is "{name} NET".
inline std::string CommandPostIconName(const std::string& name)
{
    return IsNetwork(name) ? name + " NET" : name;
}

// A member as text: a text unchanged, another value as its JSON text, nothing as "".
inline std::string TextMember(const nlohmann::ordered_json& entry, const char* key)
{
    const auto found = entry.find(key);
    if (found == entry.end() || found->is_null()) {
        return {};
    }
    return found->is_string() ? found->get<std::string>() : found->dump();
}

// True only when the member is the JSON boolean true.
inline bool IsTrue(const nlohmann::ordered_json& entry, const char* key)
{
    const auto found = entry.find(key);
    return found != entry.end() && found->is_boolean() && found->get<bool>();
}

// The first object of a list whose "name" is name (exact comparison), or nullptr.
inline nlohmann::ordered_json* FindByName(nlohmann::ordered_json& list, const std::string& name)
{
    for (auto& entry : list) {
        if (entry.is_object() && TextMember(entry, "name") == name) {
            return &entry;
        }
    }
    return nullptr;
}

}  // namespace packagenames
