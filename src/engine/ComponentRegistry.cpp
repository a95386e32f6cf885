/*
 * Keeps one process-wide table from type names to factories, filled with the engine's own elements
 * on first use and guarded by a mutex.
 */
#include "engine/ComponentRegistry.h"

#include "engine/AudioSource.h"
#include "engine/BoxCollider2D.h"
#include "engine/Camera.h"
#include "engine/Controls.h"
#include "engine/Image.h"
#include "engine/Text.h"

#include <map>
#include <mutex>

namespace engine {
namespace {

struct Registry {
    std::mutex mutex;
    // std::less<> lets find and contains take a string_view without building a string.
    std::map<std::string, ComponentRegistry::Factory, std::less<>> factories;

    Registry()
    {
        Add<Image>("Image");
        Add<RawImage>("RawImage");
        Add<Text>("Text");
        Add<Toggle>("Toggle");
        Add<Slider>("Slider");
        Add<Dropdown>("Dropdown");
        Add<BoxCollider2D>("BoxCollider2D");
        Add<Mask>("Mask");
        Add<AudioSource>("AudioSource");
        Add<Camera>("Camera");
    }

    template <typename T>
    void Add(const char* name)
    {
        factories.emplace(name, [] { return std::make_unique<T>(); });
    }
};

Registry& Get()
{
    // Built on the first call, so a registration made during static initialisation elsewhere still
    // finds a complete table.
    static Registry registry;
    return registry;
}

}  // namespace

void ComponentRegistry::Register(std::string typeName, Factory factory)
{
    Registry& registry = Get();
    std::lock_guard lock(registry.mutex);
    // Assignment replaces an earlier factory of that name, built-in ones included.
    registry.factories[std::move(typeName)] = std::move(factory);
}

std::unique_ptr<Component> ComponentRegistry::Create(std::string_view typeName)
{
    Registry& registry = Get();
    std::lock_guard lock(registry.mutex);
    const auto it = registry.factories.find(typeName);
    // The factory runs under the lock, and the mutex is not recursive, so a component's
    // constructor must not call the registry.
    return it == registry.factories.end() ? nullptr : it->second();
}

bool ComponentRegistry::Has(std::string_view typeName)
{
    Registry& registry = Get();
    std::lock_guard lock(registry.mutex);
    return registry.factories.contains(typeName);
}

}  // namespace engine
