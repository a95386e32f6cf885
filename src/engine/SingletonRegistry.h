#pragma once
// Every singleton class that has been used, so that all of them can forget their instance at
// once: a test fixture that builds a fresh world, or a full restart, must not meet the objects
// of the world before (a scene singleton's lookup is done only once per world).

#include <functional>
#include <mutex>
#include <vector>

namespace engine {

class SingletonRegistry {
public:
    // Called once per singleton class, on its first use.
    static void Add(std::function<void()> reset)
    {
        std::lock_guard lock(Mutex());
        Resets().push_back(std::move(reset));
    }

    // Drops every plain singleton and makes every scene singleton look again on its next use.
    static void ResetAll()
    {
        std::vector<std::function<void()>> resets;
        {
            std::lock_guard lock(Mutex());
            resets = Resets();
        }
        for (const auto& reset : resets) {
            reset();
        }
    }

private:
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static std::vector<std::function<void()>>& Resets()
    {
        static std::vector<std::function<void()>> resets;
        return resets;
    }
};

}  // namespace engine
