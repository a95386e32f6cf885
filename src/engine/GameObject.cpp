/*
 * Keeps the scene tree consistent: an object owns its children and components, while its parent
 * and world are plain back pointers. A change of parent takes the owning pointer out of one list,
 * the parent's children or the world's roots, and hands it to another. Components are registered
 * with the world they enter and unregistered from the one they leave, so every path that moves or
 * frees them has to tell the world. World transforms are worked out by walking up the parents on
 * each call; nothing is cached.
 */
#include "engine/GameObject.h"

#include "engine/Log.h"
#include "engine/World.h"

#include <algorithm>

namespace engine {

GameObject::GameObject(std::string name, World* world) : m_name(std::move(name)), m_world(world) {}

GameObject::~GameObject()
{
    // Children first, so a component's destructor still finds its parent.
    m_children.clear();
    // The world was handed raw pointers, so each component is unregistered while it still exists.
    for (auto& component : m_components) {
        if (m_world) {
            m_world->UnregisterComponent(component.get());
        }
    }
    m_components.clear();
}

bool GameObject::ActiveInHierarchy() const
{
    for (const GameObject* object = this; object; object = object->m_parent) {
        if (!object->m_activeSelf) {
            return false;
        }
    }
    return true;
}

void GameObject::SetActive(bool active)
{
    if (m_activeSelf == active) {
        return;
    }
    m_activeSelf = active;
    if (m_world) {
        m_world->NotifyActiveChanged(*this);
    }
}

GameObject* GameObject::Child(std::size_t index) const
{
    return index < m_children.size() ? m_children[index].get() : nullptr;
}

std::unique_ptr<GameObject> GameObject::DetachFromParent()
{
    // An object without a parent is looked up among the world's roots, so it needs a world here.
    std::vector<std::unique_ptr<GameObject>>& siblings = m_parent ? m_parent->m_children : m_world->m_roots;
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& p) { return p.get() == this; });
    if (it == siblings.end()) {
        return nullptr;
    }
    // Ownership is moved out before the slot is erased; erasing a slot that still owned the object
    // would destroy it.
    std::unique_ptr<GameObject> self = std::move(*it);
    siblings.erase(it);
    m_parent = nullptr;
    return self;
}

void GameObject::SetParent(GameObject* parent)
{
    if (parent == m_parent || parent == this) {
        return;
    }
    // Walks up from the new parent. If this object were found there and moved anyway, the two
    // would form a loop cut off from the roots, and walks such as WorldMatrix would never end.
    for (GameObject* p = parent; p; p = p->m_parent) {
        if (p == this) {
            Log::Error("Cannot move {} under its own descendant.", m_name);
            return;
        }
    }
    std::unique_ptr<GameObject> self = DetachFromParent();
    if (!self) {
        return;
    }
    if (parent) {
        parent->AddChild(std::move(self));
    } else if (m_world) {
        m_world->AddRoot(std::move(self));
    }
}

GameObject* GameObject::AddChild(std::unique_ptr<GameObject> child)
{
    GameObject* raw = child.get();
    raw->m_parent = this;
    m_children.push_back(std::move(child));
    // A child from CreateChild already has this world and no components yet, so nothing needs
    // registering; one from another world brings its whole subtree over.
    if (raw->m_world != m_world) {
        raw->SetWorldRecursive(m_world);
    }
    if (m_world) {
        m_world->NotifyActiveChanged(*raw);
    }
    return raw;
}

GameObject* GameObject::CreateChild(std::string name)
{
    return AddChild(std::make_unique<GameObject>(std::move(name), m_world));
}

int GameObject::SiblingIndex() const
{
    const auto& siblings = m_parent ? m_parent->m_children : m_world->Roots();
    for (std::size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].get() == this) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void GameObject::SetSiblingIndex(int index)
{
    if (!m_parent) {
        return;
    }
    auto& siblings = m_parent->m_children;
    const int current = SiblingIndex();
    if (current < 0) {
        return;
    }
    // The index counts positions after the object is taken out: with A, B, C, D, moving A to 2
    // leaves B, C, D and inserts before D, giving B, C, A, D. Out of range values are clamped,
    // here to 0 or 3.
    index = std::clamp(index, 0, static_cast<int>(siblings.size()) - 1);
    std::unique_ptr<GameObject> self = std::move(siblings[static_cast<std::size_t>(current)]);
    siblings.erase(siblings.begin() + current);
    siblings.insert(siblings.begin() + index, std::move(self));
}

// Follows one name per level, taking the first child that matches and never going back to try a
// later one of the same name. Empty parts are skipped, so "a//b" equals "a/b", and an empty path
// gives this object itself.
GameObject* GameObject::Find(std::string_view path) const
{
    const GameObject* current = this;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (part.empty()) {
            continue;
        }
        const GameObject* next = nullptr;
        for (const auto& child : current->m_children) {
            if (child->m_name == part) {
                next = child.get();
                break;
            }
        }
        if (!next) {
            return nullptr;
        }
        current = next;
    }
    return const_cast<GameObject*>(current);
}

GameObject* GameObject::FindDescendant(std::string_view name) const
{
    for (const auto& child : m_children) {
        if (child->m_name == name) {
            return child.get();
        }
        if (GameObject* found = child->FindDescendant(name)) {
            return found;
        }
    }
    return nullptr;
}

std::string GameObject::Path() const
{
    return m_parent ? m_parent->Path() + "/" + m_name : m_name;
}

Affine2D GameObject::LocalMatrix() const
{
    return Affine2D::Trs({m_localPosition.x, m_localPosition.y}, m_localRotation, {m_localScale.x, m_localScale.y});
}

Affine2D GameObject::WorldMatrix() const
{
    return m_parent ? m_parent->WorldMatrix() * LocalMatrix() : LocalMatrix();
}

Vector2 GameObject::WorldPosition() const
{
    const Affine2D m = WorldMatrix();
    return {m.tx, m.ty};
}

void GameObject::SetWorldPosition(Vector2 position)
{
    Vector2 local = position;
    if (m_parent) {
        Affine2D inverse;
        // With an unrotated parent at (10, 0) and scale 2, the world position (14, 0) becomes the
        // local (2, 0). If the parent's matrix has no inverse, the world position is stored
        // unchanged as the local one. The local z is kept either way.
        if (m_parent->WorldMatrix().Invert(inverse)) {
            local = inverse.Apply(position);
        }
    }
    m_localPosition.x = local.x;
    m_localPosition.y = local.y;
}

Component* GameObject::AddComponent(std::unique_ptr<Component> component)
{
    Component* raw = component.get();
    Attach(std::move(component));
    return raw;
}

void GameObject::Attach(std::unique_ptr<Component> component)
{
    component->m_object = this;
    Component* raw = component.get();
    m_components.push_back(std::move(component));
    if (m_world) {
        m_world->RegisterComponent(raw);
    }
}

void GameObject::SetWorldRecursive(World* world)
{
    for (auto& component : m_components) {
        if (m_world) {
            m_world->UnregisterComponent(component.get());
        }
        if (world) {
            world->RegisterComponent(component.get());
        }
    }
    // Changed only after the loop, which still needs the old world to unregister from.
    m_world = world;
    for (auto& child : m_children) {
        child->SetWorldRecursive(world);
    }
}

void GameObject::Destroy()
{
    if (m_world) {
        m_world->RequestDestroy(this);
    }
}

}  // namespace engine
