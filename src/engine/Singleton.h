#pragma once
// The one component of class T: the first scene object carrying a T, or, when the scene has none,
// a new object "(singleton)  T" that carries one. The lookup happens once; if the instance is
// destroyed later (at shutdown), later lookups return nullptr instead of creating another.
//
// Classes derive from Singleton<T> (which is a Component) and are reached through T::Instance().

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/SingletonRegistry.h"
#include "engine/TypeName.h"
#include "engine/World.h"

#include <memory>
#include <mutex>

namespace engine {

template <typename T>
class Singleton : public Component {
public:
    static T* Instance()
    {
        std::lock_guard lock(s_lock);
        if (s_instance || s_bCreateSingleton) {
            return s_instance;
        }
        World* world = World::Current();
        if (!world) {
            return nullptr;
        }
        RegisterReset();
        s_bCreateSingleton = true;
        if (T* found = world->FindObjectOfType<T>()) {
            s_instance = found;
            return s_instance;
        }
        // The instance is known before the component wakes, so a T that asks for itself in Awake
        // gets itself rather than a second object.
        auto component = std::make_unique<T>();
        s_instance = component.get();
        GameObject* holder = world->CreateObject("(singleton)  " + TypeName<T>());
        holder->SetPersistent(true);
        holder->AddComponent(std::move(component));
        return s_instance;
    }

    // Forgets the instance so that a new world (tests) looks it up again.
    static void ResetSingleton()
    {
        std::lock_guard lock(s_lock);
        s_instance = nullptr;
        s_bCreateSingleton = false;
    }

    ~Singleton() override
    {
        std::lock_guard lock(s_lock);
        if (s_instance == this) {
            s_instance = nullptr;  // the lookup is not repeated: later accesses get nullptr
        }
    }

private:
    static void RegisterReset()
    {
        static const bool registered = (SingletonRegistry::Add([] { ResetSingleton(); }), true);
        (void)registered;
    }

    static inline T* s_instance = nullptr;
    static inline bool s_bCreateSingleton = false;
    // Recursive: creating the component runs its Awake, which may reach Instance() again.
    static inline std::recursive_mutex s_lock;
};

}  // namespace engine
