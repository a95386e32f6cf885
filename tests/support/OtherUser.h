#pragma once
// Runs a check in a child process as an ordinary user ("nobody" when the tests run as root, who
// may read and write everything; the same user otherwise), so that file permissions apply. The
// child's exit code is the check's result; a crash comes back as 100 + the signal.

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

inline int RunAsOrdinaryUser(const std::function<int()>& check)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(90);
        }
        ::_exit(check());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}
