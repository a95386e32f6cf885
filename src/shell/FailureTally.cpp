/*
 * Keeps a running count per kind of the log lines whose level is not Info. The constructor
 * registers Count as a log listener; for each such line Count asks KindOf for the kind and adds
 * one to the shared map. Take hands that map over and leaves an empty one, so each line is counted
 * in one Take only. The mutex guards the map between the logging threads and the thread that takes
 * the counts.
 */
#include "shell/FailureTally.h"

#include <array>
#include <utility>

namespace {

// The first entry whose words the line holds gives its kind; the texts are the launcher's own.
constexpr std::array<std::pair<std::string_view, std::string_view>, 24> kKinds{{
    {"fleet report", "report"},
    {"download of", "download"},
    {"bytes; the shared storage has", "download"},
    {"was not installed", "install"},
    {"no install result", "install"},
    {"cannot be installed", "install"},
    {"install of", "install"},
    {"cannot start the content", "run"},
    {"RunApp", "run"},
    {"did not take the screen", "run"},
    {"is already running", "run"},
    {"NetworkError", "server"},
    {"get load error", "server"},
    {"content server", "server"},
    {"launcher check failed", "server"},
    {"content list", "server"},
    {"Thumbnail Load error", "server"},
    {"sensor board", "board"},
    {"keypad", "board"},
    {"File Write Fall", "storage"},
    {"Remove Fail", "storage"},
    {"is damaged", "storage"},
    {"cannot store", "storage"},
    {"formet error", "storage"},
}};

}  // namespace

// m_listener is declared after the mutex and the map, so both exist before the first line can
// arrive.
FailureTally::FailureTally()
    : m_listener(engine::Log::AddListener(
          [this](engine::LogLevel level, std::string_view text) { Count(level, text); }))
{
}

FailureTally::~FailureTally()
{
    // The listener captured this, so it has to be gone before the members are destroyed.
    engine::Log::RemoveListener(m_listener);
}

std::string FailureTally::KindOf(std::string_view text)
{
    // Table order decides, and case matters: "install of X: NetworkError" gives "install", because
    // that entry stands before "NetworkError".
    for (const auto& [words, kind] : kKinds) {
        if (text.find(words) != std::string_view::npos) {
            return std::string(kind);
        }
    }
    return "other";
}

std::map<std::string, int> FailureTally::Take()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_counts, {});
}

void FailureTally::Count(engine::LogLevel level, std::string_view text)
{
    if (level == engine::LogLevel::Info) {
        return;
    }
    const std::string kind = KindOf(text);
    std::lock_guard lock(m_mutex);
    ++m_counts[kind];
}
