// The launcher under a service manager's watchdog: the test stands in for the manager with a
// datagram socket named in NOTIFY_SOCKET, runs the real program headless, and blocks its main loop
// in the middle of the run with a screenshot written into a FIFO that nobody reads yet. The FIFO
// is made once the run has begun: a script that names one from the start is refused.

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

class NotifySocket {
public:
    explicit NotifySocket(const std::filesystem::path& path) : m_path(path)
    {
        m_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        m_bound = m_fd >= 0 && ::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~NotifySocket()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    NotifySocket(const NotifySocket&) = delete;
    NotifySocket& operator=(const NotifySocket&) = delete;

    bool Bound() const { return m_bound; }

    // The next notice, or nothing when none came within the time.
    std::optional<std::string> Receive(int timeoutMs)
    {
        pollfd ready {m_fd, POLLIN, 0};
        if (::poll(&ready, 1, timeoutMs) != 1) {
            return std::nullopt;
        }
        char buffer[4096];
        const ssize_t n = ::recv(m_fd, buffer, sizeof(buffer), 0);
        return n < 0 ? std::nullopt : std::optional<std::string>(std::string(buffer, static_cast<std::size_t>(n)));
    }

private:
    std::filesystem::path m_path;
    int m_fd = -1;
    bool m_bound = false;
};

pid_t StartLauncher(const std::filesystem::path& dir, const std::filesystem::path& notifySocket,
                    const std::vector<std::string>& arguments)
{
    const pid_t pid = ::fork();
    if (pid != 0) {
        return pid;
    }
    // The child: its own working folder (the development settings keep their files under it) and
    // its output in a file the test shows when it fails.
    const int out = ::open((dir / "launcher.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || ::chdir(dir.c_str()) != 0) {
        ::_exit(127);
    }
    ::dup2(out, STDOUT_FILENO);
    ::dup2(out, STDERR_FILENO);
    ::setenv("NOTIFY_SOCKET", notifySocket.c_str(), 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::string program = std::string(VLX_BINARY_DIR) + "/vlx-launcher";
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
}

std::string ReadAll(const std::filesystem::path& file)
{
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ServiceWatchdogTest, NotifiesEveryFrameAndFallsSilentWhileTheMainLoopIsBlocked)
{
    const TempDir dir;
    NotifySocket manager(dir.Path() / "notify");
    ASSERT_TRUE(manager.Bound()) << std::strerror(errno);
    const std::filesystem::path blocker = dir.Path() / "blocker.png";
    {
        std::ofstream script(dir.Path() / "script.txt");
        script << "2 screenshot " << blocker.string() << "\n";
    }
    // 3 s of the fixed 1/60 s clock: 180 frames; the main loop blocks in the one at 2 s.
    const pid_t launcher =
        StartLauncher(dir.Path(), dir.Path() / "notify", {"--headless", "--seconds", "3", "--script", "script.txt"});
    ASSERT_GT(launcher, 0);
    const int kPatienceMs = 120000;

    std::vector<std::string> notices;
    auto watchdogCount = [&notices] {
        return std::count_if(notices.begin(), notices.end(),
                             [](const std::string& notice) { return notice.find("WATCHDOG=1") != std::string::npos; });
    };
    // The first frame is done, so the script was read; 119 frames remain before the screenshot.
    const auto first = manager.Receive(kPatienceMs);
    ASSERT_TRUE(first) << "no notice\n" << ReadAll(dir.Path() / "launcher.log");
    notices.push_back(*first);
    ASSERT_EQ(::mkfifo(blocker.c_str(), 0600), 0) << std::strerror(errno);
    while (watchdogCount() < 120) {
        const auto notice = manager.Receive(kPatienceMs);
        ASSERT_TRUE(notice) << "no notice after " << watchdogCount() << "\n" << ReadAll(dir.Path() / "launcher.log");
        notices.push_back(*notice);
    }
    EXPECT_EQ(notices.front(), "READY=1\nWATCHDOG=1");
    // The frame that blocks may still notify before it writes; after it nothing comes while the
    // FIFO is unread.
    while (const auto notice = manager.Receive(3000)) {
        notices.push_back(*notice);
        ASSERT_LE(watchdogCount(), 121) << "notices go on while the main loop is blocked";
    }
    int status = 0;
    ASSERT_EQ(::waitpid(launcher, &status, WNOHANG), 0) << "the launcher ended instead of blocking";

    // Reading the FIFO lets the frame finish; the loop turns again until the run's end.
    const int fifo = ::open(blocker.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fifo, 0) << std::strerror(errno);
    char buffer[65536];
    while (::read(fifo, buffer, sizeof(buffer)) > 0) {
    }
    ::close(fifo);
    while (notices.back() != "STOPPING=1") {
        const auto notice = manager.Receive(kPatienceMs);
        ASSERT_TRUE(notice) << "no notice after " << watchdogCount() << "\n" << ReadAll(dir.Path() / "launcher.log");
        notices.push_back(*notice);
    }
    ASSERT_EQ(::waitpid(launcher, &status, 0), launcher);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadAll(dir.Path() / "launcher.log");
    EXPECT_EQ(watchdogCount(), 180);
    EXPECT_EQ(notices.size(), 181u);  // every frame's notice and the one at the end
}

}  // namespace
