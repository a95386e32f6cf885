/*
 * Hands each log line, on the thread that wrote it, to the system sink or standard error, then to
 * the file, the live captures and the listeners. These destinations sit in one shared state made
 * on first use. Write holds its mutex for the whole delivery, so none of them can be replaced or
 * removed halfway through a line, and a sink or listener that logs would wait on a lock its own
 * thread holds.
 */
#include "engine/Log.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <sys/stat.h>

namespace engine {
namespace {

struct LogState {
    std::mutex mutex;
    std::vector<LogCapture*> captures;
    std::shared_ptr<spdlog::logger> console = spdlog::stderr_color_mt("vlx");
    std::shared_ptr<spdlog::logger> file;
    Log::SystemSink system;
    std::vector<std::pair<int, Log::Listener>> listeners;
    int nextListener = 1;
    // Atomic because SetConsoleEnabled changes it without taking the mutex.
    std::atomic<bool> consoleEnabled{true};

    LogState() { console->set_pattern("%H:%M:%S.%e %^%l%$ %v"); }
};

LogState& State()
{
    static LogState state;
    return state;
}

}  // namespace

void Log::Write(LogLevel level, std::string_view text)
{
    LogState& state = State();
    const auto spdLevel = level == LogLevel::Error     ? spdlog::level::err
                          : level == LogLevel::Warning ? spdlog::level::warn
                                                       : spdlog::level::info;
    std::lock_guard lock(state.mutex);
    // The console switch is tested only when there is no system sink, so turning the console off
    // silences neither that sink nor the file, captures and listeners.
    if (state.system) {
        state.system(level, text);
    } else if (state.consoleEnabled) {
        // The text is an argument, not the format, so braces in a message are printed as they
        // stand.
        state.console->log(spdLevel, "{}", text);
    }
    if (state.file) {
        state.file->log(spdLevel, "{}", text);
    }
    for (LogCapture* capture : state.captures) {
        capture->Add(level, text);
    }
    for (const auto& [id, listener] : state.listeners) {
        listener(level, text);
    }
}

void Log::Prepare()
{
    State();
}

int Log::AddListener(Listener listener)
{
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    // Ids are not reused: after 1 and 2 are given out and 1 is removed, the next is 3.
    const int id = state.nextListener++;
    state.listeners.emplace_back(id, std::move(listener));
    return id;
}

void Log::RemoveListener(int id)
{
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    std::erase_if(state.listeners, [id](const auto& entry) { return entry.first == id; });
}

void Log::SetConsoleEnabled(bool enabled)
{
    State().consoleEnabled = enabled;
}

void Log::SetSystemSink(SystemSink sink)
{
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    state.system = std::move(sink);
}

bool Log::SetFile(const std::string& path, std::string* error)
{
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    // The old file is closed before the new path is tried, so a failure below leaves no file in
    // use, not the previous one.
    if (state.file) {
        state.file->flush();
        state.file.reset();
    }
    if (path.empty()) {
        return true;
    }
    // Opening a FIFO to append would wait for a reader; only a regular file (or none yet) is used.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        if (error) {
            *error = "cannot use " + path + " as the log file: it is not a regular file";
        }
        return false;
    }
    try {
        // Built directly and not through spdlog's registry, so a later call can use the same
        // logger name again.
        auto file = std::make_shared<spdlog::logger>(
            "vlx-file", std::make_shared<spdlog::sinks::basic_file_sink_mt>(path));
        file->set_pattern("%Y-%m-%d %H:%M:%S.%e %l %v");
        // Write sends nothing below info, so each line is flushed as it is written.
        file->flush_on(spdlog::level::info);
        state.file = std::move(file);
    } catch (const spdlog::spdlog_ex& e) {
        if (error) {
            *error = "cannot use " + path + " as the log file: " + e.what();
        }
        return false;
    }
    return true;
}

LogCapture::LogCapture()
{
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    state.captures.push_back(this);
}

LogCapture::~LogCapture()
{
    // Waits for a Write in progress, so no line is handed to a capture that is already gone.
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    std::erase(state.captures, this);
}

void LogCapture::Add(LogLevel level, std::string_view text)
{
    // Taken while Write holds the state's mutex; the readers below take only this one.
    std::lock_guard lock(m_mutex);
    m_lines.push_back({level, std::string(text)});
}

std::vector<LogLine> LogCapture::Lines() const
{
    std::lock_guard lock(m_mutex);
    return m_lines;
}

bool LogCapture::Contains(std::string_view text) const
{
    std::lock_guard lock(m_mutex);
    return std::any_of(m_lines.begin(), m_lines.end(),
                       [&](const LogLine& line) { return line.text.find(text) != std::string::npos; });
}

bool LogCapture::ContainsError(std::string_view text) const
{
    std::lock_guard lock(m_mutex);
    return std::any_of(m_lines.begin(), m_lines.end(), [&](const LogLine& line) {
        return line.level == LogLevel::Error && line.text.find(text) != std::string::npos;
    });
}

void LogCapture::Clear()
{
    std::lock_guard lock(m_mutex);
    m_lines.clear();
}

}  // namespace engine
