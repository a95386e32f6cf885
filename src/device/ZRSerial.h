#pragma once
// The COM-port transport of the desktop: opens named serial ports itself (termios, 115200 8N1 as
// the port scan asks), reads them on a thread of its own and hands what arrived, with the port
// record, to the receive callback. A text is whatever arrived before the port ran dry, or
// kMaxReceiveBytes of a line that does not pause; the link rejoins messages that come in pieces. The reading thread sleeps in poll() until a
// port has bytes or fails, or the main thread opens or closes a port, so an idle link costs no CPU.

#include "device/BetterList.h"
#include "device/SSerial.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class ZRSerial {
public:
    // Called on the reading thread.
    using RecvCallback = std::function<void(const std::string& text, SSerial& port)>;
    using FailCallback = std::function<void(const std::string& portName)>;

    // The longest text handed over at once: a line that keeps sending without running dry is
    // handed over in pieces of this size.
    static constexpr std::size_t kMaxReceiveBytes = 4096;

    // Starts the reading thread.
    ZRSerial();
    ZRSerial(const ZRSerial&) = delete;
    ZRSerial& operator=(const ZRSerial&) = delete;
    ~ZRSerial();

    // Stops the reading thread, which closes every port.
    void Release();

    void SetCallbackRecv(RecvCallback callback);
    // Told the name of a port that failed (the device went away); the port is then dropped.
    void SetCallbackFail(FailCallback callback);

    // False when the name is empty or already open, or the port cannot be opened.
    bool Open(const std::string& strPortName, int baudRate, host::SerialPort::Parity parity, int dataBits,
              host::SerialPort::StopBits stopBits);
    // Writes when the port is in the list, not closing and open; otherwise does nothing.
    void Write(const std::string& portName, const std::string& cmd);
    // Index in the list, searching from the last entry, or -1.
    int Find(const std::string& strPortName);
    // The port's identification state, -1 when there is no such port.
    int GetCheckPort(const std::string& portName);
    int Count();

    // Mark ports closing; the reading thread closes and drops them.
    void Close(int i);
    void CloseAll();
    void ClosePort(const std::string& portName);

private:
    void Wake();
    void ThreadMain();
    // Closes and drops the records marked closing; returns the open ones, last first.
    std::vector<SSerial*> Sweep();
    void Receive(SSerial& port, short revents);
    void Deliver(SSerial& port, std::string text);
    void Fail(SSerial& port, const std::string& error);

    std::mutex _lock;  // guards m_listSerial
    BetterList<std::unique_ptr<SSerial>> m_listSerial;
    std::mutex m_callbackLock;
    RecvCallback CallbackRecv;
    FailCallback CallbackFail;
    std::map<std::string, std::string> m_lastOpenError;  // main thread, by port name
    std::atomic<bool> m_bRunThread {false};
    int m_wakeFd = -1;
    std::thread m_thread;
};
