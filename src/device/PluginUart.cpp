/*
 * Carries one plugin serial line from binding to message delivery. StartA must run first, since it
 * fetches the UART and hooks up its events; ComPortInit then opens a device file chosen by SDK
 * level. Connect events schedule either the identification queries or a new attempt, while read
 * events pass straight or through the framer to Deliver, which tags the text with the device kind
 * and gives it to the link manager. The kind stays stored between messages and decides which
 * connected flag a line error clears.
 */
#include "device/PluginUart.h"

#include "device/DeviceLinkSetup.h"
#include "device/NativeInternaluart.h"
#include "device/Nativeuart.h"
#include "device/ZRSerialInterface.h"
#include "device/ZRSerialMsgSensor.h"
#include "engine/Log.h"
#include "host/DevicePlugin.h"

#include <algorithm>
#include <cctype>
#include <exception>

namespace {

// Invoke and CancelInvoke find a pending call by this name, so scheduling and cancelling must use
// the same constant.
constexpr const char* kInvokeConnect = "Connect";
constexpr const char* kInvokeSendData = "SendData";
constexpr double kSendDataDelay = 0.25;
constexpr double kReconnectDelay = 2.0;

std::string Lower(std::string text)
{
    // Taking the character as unsigned char matters: std::tolower is undefined for negative values
    // other than EOF, which bytes above 127 could give.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char ch) { return std::tolower(ch); });
    return text;
}

}  // namespace

template <typename T>
void PluginUart<T>::StartA()
{
    context = DeviceLinkSetup::Plugin();
    // A null nu marks a transport without a plugin; the guards in the other methods test it.
    nu = context ? &m_profile.uart(*context) : nullptr;
    if (!nu) {
        return;
    }
    host::UartHandlers handlers;
    // The handlers capture this, so OnDestroy has to replace them before the object goes away.
    handlers.MsgDeviceConnect = [this](const std::string& msg) { MsgDeviceConnect(msg); };
    handlers.MsgReadData = [this](const std::string& msg) { MsgReadData(msg); };
    handlers.MsgSerlalError = [this](const std::string& msg) { MsgSerlalError(msg); };
    nu->SetHandlers(std::move(handlers));
}

template <typename T>
void PluginUart<T>::ComPortInit()
{
    if (!nu) {
        return;
    }
    try {
        _nAndroidSDK = nu->GetSDKVer();
        // Levels 21, 22 and 24 upwards match neither branch: nothing is opened and strDeviceFile
        // stays as it was.
        if (_nAndroidSDK <= 20) {
            Initialize(m_profile.fileUpToSdk20);
        } else if (_nAndroidSDK == 23) {
            Initialize(m_profile.fileSdk23);
        }
    } catch (const std::exception& e) {
        engine::Log::SwitchedError("{}: ComPortInit failed: {}", m_profile.className, e.what());
    }
}

template <typename T>
void PluginUart<T>::Initialize(const char* deviceFile)
{
    // Uses nu unchecked, relying on ComPortInit having tested it.
    strDeviceFile = deviceFile;
    nu->Initialize(deviceFile);
}

template <typename T>
void PluginUart<T>::Connect()
{
    if (nu) {
        nu->Connect();
    }
}

template <typename T>
void PluginUart<T>::Disconnect()
{
    // A Connect left pending would reopen the line after its release.
    this->CancelInvoke(kInvokeConnect);
    this->CancelInvoke(kInvokeSendData);
    framer.Clear();
    if (nu) {
        nu->Disconnect();
    }
}

template <typename T>
void PluginUart<T>::SendData()
{
    if (nu) {
        nu->Send("Q\n");
        nu->Send("{Q}\n");
    }
}

template <typename T>
void PluginUart<T>::SendData(const std::string& sData)
{
    if (nu) {
        nu->Send(sData);
    }
}

template <typename T>
void PluginUart<T>::AppQuit()
{
    if (context) {
        m_profile.quit(*context);
    }
}

template <typename T>
void PluginUart<T>::MsgDeviceConnect(const std::string& _sMsg)
{
    // Lowercasing makes "True" and "true" the same value, both for the branches below and for the
    // change test.
    const std::string value = Lower(_sMsg);
    // A missing board makes the line fail and retry every 2 s: its state is logged when it changes.
    if (value != m_lastConnectValue) {
        m_lastConnectValue = value;
        engine::Log::Info("{}{}", m_profile.connectLogPrefix, _sMsg);
    }
    if (value == "true") {
        this->CancelInvoke(kInvokeSendData);
        this->Invoke(kInvokeSendData, kSendDataDelay, [this] { SendData(); });
    } else if (value == "false") {
        // Repeated "false" events restart the 2 s wait instead of piling up several attempts.
        this->CancelInvoke(kInvokeConnect);
        this->CancelInvoke(kInvokeSendData);
        this->Invoke(kInvokeConnect, kReconnectDelay, [this] { Connect(); });
        framer.Clear();
        _nSerialTpye = static_cast<int>(ENUM_SERIAL_TYPE::None);
    } else {
        engine::Log::SwitchedError("{}: connect event that is not a boolean: {}", m_profile.className, _sMsg);
    }
}

template <typename T>
void PluginUart<T>::MsgSerlalError(const std::string& _sMsg)
{
    engine::Log::SwitchedError("{}: line error: {}", m_profile.className, _sMsg);
    this->CancelInvoke(kInvokeConnect);
    this->CancelInvoke(kInvokeSendData);
    Disconnect();
    // The kind must still be known here, so it is reset only after the matching flag is cleared.
    if (ZRSerialInterface* link = ZRSerialInterface::Instance()) {
        if (_nSerialTpye == static_cast<int>(ENUM_SERIAL_TYPE::Keypad)) {
            link->bIsConnectKeypad = false;
        } else if (_nSerialTpye == static_cast<int>(ENUM_SERIAL_TYPE::Sensor)) {
            link->bIsConnectSensor = false;
            // The sensor parser may hold the start of a message from the failed line.
            ZRSerialMsgSensor::DropPartial();
        }
    }
    _nSerialTpye = static_cast<int>(ENUM_SERIAL_TYPE::None);
    // Scheduled after Disconnect, which would otherwise cancel this retry.
    this->Invoke(kInvokeConnect, kReconnectDelay, [this] { Connect(); });
}

template <typename T>
void PluginUart<T>::MsgReadData(const std::string& _sMsg)
{
    // Single characters are collected by the framer; longer texts count as complete messages and
    // bypass it. An empty text is ignored.
    if (_sMsg.size() < 2) {
        if (!_sMsg.empty()) {
            ReadData(_sMsg.front());
        }
        return;
    }
    // 4096 bytes still pass; 4097 are dropped.
    if (_sMsg.size() > kMaxFrameBytes) {
        engine::Log::SwitchedError("{}: a message of {} bytes; dropped", m_profile.className, _sMsg.size());
        return;
    }
    Deliver(_sMsg);
}

template <typename T>
void PluginUart<T>::ReadData(char ch)
{
    std::string msg;
    switch (framer.Push(ch, msg)) {
    case BraceFramer::Result::Frame: Deliver(msg); break;
    case BraceFramer::Result::Dropped:
        engine::Log::SwitchedError("{}: a frame longer than {} bytes; dropped", m_profile.className, kMaxFrameBytes);
        break;
    case BraceFramer::Result::None: break;
    }
}

template <typename T>
void PluginUart<T>::Deliver(const std::string& msg)
{
    // A text with neither word keeps the kind learned earlier, so ordinary data after an
    // identification carries it too. "DEV" is tested first and wins if both occur.
    if (msg.find("DEV") != std::string::npos) {
        _nSerialTpye = static_cast<int>(ENUM_SERIAL_TYPE::Sensor);
    } else if (msg.find("ARCADE") != std::string::npos) {
        _nSerialTpye = static_cast<int>(ENUM_SERIAL_TYPE::Keypad);
    }
    if (ZRSerialInterface* link = ZRSerialInterface::Instance()) {
        link->OnRecv(msg, _nSerialTpye);
    }
}

template <typename T>
void PluginUart<T>::OnDestroy()
{
    if (nu) {
        nu->SetHandlers({});
    }
}

// The member definitions are in a .cpp, so a further transport type needs its own instantiation
// here to link.
template class PluginUart<Nativeuart>;
template class PluginUart<NativeInternaluart>;
