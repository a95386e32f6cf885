#pragma once
// Base of everything attached to a scene object: the built-in elements (image, text, collider,
// ...) and the launcher's own scripts. The world calls the lifecycle hooks at fixed points of
// the frame; routines and timed calls started through a component are owned by it.

#include "engine/Routine.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <string>

namespace engine {

class GameObject;
class World;

class Component {
public:
    Component() = default;
    Component(const Component&) = default;
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    GameObject& Object() const { return *m_object; }
    World& GetWorld() const;
    bool HasObject() const { return m_object != nullptr; }

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    // Enabled and on an object that is active in the hierarchy.
    bool IsActiveAndEnabled() const;

    // Lifecycle, called by the world: Awake once after creation (after a template's fields are
    // set), OnEnable/OnDisable when the component becomes (in)active, Start before its first
    // Update, Update once per frame while active, OnDestroy at the end of the frame it dies in.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationFocus(bool /*focused*/) {}
    virtual void OnApplicationQuit() {}

    // Fields of the component given in a scene or template file.
    virtual void Configure(const nlohmann::ordered_json& /*fields*/) {}
    // After a whole template is built: resolve references to other objects (paths).
    virtual void ResolveReferences(const nlohmann::ordered_json& /*fields*/) {}
    // A copy for CopyComponent and for cloning objects; nullptr when the class cannot be copied.
    virtual std::unique_ptr<Component> Clone() const { return nullptr; }

    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();
    bool IsRoutineRunning(RoutineHandle handle) const;

    // Timed named calls: the call runs once after the delay in frame time.
    void Invoke(const std::string& name, double delaySeconds, std::function<void()> call);
    bool IsInvoking(const std::string& name) const;
    void CancelInvoke(const std::string& name);
    void CancelInvoke();

private:
    friend class GameObject;
    friend class World;

    GameObject* m_object = nullptr;
    bool m_enabled = true;
    bool m_awoken = false;
    bool m_started = false;
    bool m_enableNotified = false;  // OnEnable was called and OnDisable not since
};

}  // namespace engine
