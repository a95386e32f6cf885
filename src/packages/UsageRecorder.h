#pragma once
// Records each content run into the usage document: a run is told when it starts, its playing
// time runs from the moment the launcher loses the screen to the content until it gets the screen
// back, and then one record is appended. A loss of the screen with no content started (the
// system took it) is not a run; a start that fails records nothing.
//
// The start is the wall clock (calendar days are made from it); the duration comes from the
// monotonic clock, so setting the clock while a content runs does not change its playing time.
// A run still under way when the launcher ends is not recorded: it has no end. The document is
// written off the main thread (UsageWriter).

#include "storage/UsageWriter.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class UsageRecorder {
public:
    struct Clock {
        std::function<std::int64_t()> wallSeconds;  // seconds since 1970-01-01 UTC
        std::function<std::chrono::steady_clock::time_point()> steady;
    };
    // The system's clocks.
    static Clock SystemClock();

    UsageRecorder();
    void SetClock(Clock clock) { m_clock = std::move(clock); }

    // A content was started and is expected to take the screen.
    void Starting(const std::string& content);
    // The start failed or the content never took the screen.
    void Cancel();
    void FocusLost();
    // Hands the run over to be appended when a content had the screen; false when none did.
    bool FocusRegained();
    // Waits until the runs handed over so far are written.
    void Flush() { m_writer.Flush(); }

private:
    struct Running {
        std::string content;
        std::int64_t start = 0;
        std::chrono::steady_clock::time_point since;
    };

    Clock m_clock;
    std::optional<std::string> m_starting;
    std::optional<Running> m_running;
    UsageWriter m_writer;
};
