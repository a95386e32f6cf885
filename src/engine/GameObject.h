#pragma once
// A named scene object: active flag, parent and children, a 2D transform (local position,
// rotation about the screen axis, scale), a rectangle size, a layer and components. Parents own
// their children; destruction is requested here and carried out by the world at the frame's end.

#include "engine/Component.h"
#include "engine/Math.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class World;

class GameObject {
public:
    explicit GameObject(std::string name, World* world = nullptr);
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject();

    const std::string& Name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    World* GetWorld() const { return m_world; }

    // Active flags: the object's own and the effective one (itself and every ancestor).
    bool ActiveSelf() const { return m_activeSelf; }
    bool ActiveInHierarchy() const;
    void SetActive(bool active);

    // Hierarchy. Children are drawn in order, so a later sibling lies on top.
    GameObject* Parent() const { return m_parent; }
    std::size_t ChildCount() const { return m_children.size(); }
    GameObject* Child(std::size_t index) const;
    const std::vector<std::unique_ptr<GameObject>>& Children() const { return m_children; }
    // Moves this object under a new parent (nullptr: a root of the world), keeping its local values.
    void SetParent(GameObject* parent);
    GameObject* AddChild(std::unique_ptr<GameObject> child);
    GameObject* CreateChild(std::string name);
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    // A path of child names separated by "/", relative to this object; inactive objects count.
    GameObject* Find(std::string_view path) const;
    // The first descendant (depth first) with this name, or nullptr.
    GameObject* FindDescendant(std::string_view name) const;
    // Names from the root down, separated by "/".
    std::string Path() const;

    // Transform.
    Vector3 LocalPosition() const { return m_localPosition; }
    void SetLocalPosition(Vector3 position) { m_localPosition = position; }
    float LocalRotation() const { return m_localRotation; }  // degrees, counter-clockwise
    void SetLocalRotation(float degrees) { m_localRotation = degrees; }
    Vector3 LocalScale() const { return m_localScale; }
    void SetLocalScale(Vector3 scale) { m_localScale = scale; }
    Vector2 Size() const { return m_size; }  // the rectangle, centred on the position
    void SetSize(Vector2 size) { m_size = size; }
    int Layer() const { return m_layer; }
    void SetLayer(int layer) { m_layer = layer; }

    Affine2D LocalMatrix() const;
    Affine2D WorldMatrix() const;
    Vector2 WorldPosition() const;
    void SetWorldPosition(Vector2 position);

    // Components.
    template <typename T, typename... Args>
    T* AddComponent(Args&&... args)
    {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = component.get();
        Attach(std::move(component));
        return raw;
    }
    Component* AddComponent(std::unique_ptr<Component> component);

    template <typename T>
    T* GetComponent() const
    {
        for (const auto& component : m_components) {
            if (auto* typed = dynamic_cast<T*>(component.get())) {
                return typed;
            }
        }
        return nullptr;
    }
    template <typename T>
    std::vector<T*> GetComponents() const
    {
        std::vector<T*> out;
        for (const auto& component : m_components) {
            if (auto* typed = dynamic_cast<T*>(component.get())) {
                out.push_back(typed);
            }
        }
        return out;
    }
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const
    {
        if (!includeInactive && !ActiveInHierarchy()) {
            return nullptr;
        }
        if (T* own = GetComponent<T>()) {
            return own;
        }
        for (const auto& child : m_children) {
            if (T* found = child->GetComponentInChildren<T>(includeInactive)) {
                return found;
            }
        }
        return nullptr;
    }
    template <typename T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const
    {
        if (!includeInactive && !ActiveInHierarchy()) {
            return;
        }
        for (T* own : GetComponents<T>()) {
            out.push_back(own);
        }
        for (const auto& child : m_children) {
            child->GetComponentsInChildren<T>(out, includeInactive);
        }
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return m_components; }

    // Destroyed at the end of the frame, with its children; until then it is still found.
    void Destroy();
    bool IsDestroyRequested() const { return m_destroyRequested; }

    // Survives scene changes (kept when the world unloads its scene).
    bool Persistent() const { return m_persistent; }
    void SetPersistent(bool persistent) { m_persistent = persistent; }

private:
    friend class World;

    void Attach(std::unique_ptr<Component> component);
    void SetWorldRecursive(World* world);
    std::unique_ptr<GameObject> DetachFromParent();

    std::string m_name;
    World* m_world = nullptr;
    GameObject* m_parent = nullptr;
    std::vector<std::unique_ptr<GameObject>> m_children;
    std::vector<std::unique_ptr<Component>> m_components;
    Vector3 m_localPosition;
    float m_localRotation = 0;
    Vector3 m_localScale{1, 1, 1};
    Vector2 m_size{100, 100};
    int m_layer = 5;
    bool m_activeSelf = true;
    bool m_destroyRequested = false;
    bool m_persistent = false;
};

}  // namespace engine
