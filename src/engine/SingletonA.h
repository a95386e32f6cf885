#pragma once
// The one plain object of class T, made on first use through T's non-public parameterless
// constructor (T befriends SingletonA<T>). A class with any public constructor cannot promise to
// be the only one, so creating it fails loudly. Singletons cannot be copied.

#include "engine/Log.h"
#include "engine/SingletonRegistry.h"
#include "engine/TypeName.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

namespace engine {

namespace detail {

// Converts to any argument type but T itself (by value, const reference or rvalue reference), so
// is_constructible<T, AnyArgument<T>, ...> asks whether T has a public constructor with that many
// parameters. T's own copy and move constructors are asked for separately.
template <typename T>
struct AnyArgument {
    template <typename U, typename = std::enable_if_t<!std::is_same_v<std::remove_cvref_t<U>, T>>>
    operator U() const;
};

template <typename T, std::size_t... Index>
constexpr bool PublicConstructorOfArity(std::index_sequence<Index...>)
{
    return std::is_constructible_v<T, decltype((void(Index), AnyArgument<T>{}))...>;
}

// Whether code outside T can construct it: a public default, copy or move constructor, or a
// public constructor of up to kMaxArity parameters taken by value or by const or rvalue reference.
// The language cannot list a class's constructors, so a public constructor taking a non-const
// lvalue reference or more parameters than that goes unseen.
template <typename T>
constexpr bool HasPublicConstructor()
{
    constexpr std::size_t kMaxArity = 6;
    return std::is_default_constructible_v<T> || std::is_copy_constructible_v<T> ||
           std::is_move_constructible_v<T> ||
           []<std::size_t... Arity>(std::index_sequence<Arity...>) {
               return (PublicConstructorOfArity<T>(std::make_index_sequence<Arity + 1>{}) || ...);
           }(std::make_index_sequence<kMaxArity>{});
}

}  // namespace detail

template <typename T>
class SingletonA {
public:
    // After creation the instance is read without taking the lock.
    static T* Instance()
    {
        T* instance = s_instance.load(std::memory_order_acquire);
        return instance ? instance : CreateInstance();
    }

    // Creates the instance unless it exists. While T's constructor runs, a lookup of T from that
    // constructor gets nullptr: there is no instance yet, and making a second one would be worse.
    static T* CreateInstance()
    {
        std::lock_guard lock(s_lock);
        if (T* instance = s_instance.load(std::memory_order_acquire)) {
            return instance;
        }
        if constexpr (detail::HasPublicConstructor<T>()) {
            const std::string message =
                TypeName<T>() + " has at least one accesible ctor making it impossible to enforce singleton behaviour";
            Log::Error(message);
            throw std::logic_error(message);
        } else {
            if (s_creating) {
                return nullptr;
            }
            static const bool registered = (SingletonRegistry::Add([] { ResetInstance(); }), true);
            (void)registered;
            struct CreatingScope {
                CreatingScope() { s_creating = true; }
                ~CreatingScope() { s_creating = false; }
                CreatingScope(const CreatingScope&) = delete;
                CreatingScope& operator=(const CreatingScope&) = delete;
            };
            std::unique_ptr<T> created;
            {
                CreatingScope scope;
                created.reset(new T());
            }
            s_owner = std::move(created);
            s_instance.store(s_owner.get(), std::memory_order_release);
            return s_owner.get();
        }
    }

    // Drops the instance; the next access creates a new one (tests, and a full reset).
    static void ResetInstance()
    {
        std::unique_ptr<T> dropped;
        {
            std::lock_guard lock(s_lock);
            s_instance.store(nullptr, std::memory_order_release);
            dropped = std::move(s_owner);
        }
    }

    SingletonA(const SingletonA&) = delete;
    SingletonA& operator=(const SingletonA&) = delete;

protected:
    SingletonA() = default;
    ~SingletonA() = default;

private:
    static inline std::unique_ptr<T> s_owner;
    static inline std::atomic<T*> s_instance = nullptr;
    static inline bool s_creating = false;
    static inline std::recursive_mutex s_lock;
};

}  // namespace engine
