#pragma once
// Component classes by the type name used in scene and template files. The engine registers its
// elements; the launcher registers its scripts (pages, list items, feedback components).

#include "engine/Component.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;

    static void Register(std::string typeName, Factory factory);
    template <typename T>
    static void Register(std::string typeName)
    {
        Register(std::move(typeName), [] { return std::make_unique<T>(); });
    }
    static std::unique_ptr<Component> Create(std::string_view typeName);
    static bool Has(std::string_view typeName);
};

}  // namespace engine
