/*
 * Builds game objects from JSON in two passes. The first creates objects and components depth
 * first and notes each component with its description; the second lets the noted components
 * resolve their references, once the whole tree exists. A description naming a template builds
 * that template recursively and then lays its own fields over the result. Each entry point uses
 * one Builder per build, between BeginBuild and EndBuild.
 */
#include "engine/SceneLoader.h"

#include "engine/ComponentRegistry.h"
#include "engine/JsonFields.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/World.h"

#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

namespace engine {
namespace {

using Json = nlohmann::ordered_json;
using PendingReferences = std::vector<std::pair<Component*, const Json*>>;

// Depth of nested templates; a template that includes itself would never end.
constexpr int kMaxTemplateDepth = 16;

// Passes the object's current values as fallbacks, so it can run repeatedly on one object: first
// with a template's fields, then with the overrides.
void ApplyObjectFields(GameObject& object, const Json& j)
{
    if (j.contains("name") && j["name"].is_string()) {
        object.SetName(j["name"].get<std::string>());
    }
    object.SetActive(fields::Bool(j, "active", object.ActiveSelf()));
    object.SetLocalPosition(fields::Vec3(j, "position", object.LocalPosition()));
    object.SetLocalRotation(fields::Float(j, "rotation", object.LocalRotation()));
    Vector3 scale = fields::Vec3(j, "scale", object.LocalScale());
    // A single number is meant for the plane only, so z is set to 1.
    if (j.contains("scale") && j["scale"].is_number()) {
        scale.z = 1;
    }
    object.SetLocalScale(scale);
    object.SetSize(fields::Vec2(j, "size", object.Size()));
    object.SetLayer(fields::Int(j, "layer", object.Layer()));
}

// Holds the state of one build. m_pending keeps raw pointers into the JSON, so the descriptions
// must neither move nor die before ResolveReferences has run.
class Builder {
public:
    Builder(World& world, std::string source) : m_world(world), m_source(std::move(source)) {}

    GameObject* Build(const Json& description, GameObject* parent, int depth)
    {
        if (!description.is_object()) {
            Log::Error("{}: an object description must be a JSON object", m_source);
            return nullptr;
        }
        // With a template, only the object fields of this description are applied; its own
        // "components" and "children" are not read.
        if (const auto it = description.find("prefab"); it != description.end() && it->is_string()) {
            return BuildFromTemplate(it->get<std::string>(), description, parent, depth);
        }
        const std::string name = fields::String(description, "name", "GameObject");
        GameObject* object = m_world.CreateObject(name, parent);
        ApplyObjectFields(*object, description);
        if (const auto it = description.find("components"); it != description.end() && it->is_array()) {
            for (const Json& fieldsOfComponent : *it) {
                AddComponent(*object, fieldsOfComponent);
            }
        }
        if (const auto it = description.find("children"); it != description.end() && it->is_array()) {
            for (const Json& child : *it) {
                // Depth passes on unchanged, because it counts nested templates and not levels of
                // children. A child that fails is logged and left out, while its siblings are
                // still built.
                Build(child, object, depth);
            }
        }
        return object;
    }

    void ResolveReferences()
    {
        for (auto& [component, description] : m_pending) {
            component->ResolveReferences(*description);
        }
    }

private:
    GameObject* BuildFromTemplate(const std::string& path, const Json& overrides, GameObject* parent, int depth)
    {
        // The outermost template arrives with depth 0 and each nested one adds 1, so 16 levels are
        // built and the seventeenth is refused.
        if (depth >= kMaxTemplateDepth) {
            Log::Error("{}: templates nested too deeply at {}", m_source, path);
            return nullptr;
        }
        std::shared_ptr<const Prefab> prefab = m_world.GetResources().LoadPrefab(path);
        if (!prefab) {
            Log::Error("{}: no template {}", m_source, path);
            return nullptr;
        }
        // The pending entries point into this template's description, so it is held until the
        // builder goes away, whatever happens to other owners.
        m_keepAlive.push_back(prefab);
        GameObject* object = Build(*prefab->description, parent, depth + 1);
        // Applied after the build so that the outer description wins. If a scene uses template A
        // and A is based on B, the fields go on in the order B, A, scene.
        if (object) {
            ApplyObjectFields(*object, overrides);
        }
        return object;
    }

    void AddComponent(GameObject& object, const Json& description)
    {
        const std::string type = fields::String(description, "type");
        std::unique_ptr<Component> component = ComponentRegistry::Create(type);
        // An unknown type costs only this component; the rest of the object is still built.
        if (!component) {
            Log::Error("{}: unknown component type \"{}\" on {}", m_source, type, object.Path());
            return;
        }
        // Ownership moves to the object here, so the raw pointer is kept for configuring and for
        // the second pass.
        Component* raw = object.AddComponent(std::move(component));
        raw->Configure(description);
        m_pending.emplace_back(raw, &description);
    }

    World& m_world;
    std::string m_source;
    PendingReferences m_pending;
    std::vector<std::shared_ptr<const Prefab>> m_keepAlive;
};

}  // namespace

// Returns nullptr when the root could not be built, but still closes the build. References are
// resolved before EndBuild, and the builder, with the templates it holds, outlives both calls.
GameObject* SceneLoader::Instantiate(World& world, const Json& description, GameObject* parent,
                                     const std::string& source)
{
    world.BeginBuild();
    Builder builder(world, source);
    GameObject* root = builder.Build(description, parent, 0);
    builder.ResolveReferences();
    world.EndBuild();
    return root;
}

GameObject* SceneLoader::Instantiate(World& world, const Prefab& prefab, GameObject* parent)
{
    // The template's path serves as the source name in log messages.
    return Instantiate(world, *prefab.description, parent, prefab.path);
}

bool SceneLoader::LoadScene(World& world, std::string_view scenePath)
{
    const auto file = world.GetResources().Locate(scenePath, {".json"});
    if (!file) {
        Log::Error("No scene {}", scenePath);
        return false;
    }
    std::ifstream in(*file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // The last two arguments turn exceptions off, so bad input gives a discarded value, and allow
    // comments in the file.
    const Json scene = Json::parse(text.str(), nullptr, false, true);
    // The order matters: operator[] on a const object requires the key to exist, so contains is
    // asked first.
    if (scene.is_discarded() || !scene.is_object() || !scene.contains("objects") || !scene["objects"].is_array()) {
        Log::Error("The scene {} is not a JSON object with an \"objects\" array", file->string());
        return false;
    }
    world.BeginBuild();
    // One builder serves all roots, so references are resolved only after the last root is built.
    // A root that fails is logged and skipped, and the scene still counts as loaded.
    Builder builder(world, file->string());
    for (const Json& object : scene["objects"]) {
        builder.Build(object, nullptr, 0);
    }
    builder.ResolveReferences();
    world.EndBuild();
    return true;
}

}  // namespace engine
