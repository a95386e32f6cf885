#pragma once
// Captures the log for a test to assert and keeps the console quiet meanwhile.

#include "engine/Log.h"

class QuietLog : public engine::LogCapture {
public:
    QuietLog() { engine::Log::SetConsoleEnabled(false); }
    ~QuietLog() { engine::Log::SetConsoleEnabled(true); }
    QuietLog(const QuietLog&) = delete;
    QuietLog& operator=(const QuietLog&) = delete;
};
