#pragma once
// Looks up a page's scene objects once, in its StartA, and logs every one that is missing with
// the page's name and the path it looked for, so a renamed object fails loudly at start-up
// rather than on the operator's first shot. A lookup below a missing object gives nullptr
// without a second message.

#include "engine/GameObject.h"
#include "engine/TypeName.h"

#include <string>
#include <string_view>

class PageBinder {
public:
    explicit PageBinder(std::string page) : m_page(std::move(page)) {}

    // The first object with this name anywhere in the scene.
    engine::GameObject* Find(std::string_view name);
    // An object by a path relative to parent.
    engine::GameObject* Child(engine::GameObject* parent, std::string_view path);
    // Child number index of parent.
    engine::GameObject* ChildAt(engine::GameObject* parent, std::size_t index);

    template <typename T>
    T* Get(engine::GameObject* object)
    {
        if (!object) {
            return nullptr;
        }
        T* component = object->GetComponent<T>();
        if (!component) {
            Missing(object->Path() + " has no " + engine::TypeName<T>());
        }
        return component;
    }

    // False when anything was missing.
    bool Complete() const { return m_complete; }

private:
    void Missing(const std::string& what);

    std::string m_page;
    bool m_complete = true;
};
