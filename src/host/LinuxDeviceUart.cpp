/*
 * Splits one serial line between two threads: the owner's calls open, write and close the port,
 * while ReaderLoop waits for bytes. Both sides put events into m_events under m_mutex, and Poll
 * empties it, so handlers run on Poll's thread. StopReader signals an eventfd and joins the reader
 * before the port is closed, since the reader uses the port's handle.
 */
#include "host/LinuxDeviceUart.h"

#include "engine/Log.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace host {

LinuxDeviceUart::LinuxDeviceUart(std::string lineName, const DeploymentSettings& settings, int sdkLevel)
    : m_lineName(std::move(lineName)), m_sdkLevel(sdkLevel)
{
    m_files.deviceFiles = settings.deviceFiles;
    // Non-blocking, so that StopReader can drain it without hanging. If it cannot be made, the
    // line still opens and sends, but StartReader starts no thread and nothing is read.
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeFd < 0) {
        engine::Log::Error("{}: cannot create the reader's wake-up event: {}", m_lineName, std::strerror(errno));
    }
}

LinuxDeviceUart::~LinuxDeviceUart()
{
    StopReader();
    m_port.Close();
    if (m_wakeFd >= 0) {
        ::close(m_wakeFd);
    }
}

void LinuxDeviceUart::Initialize(const std::string& deviceFile)
{
    m_path = m_files.MapDeviceFile(deviceFile);
    m_initialized = true;
    engine::Log::Info("{}: initialize {} ({})", m_lineName, deviceFile, m_path);
    Connect();
}

void LinuxDeviceUart::Connect()
{
    // An open port is left alone and queues no event. That includes a port whose reader has
    // failed: it takes Disconnect and then Connect to start again.
    if (!m_initialized || m_port.IsOpen()) {
        return;
    }
    std::string error;
    if (!m_port.Open(m_path, SerialPort::Settings {}, error)) {
        // Retried every 2 s while the device is missing: say so once, not on every try.
        if (error != m_lastOpenError) {
            engine::Log::Error("{}: {}", m_lineName, error);
            m_lastOpenError = error;
        }
        // Unlike the log line, the event is queued on each failed try.
        Queue(EventKind::Connect, "false");
        return;
    }
    m_lastOpenError.clear();
    engine::Log::Info("{}: opened {}", m_lineName, m_path);
    {
        std::lock_guard lock(m_mutex);
        m_failed = false;
    }
    // Queued before the reader starts, so "true" comes ahead of the first data.
    Queue(EventKind::Connect, "true");
    StartReader();
}

void LinuxDeviceUart::Disconnect()
{
    StopReader();
    if (m_port.IsOpen()) {
        m_port.Close();
        engine::Log::Info("{}: released {}", m_lineName, m_path);
    }
}

void LinuxDeviceUart::Send(const std::string& text)
{
    if (!m_port.IsOpen()) {
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        // The reader has already queued an error for this failure; further text is dropped
        // quietly.
        if (m_failed) {
            return;
        }
    }
    std::string error;
    if (!m_port.Write(text, error)) {
        Queue(EventKind::Error, error);
    }
}

void LinuxDeviceUart::SetHandlers(UartHandlers handlers)
{
    m_handlers = std::move(handlers);
}

void LinuxDeviceUart::Poll()
{
    std::deque<Event> events;
    {
        std::lock_guard lock(m_mutex);
        // Swapped out so that handlers run without the lock: one that calls Connect or Send can
        // reach Queue, which locks m_mutex itself. What they queue waits for the next Poll.
        events.swap(m_events);
    }
    for (const Event& event : events) {
        switch (event.kind) {
        case EventKind::Connect:
            if (m_handlers.MsgDeviceConnect) {
                m_handlers.MsgDeviceConnect(event.text);
            }
            break;
        case EventKind::Data:
            if (m_handlers.MsgReadData) {
                for (char ch : event.text) {
                    m_handlers.MsgReadData(std::string(1, ch));
                }
            }
            break;
        case EventKind::Error:
            if (m_handlers.MsgSerlalError) {
                m_handlers.MsgSerlalError(event.text);
            }
            break;
        }
    }
}

void LinuxDeviceUart::Queue(EventKind kind, std::string text)
{
    std::lock_guard lock(m_mutex);
    m_events.push_back(Event {kind, std::move(text)});
}

void LinuxDeviceUart::StartReader()
{
    if (m_reader.joinable() || m_wakeFd < 0) {
        return;
    }
    m_reader = std::thread([this] { ReaderLoop(); });
}

void LinuxDeviceUart::StopReader()
{
    if (!m_reader.joinable()) {
        return;
    }
    const std::uint64_t one = 1;
    if (::write(m_wakeFd, &one, sizeof one) < 0) {
        engine::Log::Error("{}: cannot wake the reader: {}", m_lineName, std::strerror(errno));
    }
    m_reader.join();
    std::uint64_t count = 0;
    // Resets the count to 0; a leftover signal would end the next reader at once.
    while (::read(m_wakeFd, &count, sizeof count) > 0) {
    }
}

void LinuxDeviceUart::ReaderLoop()
{
    for (;;) {
        pollfd fds[2] = {{m_port.Handle(), POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            Queue(EventKind::Error, std::string("poll failed: ") + std::strerror(errno));
            break;
        }
        // A stop request wins over waiting bytes and returns without setting m_failed, as the line
        // did not fail.
        if (fds[1].revents != 0) {
            return;
        }
        std::string text;
        std::string error;
        SerialPort::ReadStatus status = m_port.Read(text, error);
        // Bytes read before a failure are queued ahead of its error.
        if (!text.empty()) {
            Queue(EventKind::Data, std::move(text));
        }
        // A hang-up makes poll return at once each time, so an Empty read has to end the loop here
        // or it would spin.
        if (status == SerialPort::ReadStatus::Empty && (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
            error = "the line " + m_path + " hung up";
            status = SerialPort::ReadStatus::Failed;
        }
        if (status == SerialPort::ReadStatus::Failed) {
            engine::Log::Error("{}: {}", m_lineName, error);
            Queue(EventKind::Error, error);
            break;
        }
    }
    // Reached only through the failure breaks; Send tests the flag from the other thread.
    std::lock_guard lock(m_mutex);
    m_failed = true;
}

}  // namespace host
