#include "host/ProcessRunner.h"

#include "engine/Log.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>

extern char** environ;

namespace host {
namespace {

// Reads up to the first NUL: the whole of comm, but only the program path of cmdline, whose
// arguments are NUL-separated. A process that ended meanwhile gives an empty text.
std::string ReadSmallFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string text;
    std::getline(in, text, '\0');
    return text;
}

// The state letter of /proc/PID/stat: it follows the command name's closing parenthesis.
char ProcessState(const std::filesystem::path& procDir)
{
    std::ifstream in(procDir / "stat");
    std::string stat;
    std::getline(in, stat);
    // The name may hold parentheses itself, so the last one counts: in "42 (a) b) S 1" it is at 8
    // and the letter at 10.
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
}

// The launcher's environment without the service manager's notify variables: a content that
// inherited them could feed the launcher's watchdog and hide a hung launcher.
std::vector<char*> ContentEnvironment()
{
    // The entries point into environ's own strings; only the list is new.
    std::vector<char*> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        if (!text.starts_with("NOTIFY_SOCKET=") && !text.starts_with("WATCHDOG_USEC=") &&
            !text.starts_with("WATCHDOG_PID=")) {
            entries.push_back(*entry);
        }
    }
    entries.push_back(nullptr);
    return entries;
}

// The first two arguments of a process: its program, and for a script the script's path, which
// the kernel passes to the interpreter. Relative ones are taken from the process's own folder.
std::vector<std::filesystem::path> LeadingArguments(const std::filesystem::path& procDir)
{
    std::ifstream in(procDir / "cmdline", std::ios::binary);
    std::error_code ec;
    const std::filesystem::path cwd = std::filesystem::read_symlink(procDir / "cwd", ec);
    std::vector<std::filesystem::path> leading;
    std::string argument;
    while (leading.size() < 2 && std::getline(in, argument, '\0')) {
        const std::filesystem::path path(argument);
        leading.push_back(path.is_relative() && !cwd.empty() ? cwd / path : path);
    }
    return leading;
}

bool IsProcessDir(const std::filesystem::path& dir)
{
    const std::string pid = dir.filename().string();
    return !pid.empty() && std::all_of(pid.begin(), pid.end(), ::isdigit);
}

}  // namespace

bool ProcessRunner::Start(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                          const std::filesystem::path& workingDir, std::string& error)
{
    const std::filesystem::path folder = workingDir.empty() ? program.parent_path() : workingDir;
    std::vector<std::string> argv{program.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    for (std::string& arg : argv) {
        // These point into argv's strings, so argv must not change until the spawn.
        pointers.push_back(arg.data());
    }
    pointers.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!folder.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    }
    pid_t pid = 0;
    std::vector<char*> environment = ContentEnvironment();
    const int result = posix_spawn(&pid, program.c_str(), &actions, nullptr, pointers.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) {
        error = "cannot start " + program.string() + ": " + std::strerror(result);
        return false;
    }
    engine::Log::Info("started {} (process {})", program.string(), pid);
    m_children.push_back(pid);
    // While the focus is already lost, a further program brings no second loss.
    if (!m_focusLost) {
        m_focusLostPending = true;
    }
    return true;
}

void ProcessRunner::Poll()
{
    // The loss is told first even when the program ended before this frame, so every run is seen
    // as a loss followed by a regain.
    if (m_focusLostPending) {
        m_focusLostPending = false;
        // Set before the handler runs, so that a program started from inside it does not queue
        // another loss.
        m_focusLost = true;
        if (m_focusHandler) {
            m_focusHandler(false);
        }
    }
    // Asks only for the pids started here, without waiting. Zero means still running; a failed
    // wait drops the pid too, and like death by a signal it gives status -1.
    std::erase_if(m_children, [this](pid_t pid) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == 0) {
            return false;
        }
        m_lastExitStatus = done == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        engine::Log::Info("process {} ended with status {}", pid, m_lastExitStatus);
        return true;
    });
    if (m_focusLost && m_children.empty()) {
        m_focusLost = false;
        if (m_focusHandler) {
            m_focusHandler(true);
        }
    }
}

bool ProcessRunner::IsProcessRunning(const std::string& name)
{
    if (name.empty()) {
        return false;
    }
    // The kernel keeps at most 15 characters of a command name.
    const std::string shortName = name.substr(0, 15);
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator("/proc", ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        if (!IsProcessDir(it->path())) {
            continue;
        }
        std::string comm = ReadSmallFile(it->path() / "comm");
        if (!comm.empty() && comm.back() == '\n') {
            comm.pop_back();
        }
        const std::string argv0 = ReadSmallFile(it->path() / "cmdline");
        const bool named = comm == shortName || std::filesystem::path(argv0).filename() == name;
        if (named && ProcessState(it->path()) != 'Z') {
            return true;
        }
    }
    return false;
}

bool ProcessRunner::IsProgramRunning(const std::filesystem::path& program)
{
    std::error_code ec;
    if (program.empty() || !std::filesystem::exists(program, ec)) {
        return false;
    }
    const auto runs = [&program](const std::filesystem::path& candidate) {
        std::error_code same;
        return !candidate.empty() && std::filesystem::equivalent(candidate, program, same);
    };
    for (auto it = std::filesystem::directory_iterator("/proc", ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        if (!IsProcessDir(it->path())) {
            continue;
        }
        std::error_code unreadable;
        const std::filesystem::path executable = std::filesystem::read_symlink(it->path() / "exe", unreadable);
        // An argument naming the program counts only for the process the kernel named after it,
        // so a viewer or editor opened on the file is not taken for the program itself.
        std::string comm = ReadSmallFile(it->path() / "comm");
        if (!comm.empty() && comm.back() == '\n') {
            comm.pop_back();
        }
        const bool named = comm == program.filename().string().substr(0, 15);
        bool running = runs(executable);
        if (!running && named) {
            const std::vector<std::filesystem::path> leading = LeadingArguments(it->path());
            running = std::any_of(leading.begin(), leading.end(), runs);
        }
        if (running && ProcessState(it->path()) != 'Z') {
            return true;
        }
    }
    return false;
}

}  // namespace host
