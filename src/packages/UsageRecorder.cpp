/*
 * Turns the launcher's focus changes into usage records. Starting notes a content, FocusLost makes
 * it the running one with both clock readings, and FocusRegained measures the time and hands the
 * run to the writer; calls outside this order record nothing.
 */
#include "packages/UsageRecorder.h"

#include "storage/UsageLog.h"

#include <algorithm>
#include <ctime>

UsageRecorder::Clock UsageRecorder::SystemClock()
{
    return {[] { return static_cast<std::int64_t>(std::time(nullptr)); }, [] { return std::chrono::steady_clock::now(); }};
}

UsageRecorder::UsageRecorder() : m_clock(SystemClock()), m_writer([] { return UsageLog::DocumentPath(); }) {}

void UsageRecorder::Starting(const std::string& content)
{
    m_starting = content;
}

void UsageRecorder::Cancel()
{
    m_starting.reset();
}

void UsageRecorder::FocusLost()
{
    if (!m_starting) {
        return;
    }
    m_running = Running{std::move(*m_starting), m_clock.wallSeconds(), m_clock.steady()};
    // Moving the text out leaves the optional filled, so it is emptied here; otherwise the next
    // loss of focus would begin another run.
    m_starting.reset();
}

bool UsageRecorder::FocusRegained()
{
    if (!m_running) {
        return false;
    }
    const auto played = std::chrono::duration_cast<std::chrono::milliseconds>(m_clock.steady() - m_running->since);
    const UsageRun run{std::move(m_running->content), m_running->start, std::max<std::int64_t>(0, played.count())};
    m_running.reset();
    m_writer.Add(run);
    return true;
}
