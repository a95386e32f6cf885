#pragma once
// The launcher's running clock and a count-up / count-down timer. The clock starts at the UTC
// time of StartA and then follows engine time, so it stops with the frame loop; the stopwatch
// also counts engine time, which keeps pages' timers exact under the fixed test clock.

#include "engine/Singleton.h"

#include <array>
#include <chrono>
#include <optional>
#include <string>

class ZRTime : public engine::Singleton<ZRTime> {
public:
    using DateTime = std::chrono::system_clock::time_point;
    using TimeSpan = std::chrono::system_clock::duration;

    enum class ECountType : std::int32_t { Up = 0, Down = 1 };

    // When true, counting stops.
    static inline bool bIsAppPaused = false;

    void StartA();
    DateTime GetTime();

    // Minutes, seconds and hundredths of a millisecond count, "mm:ss:hh".
    static std::string DisplayTime(long long nMS);
    // Hours, minutes within the hour, seconds within the minute.
    static std::array<int, 3> ChangeTimeArray(long long nMS);

    float GetStopWatchElapsed() const;
    void StopCount();
    void ReStartCount();
    void CountSet(int days, int hours, int minutes, int seconds);
    // False once the set time is up (and the stopwatch stops); span is what is left (Down) or
    // what has passed (Up).
    bool Count(TimeSpan& span, ECountType type);
    bool Count(ECountType type);

    void OnDestroy() override;

private:
    // A stopwatch over engine time, in milliseconds.
    struct StopWatch {
        double startedAt = 0;
        double accumulated = 0;
        bool running = false;
    };

    double EngineTime() const;
    double ElapsedMs() const;
    void StartStopWatch();

    double m_prevTime = 0;
    DateTime m_date{};
    TimeSpan m_countTime{};
    std::optional<StopWatch> m_stopWatch;
};
