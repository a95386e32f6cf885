#pragma once
// The one place where device traffic meets the rest of the launcher. Every message the transports
// cut out of the serial lines comes in through OnRecv, is classified and parsed (shots solved to
// screen points) and queued; four dispatch routines on the main loop take one record per queue
// per frame and call the listener of its kind. It keeps the connection flags the pages show and,
// on the desktop, runs the port-opening routine that finds the devices among the COM ports.
//
// Threads: with the plugin UARTs everything runs on the main thread. With COM ports OnRecv and
// DisconnectCheck run on the transport's reading thread; the queues, the flags and the port names
// are safe for that one producer and the main thread.

#include "engine/Singleton.h"

#include <nlohmann/json_fwd.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

enum class ENUM_SERIAL_TYPE : std::int32_t { None = 0, Sensor = 1, Keypad = 2 };
enum class ENUM_SERIAL_OPEN : std::int32_t { None = 0, Open = 1, CheckPort = 2, CheckingPort = 3, End = 4 };

struct SRecvSensor;
struct SRecvKeypad;
struct SRecvError;
struct SRecvJson;
struct DetectionLogUpdate;
struct SSerial;
class ZRSerial;
class SensorHealthRecorder;
template <typename T>
class SerialQueue;

class ZRSerialInterface : public engine::Singleton<ZRSerialInterface> {
public:
    using OnCallbackTouch = std::function<void(float x, float y)>;
    using OnCallbackKeypad = std::function<void(const std::string& keys)>;
    using OnCallbackError = std::function<void(int code)>;
    using OnCallbackJson = std::function<void(const nlohmann::ordered_json& json)>;

    // How long the port-opening routine waits.
    static constexpr double kNoPortWait = 3.0;
    // Each record queue holds about a second of input at one record a frame: older input of a
    // burst is dropped rather than acted on late.
    static constexpr std::size_t kMaxQueuedRecords = 64;
    // Log updates are applied all at once each frame; the cap only bounds memory.
    static constexpr std::size_t kMaxQueuedLogUpdates = 4096;
    static constexpr double kRetryWait = 1.0;
    static constexpr double kCheckTimeout = 3.0;
    static constexpr int kBaudRate = 115200;

    ZRSerialInterface();
    ~ZRSerialInterface() override;

    // Applies the current sensor profile to the solver, creates the queues, sets the link active
    // and starts the dispatch routines. Without a device plugin (the desktop) it also creates the
    // COM-port transport and starts the port-opening routine.
    void StartA();

    void SetCallbackTouchEnded(OnCallbackTouch callback) { CallbackTouchEnded = std::move(callback); }
    void SetCallbackKeypadBegan(OnCallbackKeypad callback) { CallbackKeypadBegan = std::move(callback); }
    void SetCallbackErrorCode(OnCallbackError callback) { CallbackErrorEnded = std::move(callback); }
    void SetCallbackJsonData(OnCallbackJson callback) { CallbackJson = std::move(callback); }

    // A message from a plugin UART, with the kind of device found on its line (ENUM_SERIAL_TYPE).
    void OnRecv(const std::string& msg, int serial);
    // A text from a COM port (reading thread).
    void OnRecv(const std::string& msg, SSerial& serial);
    // Writes data on the COM port of device kind i (1 sensor board, 2 keypad).
    void SendData(int i, const std::string& data);
    // While false the port-opening routine opens nothing; false also closes every COM port.
    void SetActive(bool bFlag);
    // A COM port failed (reading thread): clears the flag of the device that was on it.
    void DisconnectCheck(const std::string& port);

    std::string SensorName() const;
    std::string ArcadeName() const;
    ZRSerial* Serial() const { return m_serial.get(); }
    // Records waiting in each queue (sensor, keypad, error, JSON); 0 before StartA.
    std::size_t PendingCount() const;

    void OnDestroy() override;

    // Listeners: one each; setting one replaces the previous, an empty one removes it.
    OnCallbackTouch CallbackTouchEnded;
    OnCallbackKeypad CallbackKeypadBegan;
    OnCallbackError CallbackErrorEnded;
    OnCallbackJson CallbackJson;

    std::atomic<bool> bIsConnectSensor {false};
    std::atomic<bool> bIsConnectKeypad {false};
    ENUM_SERIAL_OPEN m_eStepOpen = ENUM_SERIAL_OPEN::Open;
    bool m_bActive = false;

private:
    void ReceiveSensor(const std::string& msg);
    void ReceiveKeypad(const std::string& msg);
    engine::Routine CoDispatchSensor();
    engine::Routine CoDispatchKeypad();
    engine::Routine CoDispatchError();
    engine::Routine CoDispatchJson();
    engine::Routine CoProcOpen();
    void StartComPorts();
    void ApplyLogUpdates();

    std::unique_ptr<ZRSerial> m_serial;
    std::unique_ptr<SerialQueue<SRecvSensor>> m_listRecvSensor;
    std::unique_ptr<SerialQueue<SRecvKeypad>> m_listRecvKeypad;
    std::unique_ptr<SerialQueue<SRecvError>> m_listRecvError;
    std::unique_ptr<SerialQueue<SRecvJson>> m_listRecvJson;
    std::unique_ptr<SerialQueue<DetectionLogUpdate>> m_listLogUpdate;
    std::unique_ptr<SensorHealthRecorder> m_health;

    mutable std::mutex m_nameLock;  // the port names are written on the reading thread
    std::string strSensorName;
    std::string strArcadeName;
};
