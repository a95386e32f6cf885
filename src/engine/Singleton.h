#pragma once
// The one component of class T: the first scene object carrying a T, or, when the scene has none,
// a new object "(singleton)  T" that carries one. The lookup happens once; if the instance is
// destroyed later (at shutdown), later lookups return nullptr instead of creating another.
//
// Classes derive from Singleton<T> (which is a Component) and are reached through T::Instance().

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/TypeName.h"
#include "engine/World.h"

#include <mutex>

namespace engine {

template <typename T>
class Singleton : public Component {
public:
    static T* Instance()
    {
        std::lock_guard lock(s_lock);
        if (s_instance) {
            return s_instance;
        }
        if (s_bCreateSingleton) {
            return s_instance;
        }
        World* world = World::Current();
        if (!world) {
            return nullptr;
        }
        s_bCreateSingleton = true;
        s_world = world;
        const std::vector<T*> found = world->FindObjectsOfType<T>();
        if (!found.empty()) {
            s_instance = found.front();
        } else {
            GameObject* holder = world->CreateObject("(singleton)  " + TypeName<T>());
            holder->SetPersistent(true);
            s_instance = holder->AddComponent<T>();
        }
        return s_instance;
    }

    // Forgets the instance so that a new world (tests) looks it up again.
    static void ResetSingleton()
    {
        std::lock_guard lock(s_lock);
        s_instance = nullptr;
        s_bCreateSingleton = false;
        s_world = nullptr;
    }

    ~Singleton() override
    {
        std::lock_guard lock(s_lock);
        if (s_instance == this) {
            s_instance = nullptr;  // the lookup is not repeated: later accesses get nullptr
        }
    }

private:
    static inline T* s_instance = nullptr;
    static inline bool s_bCreateSingleton = false;
    static inline World* s_world = nullptr;
    static inline std::mutex s_lock;
};

}  // namespace engine
