#pragma once
// Starts contents as child processes and tells the launcher when it loses and regains the screen:
// focus is lost when a program starts and regained when the last one it started has ended, by
// watching the process itself, so this works with and without a window system. Also finds running
// processes by name, and the processes running one program file (the desktop's check before it
// starts a content a second time).

#include <filesystem>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace host {

class ProcessRunner {
public:
    ProcessRunner() = default;
    ProcessRunner(const ProcessRunner&) = delete;
    ProcessRunner& operator=(const ProcessRunner&) = delete;
    // Programs still running are left running; they are the operator's content, not ours.
    ~ProcessRunner() = default;

    // Starts program with the arguments in workingDir (the program's own folder when empty). The
    // program is started directly, never through a shell. False, with error set, when it cannot.
    bool Start(const std::filesystem::path& program, const std::vector<std::string>& arguments,
               const std::filesystem::path& workingDir, std::string& error);
    // A program started here still runs.
    bool IsRunning() const { return !m_children.empty(); }
    int LastExitStatus() const { return m_lastExitStatus; }

    void SetFocusHandler(std::function<void(bool focused)> handler) { m_focusHandler = std::move(handler); }
    // Reaps programs that ended and delivers the focus changes; main thread, once per frame.
    void Poll();

    // Whether a process of that name runs: its command name (as the system shortens it) or the
    // file name of its program. Zombies do not count.
    static bool IsProcessRunning(const std::string& name);
    // Whether a process runs this very program file: its executable, or a script it interprets.
    // A program of the same name in another folder does not count. Zombies do not count.
    static bool IsProgramRunning(const std::filesystem::path& program);

private:
    std::vector<pid_t> m_children;
    bool m_focusLostPending = false;
    bool m_focusLost = false;
    int m_lastExitStatus = 0;
    std::function<void(bool)> m_focusHandler;
};

}  // namespace host
