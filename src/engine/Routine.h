#pragma once
// Routines: C++20 coroutines resumed once per frame by the RoutineScheduler, the way the pages
// write long-running work (wait a frame, wait seconds of frame time, wait until, wait for a
// routine). A Routine is move-only and owns its frame until the scheduler takes it.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

class RoutineScheduler;

// Identifies a started routine; 0 is "none".
struct RoutineHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(RoutineHandle, RoutineHandle) = default;
};

// What the innermost suspended coroutine of one started routine waits for.
struct RoutineWait {
    enum class Kind { None, Frame, Seconds, Until, Routine };
    Kind kind = Kind::None;
    double seconds = 0;
    std::function<bool()> until;
    RoutineHandle routine;
    std::coroutine_handle<> resume;
};

class [[nodiscard]] Routine {
public:
    struct promise_type {
        RoutineWait* wait = nullptr;             // shared by the root and every awaited child
        std::coroutine_handle<> continuation;    // the parent, when awaited as a child
        std::exception_ptr error;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        auto final_suspend() noexcept
        {
            struct FinalAwaiter {
                bool await_ready() noexcept { return false; }
                std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> self) noexcept
                {
                    auto parent = self.promise().continuation;
                    return parent ? parent : std::noop_coroutine();
                }
                void await_resume() noexcept {}
            };
            return FinalAwaiter{};
        }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };

    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle handle) : m_handle(handle) {}
    Routine(Routine&& other) noexcept : m_handle(std::exchange(other.m_handle, {})) {}
    Routine& operator=(Routine&& other) noexcept
    {
        if (this != &other) {
            Reset();
            m_handle = std::exchange(other.m_handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    bool Valid() const { return static_cast<bool>(m_handle); }
    bool Done() const { return !m_handle || m_handle.done(); }
    Handle Release() { return std::exchange(m_handle, {}); }

    // Awaiting a routine runs it as a child: it starts at once, and the parent goes on when it
    // ends. A child that ends without suspending does not suspend the parent, so a long chain of
    // such children cannot grow the stack (symmetric transfer is no tail call in debug builds).
    bool await_ready() const noexcept { return Done(); }
    bool await_suspend(Handle parent)
    {
        m_handle.promise().wait = parent.promise().wait;
        m_handle.resume();
        if (m_handle.done()) {
            return false;
        }
        m_handle.promise().continuation = parent;
        return true;
    }
    void await_resume()
    {
        if (m_handle && m_handle.promise().error) {
            std::rethrow_exception(m_handle.promise().error);
        }
    }

private:
    void Reset()
    {
        if (m_handle) {
            m_handle.destroy();
            m_handle = {};
        }
    }

    Handle m_handle;
};

namespace detail {
inline void Park(Routine::Handle leaf, RoutineWait&& wait)
{
    RoutineWait* slot = leaf.promise().wait;
    wait.resume = leaf;
    *slot = std::move(wait);
}
}  // namespace detail

// Resume on the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const
    {
        RoutineWait wait;
        wait.kind = RoutineWait::Kind::Frame;
        detail::Park(h, std::move(wait));
    }
    void await_resume() const noexcept {}
};

// Resume once this many seconds of frame time have passed (counted from the frame it was awaited).
struct WaitSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const
    {
        RoutineWait wait;
        wait.kind = RoutineWait::Kind::Seconds;
        wait.seconds = seconds;
        detail::Park(h, std::move(wait));
    }
    void await_resume() const noexcept {}
};

// Resume on the first frame (from the next one on) at which the condition holds.
//
// GCC 12 mishandles temporaries with non-trivial destructors in a co_await expression: it can
// copy them bitwise and destroy both copies. So this awaiter keeps its condition on the heap and
// hands it to the scheduler in await_suspend (it is trivially destructible itself), and a
// condition that captures values with destructors (a shared_ptr, a string) must be made a named
// local first: `auto done = WaitUntil(...); co_await done;`. Conditions that capture only
// references or `this` can be written inline.
class [[nodiscard]] WaitUntil {
public:
    explicit WaitUntil(std::function<bool()> condition) : m_condition(new std::function<bool()>(std::move(condition))) {}
    WaitUntil(const WaitUntil&) = delete;
    WaitUntil& operator=(const WaitUntil&) = delete;

    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const
    {
        RoutineWait wait;
        wait.kind = RoutineWait::Kind::Until;
        wait.until = std::move(*m_condition);
        delete m_condition;
        detail::Park(h, std::move(wait));
    }
    void await_resume() const noexcept {}

private:
    std::function<bool()>* m_condition;
};

// Resume once another started routine has ended (or was stopped).
struct WaitRoutine {
    RoutineHandle routine;
    bool await_ready() const noexcept { return !routine; }
    void await_suspend(Routine::Handle h) const
    {
        RoutineWait wait;
        wait.kind = RoutineWait::Kind::Routine;
        wait.routine = routine;
        detail::Park(h, std::move(wait));
    }
    void await_resume() const noexcept {}
};

}  // namespace engine
