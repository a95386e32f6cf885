#pragma once
// Counts the launcher's failures by kind between two status reports. Every failure is a log line
// of priority warning or error (routine steps are ordinary lines), so the tally listens to the
// log and sorts each such line into a kind by the system's own words: "server", "download",
// "install", "run", "board", "storage", "report" (a status report that did not reach the
// maker), and "other" for the rest. Lines may come from any thread.

#include "engine/Log.h"

#include <map>
#include <mutex>
#include <string>
#include <string_view>

class FailureTally {
public:
    FailureTally();
    ~FailureTally();
    FailureTally(const FailureTally&) = delete;
    FailureTally& operator=(const FailureTally&) = delete;

    // The kind of a failure line.
    static std::string KindOf(std::string_view text);
    // The counts since the last Take, and a new start.
    std::map<std::string, int> Take();

private:
    void Count(engine::LogLevel level, std::string_view text);

    std::mutex m_mutex;
    std::map<std::string, int> m_counts;
    int m_listener = 0;
};
