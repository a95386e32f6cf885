#pragma once
// One serial line opened, configured and read through termios. It serves real UARTs, USB serial
// adapters and the pseudo-terminals of the device simulator alike (libserialport cannot open
// pseudo-terminals). The port is non-blocking: reads take what is waiting, and a caller that
// wants to sleep until bytes arrive polls Handle().

#include <cstddef>
#include <string>
#include <string_view>

namespace host {

class SerialPort {
public:
    enum class Parity { None, Odd, Even, Mark, Space };
    enum class StopBits { None, One, OnePointFive, Two };

    struct Settings {
        int baudRate = 115200;
        Parity parity = Parity::None;
        int dataBits = 8;
        StopBits stopBits = StopBits::One;
    };

    enum class ReadStatus { Data, Empty, Failed };

    SerialPort() = default;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;
    SerialPort(SerialPort&& other) noexcept;
    SerialPort& operator=(SerialPort&& other) noexcept;
    ~SerialPort();

    // Opens the device file (symbolic links are followed) and sets the line to the settings, raw
    // (no echo, no line editing, no flow control). Input that was waiting before is discarded.
    // On failure returns false and sets error to a text naming the path and the cause.
    bool Open(const std::string& path, const Settings& settings, std::string& error);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    const std::string& Path() const { return m_path; }
    // The file descriptor, for poll(); -1 when closed.
    int Handle() const { return m_fd; }

    // Appends what is waiting to out, without blocking. A hang-up of the other end (the device
    // unplugged, the simulator gone) and any read error give Failed with error set.
    ReadStatus Read(std::string& out, std::string& error);
    // Bytes that can be read at once.
    std::size_t BytesWaiting() const;
    // Writes all of data; waits up to timeoutMs for room in the output queue.
    bool Write(std::string_view data, std::string& error, int timeoutMs = 500);

private:
    int m_fd = -1;
    std::string m_path;
};

}  // namespace host
