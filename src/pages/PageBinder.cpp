/*
 * Turns names and paths into scene objects for a page. The first failed lookup in a chain goes
 * through Missing, which logs it and marks the binder incomplete, while the caller gets nullptr
 * and can hand it straight to the next lookup.
 */
#include "pages/PageBinder.h"

#include "engine/Log.h"
#include "engine/World.h"

engine::GameObject* PageBinder::Find(std::string_view name)
{
    engine::World* world = engine::World::Current();
    engine::GameObject* found = world ? world->FindByName(name) : nullptr;
    if (!found) {
        Missing("no scene object \"" + std::string(name) + "\"");
    }
    return found;
}

engine::GameObject* PageBinder::Child(engine::GameObject* parent, std::string_view path)
{
    if (!parent) {
        return nullptr;
    }
    engine::GameObject* found = parent->Find(path);
    if (!found) {
        Missing("no scene object \"" + parent->Path() + "/" + std::string(path) + "\"");
    }
    return found;
}

engine::GameObject* PageBinder::ChildAt(engine::GameObject* parent, std::size_t index)
{
    if (!parent) {
        return nullptr;
    }
    engine::GameObject* found = parent->Child(index);
    if (!found) {
        Missing("\"" + parent->Path() + "\" has no child " + std::to_string(index));
    }
    return found;
}

void PageBinder::Missing(const std::string& what)
{
    // Nothing sets this back to true, so one miss counts for the binder's whole life.
    m_complete = false;
    engine::Log::Error("{}: {}", m_page, what);
}
