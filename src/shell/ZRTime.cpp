/*
 * Derives both a date and a stopwatch from the world's clock, read in seconds, so neither moves
 * while that clock stands still. StartA takes the system time once, and each GetTime call then
 * adds the engine seconds passed since the previous reading. CountSet stores a limit and restarts
 * the stopwatch; repeated Count calls run or pause it and compare its milliseconds with that
 * limit.
 */
#include "shell/ZRTime.h"

#include "engine/World.h"

#include <fmt/format.h>

double ZRTime::EngineTime() const
{
    return HasObject() && Object().GetWorld() ? GetWorld().Time() : 0.0;
}

void ZRTime::StartA()
{
    m_date = std::chrono::system_clock::now();
    m_prevTime = EngineTime();
    m_stopWatch.emplace();
}

ZRTime::DateTime ZRTime::GetTime()
{
    const double now = EngineTime();
    // m_prevTime must move on after the addition; otherwise the next call would add the same
    // seconds again.
    m_date += std::chrono::duration_cast<TimeSpan>(std::chrono::duration<double>(now - m_prevTime));
    m_prevTime = now;
    return m_date;
}

std::string ZRTime::DisplayTime(long long nMS)
{
    // 83456 ms gives 1 minute, 83 - 60 = 23 seconds and 456 / 10 = 45 hundredths, shown as
    // 01:23:45.
    const long long minutes = nMS / 60000;
    const long long seconds = nMS / 1000 - minutes * 60;
    const long long hundredths = (nMS % 1000) / 10;
    return fmt::format("{}{}:{}{}:{}{}", nMS < 600000 ? "0" : "", minutes, seconds < 10 ? "0" : "", seconds,
                       nMS % 1000 < 100 ? "0" : "", hundredths);
}

std::array<int, 3> ZRTime::ChangeTimeArray(long long nMS)
{
    return {static_cast<int>(nMS / 3600000), static_cast<int>(nMS / 60000 % 60), static_cast<int>(nMS / 1000 % 60)};
}

double ZRTime::ElapsedMs() const
{
    if (!m_stopWatch) {
        return 0;
    }
    const double running = m_stopWatch->running ? (EngineTime() - m_stopWatch->startedAt) * 1000.0 : 0.0;
    return m_stopWatch->accumulated + running;
}

float ZRTime::GetStopWatchElapsed() const
{
    return static_cast<float>(ElapsedMs());
}

void ZRTime::StartStopWatch()
{
    if (!m_stopWatch) {
        m_stopWatch.emplace();
    }
    if (!m_stopWatch->running) {
        m_stopWatch->startedAt = EngineTime();
        m_stopWatch->running = true;
    }
}

void ZRTime::StopCount()
{
    if (m_stopWatch && m_stopWatch->running) {
        // Must come before running is cleared, because ElapsedMs adds the current stretch only
        // while running is true.
        m_stopWatch->accumulated = ElapsedMs();
        m_stopWatch->running = false;
    }
}

void ZRTime::ReStartCount()
{
    m_stopWatch.emplace();
    StartStopWatch();
}

void ZRTime::CountSet(int days, int hours, int minutes, int seconds)
{
    m_countTime = std::chrono::duration_cast<TimeSpan>(std::chrono::hours(24) * days + std::chrono::hours(hours) +
                                                       std::chrono::minutes(minutes) + std::chrono::seconds(seconds));
    ReStartCount();
}

bool ZRTime::Count(TimeSpan& span, ECountType type)
{
    if (bIsAppPaused) {
        StopCount();
    } else {
        StartStopWatch();
    }
    const auto elapsed = std::chrono::duration_cast<TimeSpan>(std::chrono::duration<double, std::milli>(ElapsedMs()));
    span = type == ECountType::Down ? m_countTime - elapsed : elapsed;
    // The limit ends an Up count too; a Down span is then zero or negative.
    if (m_countTime <= elapsed) {
        StopCount();
        return false;
    }
    return true;
}

bool ZRTime::Count(ECountType type)
{
    TimeSpan span{};
    return Count(span, type);
}

void ZRTime::OnDestroy()
{
    m_stopWatch.reset();
}
