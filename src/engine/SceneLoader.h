#pragma once
// Builds scene objects from their JSON description (scene and template files under resources/).
//
// An object: {"name", "active", "position": [x, y], "rotation", "scale": [x, y], "size": [w, h],
// "layer", "components": [{"type": "Image", ...fields}], "children": [...]}, or
// {"prefab": "Prefab/Name", ...overrides of name, active, position, rotation, scale, size}.
// A scene file: {"objects": [...]}.

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>
#include <string_view>

namespace engine {

class GameObject;
class World;
struct Prefab;

class SceneLoader {
public:
    // Builds the object tree under parent (a root when nullptr) and wakes its components.
    static GameObject* Instantiate(World& world, const nlohmann::ordered_json& description, GameObject* parent,
                                   const std::string& source);
    static GameObject* Instantiate(World& world, const Prefab& prefab, GameObject* parent);
    // Adds every object of a scene file as a root; false (logged) when the file is missing or bad.
    static bool LoadScene(World& world, std::string_view scenePath);
};

}  // namespace engine
