/*
 * Opens a serial line as a non-blocking file descriptor, sets it up through termios and moves raw
 * bytes in both directions. Open takes the new descriptor into the object only after the setup
 * steps succeeded, so the object holds either a configured line or none. Read drains what is
 * queued, while Write sleeps in poll when the output queue is full. A failed Read or Write reports
 * its cause in a text and leaves the port open until Close.
 */
#include "host/SerialPort.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace host {
namespace {

// The termios constants are codes rather than the rates themselves, hence the table. 0 marks an
// unknown rate; it is also B0, which asks for a hang-up, so it must not reach cfsetospeed.
speed_t SpeedOf(int baudRate)
{
    switch (baudRate) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 921600: return B921600;
    default: return 0;
    }
}

std::string Describe(const std::string& what, const std::string& path, int error)
{
    return what + " " + path + ": " + std::strerror(error);
}

// Fills the termios settings; returns an empty text or what is not supported.
std::string Configure(termios& tio, const SerialPort::Settings& settings)
{
    const speed_t speed = SpeedOf(settings.baudRate);
    if (speed == 0) {
        return "unsupported baud rate " + std::to_string(settings.baudRate);
    }
    // Raw mode comes first because it sets the character size and parity bits too, and would undo
    // the choices below.
    cfmakeraw(&tio);
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    // CSIZE is a field of several bits, and raw mode has set it to CS8: OR-ing in CS7 without
    // clearing it first would leave CS8.
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS);
    // CLOCAL ignores the modem control lines, CREAD enables the receiver.
    tio.c_cflag |= CLOCAL | CREAD;
    switch (settings.dataBits) {
    case 5: tio.c_cflag |= CS5; break;
    case 6: tio.c_cflag |= CS6; break;
    case 7: tio.c_cflag |= CS7; break;
    case 8: tio.c_cflag |= CS8; break;
    default: return "unsupported data bits " + std::to_string(settings.dataBits);
    }
    switch (settings.parity) {
    case SerialPort::Parity::None: break;
    case SerialPort::Parity::Odd: tio.c_cflag |= PARENB | PARODD; break;
    case SerialPort::Parity::Even: tio.c_cflag |= PARENB; break;
    // CMSPAR makes the parity bit constant, and PARODD then picks 1 (mark) instead of 0 (space).
    case SerialPort::Parity::Mark: tio.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case SerialPort::Parity::Space: tio.c_cflag |= PARENB | CMSPAR; break;
    }
    switch (settings.stopBits) {
    case SerialPort::StopBits::One: break;
    case SerialPort::StopBits::Two: tio.c_cflag |= CSTOPB; break;
    case SerialPort::StopBits::None:
    case SerialPort::StopBits::OnePointFive: return "unsupported stop bits";
    }
    // With O_NONBLOCK and VMIN 1 "no data" reads as EAGAIN and a hang-up as 0, so they differ.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    return {};
}

}  // namespace

SerialPort::SerialPort(SerialPort&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_path(std::move(other.m_path))
{
}

SerialPort& SerialPort::operator=(SerialPort&& other) noexcept
{
    if (this != &other) {
        // The line held so far would leak if its descriptor were overwritten.
        Close();
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
    }
    return *this;
}

SerialPort::~SerialPort()
{
    Close();
}

bool SerialPort::Open(const std::string& path, const Settings& settings, std::string& error)
{
    Close();
    // O_NOCTTY keeps the line from becoming the launcher's controlling terminal, and O_CLOEXEC
    // keeps programs it starts from inheriting the descriptor.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = Describe("cannot open", path, errno);
        return false;
    }
    termios tio {};
    if (::tcgetattr(fd, &tio) != 0) {
        error = Describe("not a serial line:", path, errno);
        ::close(fd);
        return false;
    }
    if (std::string unsupported = Configure(tio, settings); !unsupported.empty()) {
        error = path + ": " + unsupported;
        ::close(fd);
        return false;
    }
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
        error = Describe("cannot configure", path, errno);
        ::close(fd);
        return false;
    }
    ::tcflush(fd, TCIFLUSH);
    m_fd = fd;
    m_path = path;
    return true;
}

// May be called repeatedly; the path stays readable afterwards.
void SerialPort::Close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

SerialPort::ReadStatus SerialPort::Read(std::string& out, std::string& error)
{
    if (m_fd < 0) {
        error = "the port is not open";
        return ReadStatus::Failed;
    }
    char buffer[1024];
    ReadStatus status = ReadStatus::Empty;
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n > 0) {
            out.append(buffer, static_cast<std::size_t>(n));
            status = ReadStatus::Data;
            // A short read means the queue is drained: 1500 waiting bytes come as 1024 and 476.
            // Exactly 1024 need a second read, whose EAGAIN returns the Data noted before.
            if (static_cast<std::size_t>(n) < sizeof buffer) {
                return status;
            }
            continue;
        }
        if (n == 0) {
            // Bytes appended by earlier turns stay in out even though the status is Failed.
            error = "the other end hung up on " + m_path;
            return ReadStatus::Failed;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return status;
        }
        error = Describe("cannot read", m_path, errno);
        return ReadStatus::Failed;
    }
}

std::size_t SerialPort::BytesWaiting() const
{
    int waiting = 0;
    if (m_fd < 0 || ::ioctl(m_fd, FIONREAD, &waiting) != 0 || waiting < 0) {
        return 0;
    }
    return static_cast<std::size_t>(waiting);
}

bool SerialPort::Write(std::string_view data, std::string& error, int timeoutMs)
{
    if (m_fd < 0) {
        error = "the port is not open";
        return false;
    }
    while (!data.empty()) {
        const ssize_t n = ::write(m_fd, data.data(), data.size());
        if (n > 0) {
            data.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd pfd {m_fd, POLLOUT, 0};
            // The timeout starts anew at each wait, so it limits a single stall and not the whole
            // write.
            if (::poll(&pfd, 1, timeoutMs) <= 0 || (pfd.revents & (POLLERR | POLLHUP)) != 0) {
                error = "the output of " + m_path + " stays full";
                return false;
            }
            continue;
        }
        error = Describe("cannot write", m_path, errno);
        return false;
    }
    return true;
}

}  // namespace host
