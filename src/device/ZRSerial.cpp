/*
 * Runs one reading thread that sleeps in poll() over a wake-up event and the open ports, and
 * passes on the text it reads. Other threads add records or mark them closing and then call Wake;
 * only the reading thread removes records, at the start of each pass or when it ends. _lock guards
 * the list and m_callbackLock guards the two callbacks, which are called while that lock is held.
 */
#include "device/ZRSerial.h"

#include "engine/Log.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

ZRSerial::ZRSerial()
{
    // Non-blocking, because the reading thread empties the event by reading until a read fails; a
    // blocking read would hang there.
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeFd < 0) {
        engine::Log::SwitchedError("serial: cannot create the reader's wake-up event: {}", std::strerror(errno));
        return;
    }
    // Set before the thread starts, or ThreadMain could find it false and end at once.
    m_bRunThread = true;
    m_thread = std::thread([this] { ThreadMain(); });
}

ZRSerial::~ZRSerial()
{
    // The thread polls m_wakeFd, so it has to be joined before the descriptor is closed.
    Release();
    if (m_wakeFd >= 0) {
        ::close(m_wakeFd);
    }
}

void ZRSerial::Release()
{
    // Cleared before Wake: poll() has no time-out, so a thread woken before the flag changed could
    // go back to sleep and the join would not return. A second call finds nothing to join and does
    // nothing.
    m_bRunThread = false;
    if (m_thread.joinable()) {
        Wake();
        m_thread.join();
    }
}

void ZRSerial::SetCallbackRecv(RecvCallback callback)
{
    // Deliver and Fail hold this lock during the call, so a callback is never replaced while it
    // runs, and a callback must not call either setter itself.
    std::lock_guard lock(m_callbackLock);
    CallbackRecv = std::move(callback);
}

void ZRSerial::SetCallbackFail(FailCallback callback)
{
    std::lock_guard lock(m_callbackLock);
    CallbackFail = std::move(callback);
}

bool ZRSerial::Open(const std::string& strPortName, int baudRate, host::SerialPort::Parity parity, int dataBits,
                    host::SerialPort::StopBits stopBits)
{
    // Find takes _lock, so it is called before this method does. A port marked closing still
    // counts as open until the sweep has removed it.
    if (strPortName.empty() || Find(strPortName) >= 0) {
        return false;
    }
    auto record = std::make_unique<SSerial>();
    record->strPortName = strPortName;
    // On Linux the listed name is the device path itself.
    record->strRePortName = strPortName;
    std::string error;
    if (!record->serialPort.Open(record->strRePortName, {baudRate, parity, dataBits, stopBits}, error)) {
        // The port scan retries every second: a port that stays missing is reported once.
        std::string& last = m_lastOpenError[strPortName];
        // Only a repeat of the same error is silent; a different one is logged again, and a
        // successful open forgets the last one.
        if (last != error) {
            engine::Log::SwitchedError("serial: {}", error);
            last = error;
        }
        return false;
    }
    m_lastOpenError.erase(strPortName);
    record->baudRate = baudRate;
    record->parity = parity;
    record->dataBits = dataBits;
    record->stopBits = stopBits;
    {
        // The record is filled in completely before it joins the list, since the reading thread
        // may use it as soon as the lock is released.
        std::lock_guard lock(_lock);
        m_listSerial.Add(std::move(record));
    }
    // The sleeping poll() knows only the ports of its last sweep; waking it makes it include the
    // new one.
    Wake();
    return true;
}

void ZRSerial::Write(const std::string& portName, const std::string& cmd)
{
    // Held through the write, so the sweep cannot close or delete the port meanwhile.
    std::lock_guard lock(_lock);
    for (std::size_t i = m_listSerial.Count(); i-- > 0;) {
        SSerial& port = *m_listSerial[i];
        if (port.strPortName != portName) {
            continue;
        }
        if (port.bClosing || !port.serialPort.IsOpen()) {
            return;
        }
        std::string error;
        if (!port.serialPort.Write(cmd, error)) {
            engine::Log::SwitchedError("serial: {}", error);
        }
        return;
    }
}

int ZRSerial::Find(const std::string& strPortName)
{
    std::lock_guard lock(_lock);
    for (std::size_t i = m_listSerial.Count(); i-- > 0;) {
        if (m_listSerial[i]->strPortName == strPortName) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int ZRSerial::GetCheckPort(const std::string& portName)
{
    std::lock_guard lock(_lock);
    for (std::size_t i = m_listSerial.Count(); i-- > 0;) {
        if (m_listSerial[i]->strPortName == portName) {
            return m_listSerial[i]->nCheckPort;
        }
    }
    return -1;
}

int ZRSerial::Count()
{
    std::lock_guard lock(_lock);
    return static_cast<int>(m_listSerial.Count());
}

void ZRSerial::Close(int i)
{
    {
        std::lock_guard lock(_lock);
        if (i < 0 || static_cast<std::size_t>(i) >= m_listSerial.Count()) {
            return;
        }
        // Only a mark: the reading thread may be using the record through a plain pointer, so the
        // port is not closed here.
        m_listSerial[static_cast<std::size_t>(i)]->bClosing = true;
    }
    Wake();
}

void ZRSerial::CloseAll()
{
    {
        std::lock_guard lock(_lock);
        for (std::size_t i = 0; i < m_listSerial.Count(); ++i) {
            m_listSerial[i]->bClosing = true;
        }
    }
    Wake();
}

void ZRSerial::ClosePort(const std::string& portName)
{
    {
        std::lock_guard lock(_lock);
        for (std::size_t i = 0; i < m_listSerial.Count(); ++i) {
            if (m_listSerial[i]->strPortName == portName) {
                m_listSerial[i]->bClosing = true;
            }
        }
    }
    Wake();
}

void ZRSerial::Wake()
{
    const std::uint64_t one = 1;
    // Each write adds one to the event's counter. EAGAIN means the counter is full, so a wake-up
    // is already pending and nothing is lost.
    if (m_wakeFd >= 0 && ::write(m_wakeFd, &one, sizeof one) < 0 && errno != EAGAIN) {
        engine::Log::SwitchedError("serial: cannot wake the reader: {}", std::strerror(errno));
    }
}

std::vector<SSerial*> ZRSerial::Sweep()
{
    std::lock_guard lock(_lock);
    std::vector<SSerial*> open;
    // Walks backwards so that removing entry i does not move the entries still to be visited.
    for (std::size_t i = m_listSerial.Count(); i-- > 0;) {
        SSerial& port = *m_listSerial[i];
        if (port.bClosing) {
            port.serialPort.Close();
            m_listSerial.RemoveAt(i);
        } else if (port.serialPort.IsOpen()) {
            open.push_back(&port);
        }
    }
    return open;
}

void ZRSerial::ThreadMain()
{
    std::vector<pollfd> fds;
    while (m_bRunThread) {
        // Only this thread removes records, so the pointers stay valid until the next sweep.
        const std::vector<SSerial*> open = Sweep();
        fds.clear();
        // The wake-up event takes slot 0, so the port open[i] is found at fds[i + 1].
        fds.push_back({m_wakeFd, POLLIN, 0});
        for (SSerial* port : open) {
            fds.push_back({port->serialPort.Handle(), POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            // A signal only interrupts the wait, and the loop starts again with a sweep. Any other
            // error ends the thread through the clean-up below.
            if (errno != EINTR) {
                engine::Log::SwitchedError("serial: poll failed: {}", std::strerror(errno));
                break;
            }
            continue;
        }
        if (fds[0].revents != 0) {
            std::uint64_t count = 0;
            // The first read returns the counter and resets it to zero, and the next one fails and
            // ends the loop. Left unread, the event would make every later poll() return at once.
            while (::read(m_wakeFd, &count, sizeof count) > 0) {
            }
        }
        for (std::size_t i = 0; i < open.size(); ++i) {
            const short revents = fds[i + 1].revents;
            if (revents == 0 || open[i]->bClosing) {
                continue;
            }
            if ((revents & POLLNVAL) != 0) {
                Fail(*open[i], "the port " + open[i]->strPortName + " is no longer valid");
                continue;
            }
            Receive(*open[i], revents);
        }
    }
    // Reached both after Release and after a failed poll(), so no port stays open without a
    // reader.
    std::lock_guard lock(_lock);
    for (std::size_t i = 0; i < m_listSerial.Count(); ++i) {
        m_listSerial[i]->serialPort.Close();
    }
    m_listSerial.Clear();
}

void ZRSerial::Receive(SSerial& port, short revents)
{
    std::string error;
    host::SerialPort::ReadStatus status = port.serialPort.Read(port.strRecv, error);
    // Bytes that arrived before a hang-up are still read first. Only when none are left does the
    // hang-up count as a failure; otherwise poll() would keep reporting it and the thread would
    // spin.
    if (status == host::SerialPort::ReadStatus::Empty && (revents & (POLLERR | POLLHUP)) != 0) {
        error = "the line hung up";
        status = host::SerialPort::ReadStatus::Failed;
    }
    if (status == host::SerialPort::ReadStatus::Failed) {
        port.strRecv.clear();
        Fail(port, error);
        return;
    }
    // A line that never pauses is handed over in pieces of kMaxReceiveBytes rather than thrown
    // away: the link frames each piece (a message cut between two pieces is rejoined there) and
    // only its queue bound drops records, the oldest first.
    while (port.strRecv.size() >= kMaxReceiveBytes) {
        Deliver(port, port.strRecv.substr(0, kMaxReceiveBytes));
        port.strRecv.erase(0, kMaxReceiveBytes);
    }
    // While more bytes wait in the driver the text stays in strRecv; poll() reports the port again
    // and the next call goes on from there.
    if (port.strRecv.empty() || port.serialPort.BytesWaiting() > 0) {
        return;
    }
    std::string text;
    text.swap(port.strRecv);
    Deliver(port, std::move(text));
}

void ZRSerial::Deliver(SSerial& port, std::string text)
{
    // Line ends and tabs are removed before the callback sees the text, so "{Q}\r\n" arrives as
    // "{Q}" and a lone line end as an empty string.
    std::erase_if(text, [](char ch) { return ch == '\t' || ch == '\r' || ch == '\n'; });
    std::lock_guard lock(m_callbackLock);
    if (CallbackRecv) {
        CallbackRecv(text, port);
    }
}

void ZRSerial::Fail(SSerial& port, const std::string& error)
{
    // Marking is enough: ThreadMain still holds pointers to the records of this pass, and its next
    // sweep removes this one before poll() is called again, so no Wake is needed.
    port.bClosing = true;
    engine::Log::SwitchedError("serial: {} failed: {}", port.strPortName, error);
    std::lock_guard lock(m_callbackLock);
    if (CallbackFail) {
        CallbackFail(port.strPortName);
    }
}
