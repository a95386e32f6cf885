#pragma once
// The platform log: ordinary lines, warnings and errors; the launcher writes its messages into it
// word for word, so tests and operators can look for them. A warning or an error is something the
// operator or a technician must act on (a server that cannot be reached, a missing board, a failed
// install); routine steps stay ordinary lines whatever they report, so that a day's failures are
// the lines of priority warning and above.
// Lines go to standard error (and a file when one is set), or to the platform's system log when
// one is set in place of standard error; tests capture them to assert texts.

#include <fmt/format.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    static void Write(LogLevel level, std::string_view text);
    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }

    template <typename... Args>
    static void Info(fmt::format_string<Args...> format, Args&&... args)
    {
        Write(LogLevel::Info, fmt::format(format, std::forward<Args>(args)...));
    }
    template <typename... Args>
    static void Warning(fmt::format_string<Args...> format, Args&&... args)
    {
        Write(LogLevel::Warning, fmt::format(format, std::forward<Args>(args)...));
    }
    template <typename... Args>
    static void Error(fmt::format_string<Args...> format, Args&&... args)
    {
        Write(LogLevel::Error, fmt::format(format, std::forward<Args>(args)...));
    }

    // The switchable error log, called ZRUtils::LogError in the shell: error lines written only
    // while the switch is on. The layers below the shell (the serial transports) report through it
    // too, and the COM-port reader does so from its own thread, hence the atomic switch.
    static inline std::atomic<bool> errorSwitch {true};
    static void SwitchedError(std::string_view text)
    {
        if (errorSwitch) {
            Write(LogLevel::Error, text);
        }
    }
    template <typename... Args>
    static void SwitchedError(fmt::format_string<Args...> format, Args&&... args)
    {
        if (errorSwitch) {
            Write(LogLevel::Error, fmt::format(format, std::forward<Args>(args)...));
        }
    }

    // Lines below this level are not printed (they are still captured).
    static void SetConsoleEnabled(bool enabled);
    // Also append every line to this file; an empty path stops it. A file that cannot be opened
    // for appending (a read-only folder, a directory, a FIFO) is not used: returns false with the
    // reason in error, and the log goes on without a file.
    static bool SetFile(const std::string& path, std::string* error = nullptr);
    // Sends every line to the system log instead of standard error (which, under a service
    // manager, would carry the same lines there a second time); an empty sink restores standard
    // error. The sink may be called from any thread, one line at a time.
    using SystemSink = std::function<void(LogLevel level, std::string_view text)>;
    static void SetSystemSink(SystemSink sink);
    // Also hands every line to listener, from the thread that wrote it and under the log's lock,
    // so a listener must be quick and must not log. Returns the id that removes it again.
    using Listener = std::function<void(LogLevel level, std::string_view text)>;
    static int AddListener(Listener listener);
    static void RemoveListener(int id);

    // Makes the log's state now if it is not made yet: an exit handler registered after this may
    // still log, as the state is torn down only after it has run.
    static void Prepare();
};

// Collects every log line while it lives; the lines of concurrent threads are kept too.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> Lines() const;
    bool Contains(std::string_view text) const;
    bool ContainsError(std::string_view text) const;
    void Clear();

private:
    friend class Log;
    void Add(LogLevel level, std::string_view text);

    mutable std::mutex m_mutex;
    std::vector<LogLine> m_lines;
};

}  // namespace engine
