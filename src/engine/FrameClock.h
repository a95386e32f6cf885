#pragma once
// The one clock of the frame loop: real time in the app, a fixed step in tests and headless runs,
// so that a 14-second boot or a 200-second time-out runs in milliseconds and exactly.

#include <chrono>

namespace engine {

class FrameClock {
public:
    virtual ~FrameClock() = default;
    // Seconds since the previous frame.
    virtual double NextDelta() = 0;
};

class FixedClock final : public FrameClock {
public:
    explicit FixedClock(double step = 1.0 / 60.0) : m_step(step) {}
    double NextDelta() override { return m_step; }

private:
    double m_step;
};

class RealClock final : public FrameClock {
public:
    double NextDelta() override
    {
        const auto now = std::chrono::steady_clock::now();
        double delta = m_started ? std::chrono::duration<double>(now - m_last).count() : 1.0 / 60.0;
        m_last = now;
        m_started = true;
        // A stall (debugger, suspended machine) must not turn into one giant step.
        return delta > kMaxDelta ? kMaxDelta : delta;
    }

private:
    static constexpr double kMaxDelta = 1.0 / 3.0;
    std::chrono::steady_clock::time_point m_last;
    bool m_started = false;
};

}  // namespace engine
