#pragma once
// What the two plugin UART transports share: one serial line driven through the device plugin,
// its events received through the plugin's handler calls on the main thread, the received text
// cut into brace-framed messages and handed, with the kind of device found on the line, to the
// link manager. The line reconnects on its own: 2 s after a failure, and it identifies the device
// 0.25 s after the line comes up. Nativeuart and NativeInternaluart differ only in their profile.
//
// Bad input costs at most the frame it came in: a frame longer than kMaxFrameBytes is dropped
// and framing starts again at the next "{"; a line error or a disconnect drops the partial frame,
// so it is not glued to the first good one after it.

#include "device/BraceFramer.h"
#include "engine/Singleton.h"

#include <cstddef>
#include <string>

namespace host {
class DevicePlugin;
class DeviceUart;
}  // namespace host

// The plugin class, calls and device files of one transport.
struct PluginUartProfile {
    const char* className;         // the plugin class, for log texts
    const char* fileUpToSdk20;     // device file at SDK level 20 or lower
    const char* fileSdk23;         // device file at SDK level 23
    const char* connectLogPrefix;  // "internal uart : ", followed by the connect value
    host::DeviceUart& (*uart)(host::DevicePlugin& plugin);
    void (*quit)(host::DevicePlugin& plugin);  // AppQuit's call
};

template <typename T>
class PluginUart : public engine::Singleton<T> {
public:
    static constexpr std::size_t kMaxFrameBytes = BraceFramer::kMaxFrameBytes;

    // Android binds the plugin here; on Linux the device plugin given to DeviceLinkSetup (none on
    // the desktop, and every later plugin call then does nothing).
    void StartA();
    // Asks the SDK level and, at level 20 or lower or at 23, opens the line on its device file.
    void ComPortInit();
    void Connect();
    // Cancels a pending Connect and SendData, then releases the line.
    void Disconnect();
    // The two identification queries, "Q\n" then "{Q}\n".
    void SendData();
    void SendData(const std::string& sData);
    void AppQuit();

    // Handlers the plugin calls by name.
    void MsgDeviceConnect(const std::string& _sMsg);
    void MsgSerlalError(const std::string& _sMsg);
    void MsgReadData(const std::string& _sMsg);

    void OnDestroy() override;

    host::DeviceUart* nu = nullptr;          // the plugin class that drives the line
    host::DevicePlugin* context = nullptr;   // the host
    BraceFramer framer;                      // _buffer_check and stringBuilder: the frame being collected
    int _nSerialTpye = 0;                    // ENUM_SERIAL_TYPE of the device found on this line
    int _nAndroidSDK = 0;
    std::string strDeviceFile;               // the device file the line was opened on, if any

protected:
    explicit PluginUart(const PluginUartProfile& profile) : m_profile(profile) {}

private:
    void ReadData(char ch);
    // Learns the device kind from an identification answer and hands the message on.
    void Deliver(const std::string& msg);
    void Initialize(const char* deviceFile);

    const PluginUartProfile& m_profile;
    std::string m_lastConnectValue;
};
