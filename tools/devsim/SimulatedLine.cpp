/*
 * Runs the simulator's end of a pseudo-terminal and keeps a symbolic link aimed at the other end.
 * Appear sets both up and Vanish takes both down; m_master is -1 while the line is down, and Write
 * and ReadLines check it before they touch a descriptor. Bytes that ReadLines takes in but cannot
 * yet return as a line wait in m_pending for a later call.
 */
#include "SimulatedLine.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace devsim {

SimulatedLine::SimulatedLine(std::string name, std::filesystem::path linkPath)
    : m_name(std::move(name)), m_linkPath(std::move(linkPath))
{
}

SimulatedLine::~SimulatedLine()
{
    Vanish();
}

bool SimulatedLine::Appear(std::string& error)
{
    Vanish();
    termios tio {};
    cfmakeraw(&tio);
    cfsetispeed(&tio, B115200);
    cfsetospeed(&tio, B115200);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    char path[256] = {};
    if (::openpty(&m_master, &m_slave, path, &tio, nullptr) != 0) {
        error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
        m_master = m_slave = -1;
        return false;
    }
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    m_devicePath = path;
    ++m_generation;
    // A half line from the previous terminal must not be joined to the first line of the new one.
    m_pending.clear();

    // Replace the link in one step, so the launcher never sees it missing while the line is up.
    std::error_code ec;
    std::filesystem::create_directories(m_linkPath.parent_path(), ec);
    // create_symlink fails on a name that exists, while rename replaces one, hence the detour
    // through a second name.
    const std::filesystem::path temporary = m_linkPath.string() + ".new";
    std::filesystem::remove(temporary, ec);
    std::filesystem::create_symlink(m_devicePath, temporary, ec);
    if (!ec) {
        std::filesystem::rename(temporary, m_linkPath, ec);
    }
    if (ec) {
        error = "cannot link " + m_linkPath.string() + " to " + m_devicePath + ": " + ec.message();
        Vanish();
        return false;
    }
    return true;
}

void SimulatedLine::Vanish()
{
    if (m_master < 0) {
        return;
    }
    std::error_code ec;
    // The link goes first, so that nobody opens a terminal through it that is about to close.
    std::filesystem::remove(m_linkPath, ec);
    ::close(m_slave);
    ::close(m_master);
    m_master = m_slave = -1;
    m_devicePath.clear();
}

bool SimulatedLine::Write(std::string_view bytes)
{
    while (m_master >= 0 && !bytes.empty()) {
        const ssize_t n = ::write(m_master, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            pollfd pfd {m_master, POLLOUT, 0};
            // Waits up to 200 ms each time the terminal is full; on a timeout part of the bytes
            // may already be sent.
            if (::poll(&pfd, 1, 200) <= 0) {
                return false;
            }
        } else {
            return false;
        }
    }
    return m_master >= 0;
}

std::vector<std::string> SimulatedLine::ReadLines()
{
    std::vector<std::string> lines;
    if (m_master < 0) {
        return lines;
    }
    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        m_pending.append(buffer, static_cast<std::size_t>(n));
    }
    std::size_t end;
    // With "ab\r\ncd" pending, this returns "ab" and keeps "cd" for the next call.
    while ((end = m_pending.find('\n')) != std::string::npos) {
        std::string line = m_pending.substr(0, end);
        m_pending.erase(0, end + 1);
        std::erase(line, '\r');
        lines.push_back(std::move(line));
    }
    // A launcher that writes without line ends must not grow the buffer without end.
    if (m_pending.size() > 4096) {
        m_pending.clear();
    }
    return lines;
}

}  // namespace devsim
