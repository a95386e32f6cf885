#pragma once
// The serial part of the Linux device plugin: one of the plugin's two UART classes on a device
// file (a real tty, a USB serial adapter or a pseudo-terminal; the deployment settings may map
// each device file to another path). A reader thread sleeps until bytes arrive and queues them;
// Poll, called on the main thread once per frame, delivers the handler calls there, one
// character per "MsgReadData" call, so the transport's framing sees every byte.

#include "host/DeploymentSettings.h"
#include "host/DevicePlugin.h"
#include "host/SerialPort.h"

#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace host {

class LinuxDeviceUart final : public DeviceUart {
public:
    // lineName names the line in log texts ("internal uart", "USB uart"). sdkLevel is what
    // GetSDKVer reports: 23 selects the newer device files ("/dev/ttyS1", "/dev/ttyUSB0").
    LinuxDeviceUart(std::string lineName, const DeploymentSettings& settings, int sdkLevel = 23);
    LinuxDeviceUart(const LinuxDeviceUart&) = delete;
    LinuxDeviceUart& operator=(const LinuxDeviceUart&) = delete;
    ~LinuxDeviceUart() override;

    int GetSDKVer() override { return m_sdkLevel; }
    // Remembers the device file and connects. Events follow through the handlers.
    void Initialize(const std::string& deviceFile) override;
    // Opens the line: "MsgDeviceConnect" "true" when it opened, "false" when the file cannot be
    // opened (not there yet, the simulator not started); the transport then retries.
    void Connect() override;
    // Releases the line (a content takes it). No event: the transport asked for it.
    void Disconnect() override;
    // Writes the text; a failed write is reported through "MsgSerlalError".
    void Send(const std::string& text) override;
    void SetHandlers(UartHandlers handlers) override;

    // Delivers the handler calls queued since the last call; main thread only.
    void Poll();

    bool IsConnected() const { return m_port.IsOpen(); }
    const std::string& DevicePath() const { return m_path; }

private:
    enum class EventKind { Connect, Data, Error };
    struct Event {
        EventKind kind;
        std::string text;
    };

    void Queue(EventKind kind, std::string text);
    void StartReader();
    void StopReader();
    void ReaderLoop();

    std::string m_lineName;
    DeploymentSettings m_files;  // only the device file map is kept
    int m_sdkLevel;
    std::string m_path;
    bool m_initialized = false;
    std::string m_lastOpenError;
    SerialPort m_port;
    UartHandlers m_handlers;

    std::thread m_reader;
    int m_wakeFd = -1;
    std::mutex m_mutex;
    std::deque<Event> m_events;
    bool m_failed = false;  // the reader saw the line fail; guarded by m_mutex
};

}  // namespace host
