#pragma once
// The one plain object of class T, made on first use through T's non-public parameterless
// constructor (T befriends SingletonA<T>). A class with a public constructor cannot promise to be
// the only one, so creating it fails loudly.

#include "engine/Log.h"
#include "engine/TypeName.h"

#include <memory>
#include <mutex>
#include <stdexcept>
#include <type_traits>

namespace engine {

template <typename T>
class SingletonA {
public:
    static T* Instance()
    {
        if (!s_instance) {
            CreateInstance();
        }
        return s_instance.get();
    }

    static void CreateInstance()
    {
        std::lock_guard lock(s_lock);
        if (s_instance) {
            return;
        }
        if constexpr (std::is_constructible_v<T>) {
            throw std::logic_error(TypeName<T>() +
                                   " has at least one accesible ctor making it impossible to enforce singleton behaviour");
        } else {
            s_instance.reset(new T());
        }
    }

    // Drops the instance; the next access creates a new one (tests, and a full reset).
    static void ResetInstance()
    {
        std::lock_guard lock(s_lock);
        s_instance.reset();
    }

protected:
    SingletonA() = default;
    ~SingletonA() = default;

private:
    static inline std::unique_ptr<T> s_instance;
    static inline std::mutex s_lock;
};

}  // namespace engine
