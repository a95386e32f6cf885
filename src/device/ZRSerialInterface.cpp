/*
 * Connects the sensor board and the keypad to the game. Text from a port first identifies the
 * device, then is cut into frames, parsed on the thread that received it and put into bounded
 * queues; one main-thread routine per queue passes at most one record a frame to its listener.
 * Changes to the detection log travel through a further queue, emptied each frame by the sensor
 * routine. StartA must create the queues before any text can arrive, and CoProcOpen finds, opens
 * and questions the COM ports one at a time.
 */
#include "device/ZRSerialInterface.h"

#include "device/DeviceLinkSetup.h"
#include "device/SensorHealthRecorder.h"
#include "device/SerialQueue.h"
#include "device/ZRSerial.h"
#include "device/ZRSerialMsgKeypad.h"
#include "device/ZRSerialMsgSensor.h"
#include "device/ZRSerialRecords.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "solver/NewMath.h"
#include "solver/Warning.h"
#include "storage/ZRLogManager.h"

#include <exception>
#include <set>
#include <vector>

// A change of the detection log, made where the message was parsed and applied on the main
// thread, which owns the log.
struct DetectionLogUpdate {
    // Only Message carries text in msg; the other two just add to a count and leave it empty.
    enum class Kind { Detection, Error, Message };
    Kind kind;
    std::string msg;
};

namespace {

// Runs a listener and logs a std::exception it throws, so that one failing listener does not end
// the dispatch routine that called it.
template <typename Call>
void CallListener(const char* kind, Call&& call)
{
    try {
        call();
    } catch (const std::exception& e) {
        engine::Log::Error("{} listener failed: {}", kind, e.what());
    }
}

// Drops add up while a burst lasts and are logged in one line once the queue has drained.
template <typename T>
void ReportDrops(SerialQueue<T>& queue, std::size_t& dropped, const char* kind)
{
    // TakeDropped resets the queue's own count, so the running total lives in the caller's
    // variable. If 5 and then 3 records are dropped before the queue is empty, one line reports 8.
    dropped += queue.TakeDropped();
    if (dropped > 0 && queue.Count() == 0) {
        engine::Log::Error("{}: {} records dropped, they came faster than one a frame", kind, dropped);
        dropped = 0;
    }
}

}  // namespace

ZRSerialInterface::ZRSerialInterface() = default;

ZRSerialInterface::~ZRSerialInterface()
{
    // The reading thread calls back into this object; it has to end first.
    if (m_serial) {
        m_serial->Release();
    }
}

void ZRSerialInterface::StartA()
{
    // The sensor queue doubles as the mark that the link has started: a second call does nothing,
    // and OnRecv and PendingCount test the same pointer.
    if (m_listRecvSensor) {
        return;
    }
    // The solver and the parser get their settings before a port is opened, so the first shot is
    // already solved with them.
    if (NewMath* solver = NewMath::Instance()) {
        solver->SetMathConfig(Warning::Instance()->m_json());
    }
    ZRSerialMsgSensor::LoadSettings();
    // All queues and the health recorder exist before the ports start, because the receiving
    // methods use them without a check.
    m_listRecvSensor = std::make_unique<SerialQueue<SRecvSensor>>(kMaxQueuedRecords);
    m_listRecvKeypad = std::make_unique<SerialQueue<SRecvKeypad>>(kMaxQueuedRecords);
    m_listRecvError = std::make_unique<SerialQueue<SRecvError>>(kMaxQueuedRecords);
    m_listRecvJson = std::make_unique<SerialQueue<SRecvJson>>(kMaxQueuedRecords);
    m_listLogUpdate = std::make_unique<SerialQueue<DetectionLogUpdate>>(kMaxQueuedLogUpdates);
    m_health = std::make_unique<SensorHealthRecorder>();
    m_bActive = true;
    StartRoutine(CoDispatchSensor());
    StartRoutine(CoDispatchKeypad());
    StartRoutine(CoDispatchError());
    StartRoutine(CoDispatchJson());
    // With a plugin m_serial stays null, which is why the other methods test it before use.
    if (!DeviceLinkSetup::Plugin()) {
        StartComPorts();
    }
}

void ZRSerialInterface::StartComPorts()
{
    m_serial = std::make_unique<ZRSerial>();
    // The reading thread already runs, but it has no port to read until CoProcOpen opens one, so
    // both callbacks are in place before the first text.
    m_serial->SetCallbackRecv([this](const std::string& text, SSerial& port) { OnRecv(text, port); });
    m_serial->SetCallbackFail([this](const std::string& port) { DisconnectCheck(port); });
    StartRoutine(CoProcOpen());
}

void ZRSerialInterface::OnDestroy()
{
    // Ending the reading thread first means no shot from a COM port can be recorded after the
    // flush. The destructor's second Release then finds nothing to join.
    if (m_serial) {
        m_serial->Release();
    }
    // Stored now, while the storage root is still the one the shots belong to.
    if (m_health) {
        m_health->Flush();
    }
}

void ZRSerialInterface::OnRecv(const std::string& msg, int serial)
{
    // Text that arrives before StartA is dropped, as there are no queues to take it.
    if (!m_listRecvSensor) {
        return;
    }
    switch (static_cast<ENUM_SERIAL_TYPE>(serial)) {
    case ENUM_SERIAL_TYPE::Keypad: ReceiveKeypad(msg); break;
    case ENUM_SERIAL_TYPE::Sensor: ReceiveSensor(msg); break;
    default: break;
    }
}

// Handles text from a COM port on the reading thread. nCheckPort is 0 until the first answer, then
// 1 for a known device or -1 for anything else; CoProcOpen waits for that change. The identifying
// text itself is not passed on as input.
void ZRSerialInterface::OnRecv(const std::string& msg, SSerial& serial)
{
    if (serial.nCheckPort != 0) {
        // A text is whatever arrived before the port ran dry: it may end inside a message or hold
        // several. Cut into frames as on the plugin lines, so that messages sent back to back are
        // not merged (two shots would lose the first, two keys would become one).
        const int kind = serial.nId;
        std::string frame;
        for (char ch : msg) {
            // The framer belongs to the port record, so the start of a message left at the end of
            // one text is completed by the next one.
            switch (serial.framer.Push(ch, frame)) {
            case BraceFramer::Result::Frame: OnRecv(frame, kind); break;
            case BraceFramer::Result::Dropped:
                engine::Log::Error("{}: a frame longer than {} bytes; dropped", serial.strPortName,
                                   BraceFramer::kMaxFrameBytes);
                break;
            case BraceFramer::Result::None: break;
            }
        }
        return;
    }
    // The first answer on a port says which device it carries.
    if (msg.find("DEV") != std::string::npos) {
        serial.nId = static_cast<int>(ENUM_SERIAL_TYPE::Sensor);
        serial.nCheckPort = 1;
        bIsConnectSensor = true;
        {
            // The name is written on the reading thread and read by SendData through SensorName,
            // hence the lock.
            std::lock_guard lock(m_nameLock);
            strSensorName = serial.strPortName;
        }
        const std::optional<nlohmann::ordered_json> json = ZRSerialMsgSensor::Validate(msg);
        // The port is accepted as the sensor even if its answer does not parse; IsDev then gets a
        // null pointer.
        ZRSerialMsgSensor::IsDev(json ? &*json : nullptr);
        engine::Log::Info("OnRecv sensor");
    } else if (msg.find("ARCADE") != std::string::npos) {
        serial.nId = static_cast<int>(ENUM_SERIAL_TYPE::Keypad);
        serial.nCheckPort = 1;
        bIsConnectKeypad = true;
        {
            std::lock_guard lock(m_nameLock);
            strArcadeName = serial.strPortName;
        }
        engine::Log::Info("OnRecv keypad");
    } else {
        // CoProcOpen sees the -1, closes the port and leaves it alone until the next round.
        serial.nCheckPort = -1;
        engine::Log::Info("OnRecv fail : {}", msg);
    }
}

void ZRSerialInterface::ReceiveKeypad(const std::string& msg)
{
    std::optional<std::string> keys = ZRSerialMsgKeypad::Validate(msg);
    if (!keys) {
        return;
    }
    // The keypad's own identification is not a key press: it only sets the connection flag and is
    // not queued.
    if (keys->find("ARCADE") != std::string::npos) {
        bIsConnectKeypad = true;
        return;
    }
    m_listRecvKeypad->Enqueue(SRecvKeypad {std::move(*keys)});
}

// Sorts one sensor message: identification, status, messages passed on as JSON, and last a shot to
// be solved. Every branch before the shot returns, so a status or error message never reaches the
// solver.
void ZRSerialInterface::ReceiveSensor(const std::string& msg)
{
    // The order of the tests matters: each records what it read.
    std::string text;
    // The text filled in here is needed only at the end, when a solved shot is written to the
    // detection log.
    std::optional<nlohmann::ordered_json> parsed = ZRSerialMsgSensor::Validate(msg, &text);
    if (!parsed) {
        return;
    }
    const nlohmann::ordered_json* json = &*parsed;
    // Detections and errors are added to the log here only for boards whose version is below
    // kBoardCountsVersion.
    const bool counting = ZRSerialMsgSensor::nDevVer < ZRSerialMsgSensor::kBoardCountsVersion;
    if (ZRSerialMsgSensor::FirstKeyIs(json, "DEV")) {
        if (ZRSerialMsgSensor::IsDev(json)) {
            bIsConnectSensor = true;
        }
        return;
    }
    if (ZRSerialMsgSensor::FirstKeyIs(json, "E1")) {
        // A valid status goes to the error listener and to the health figures, where a clear bit
        // means a faulty sensor. One that IsE1 refuses ends here too.
        if (ZRSerialMsgSensor::IsE1(json)) {
            m_listRecvError->Enqueue(SRecvError {ZRSerialMsgSensor::nSensorErrorCode});
            m_health->Status(ZRSerialMsgSensor::nSensorErrorCode);
            if (counting) {
                m_listLogUpdate->Enqueue({DetectionLogUpdate::Kind::Error, {}});
            }
        }
        return;
    }
    if (ZRSerialMsgSensor::IsERR(json) || ZRSerialMsgSensor::IsKey(json) || ZRSerialMsgSensor::IsResetCode(json) ||
        ZRSerialMsgSensor::IsHitCount(json)) {
        // json points into parsed, so it must not be used after this move; the return below sees
        // to that.
        m_listRecvJson->Enqueue(SRecvJson {std::move(*parsed)});
        return;
    }
    if (ZRSerialMsgSensor::FirstKeyIs(json, "ERR") || ZRSerialMsgSensor::FirstKeyIs(json, "RESET")) {
        return;  // a code that does not convert ends the message
    }
    const std::optional<double> temperature = ZRSerialMsgSensor::GetTemp(json);
    if (!temperature) {
        return;
    }
    ZRSerialMsgSensor::SolverInput input;
    // Besides the position this fills input with the values the solver was given, which the health
    // recorder needs to work out the residuals.
    const std::optional<std::array<double, 2>> point = ZRSerialMsgSensor::ToPosition(json, &input);
    if (!point) {
        return;
    }
    m_listRecvSensor->Enqueue(SRecvSensor {static_cast<float>((*point)[0]), static_cast<float>((*point)[1])});
    // 0 is what the board's temperature reads as when it is missing or unusable.
    m_health->Shot(input, *temperature != 0);
    if (counting) {
        m_listLogUpdate->Enqueue({DetectionLogUpdate::Kind::Detection, {}});
    }
    // Queued for every solved shot whatever the board version, and after the Detection update, so
    // the log is changed in that order.
    m_listLogUpdate->Enqueue({DetectionLogUpdate::Kind::Message, std::move(text)});
}

// Sends to the port on which the device was identified. The name is empty until then, and it is
// kept after a failure; ZRSerial::Write ignores a name that is no longer in its list.
void ZRSerialInterface::SendData(int i, const std::string& data)
{
    if (!m_serial) {
        return;
    }
    std::string port;
    if (i == static_cast<int>(ENUM_SERIAL_TYPE::Keypad)) {
        port = ArcadeName();
    } else if (i == static_cast<int>(ENUM_SERIAL_TYPE::Sensor)) {
        port = SensorName();
    }
    if (!port.empty()) {
        m_serial->Write(port, data);
    }
}

void ZRSerialInterface::SetActive(bool bFlag)
{
    // While this is false CoProcOpen opens nothing, so the ports closed below stay closed. A port
    // check under way also ends, because GetCheckPort returns -1 once the record is gone.
    m_bActive = bFlag;
    if (!bFlag && m_serial) {
        m_serial->CloseAll();
    }
}

void ZRSerialInterface::DisconnectCheck(const std::string& port)
{
    // A failure reported by ZRSerial arrives on the reading thread, so the names are compared
    // under the lock. A port that is neither device, such as one still being checked, changes
    // nothing.
    std::lock_guard lock(m_nameLock);
    if (port == strSensorName) {
        engine::Log::Error("sensor error");
        bIsConnectSensor = false;
        // The failed line may have left the start of a message; it must not prefix the next one.
        ZRSerialMsgSensor::DropPartial();
    } else if (port == strArcadeName) {
        engine::Log::Error("arcade error");
        bIsConnectKeypad = false;
    }
}

// Returns a copy made under the lock, because the reading thread may assign the name at any
// moment.
std::string ZRSerialInterface::SensorName() const
{
    std::lock_guard lock(m_nameLock);
    return strSensorName;
}

std::string ZRSerialInterface::ArcadeName() const
{
    std::lock_guard lock(m_nameLock);
    return strArcadeName;
}

std::size_t ZRSerialInterface::PendingCount() const
{
    if (!m_listRecvSensor) {
        return 0;
    }
    // Log updates are not included. Each queue is locked on its own, so the sum is not a snapshot
    // of one instant while text is arriving.
    return m_listRecvSensor->Count() + m_listRecvKeypad->Count() + m_listRecvError->Count() + m_listRecvJson->Count();
}

void ZRSerialInterface::ApplyLogUpdates()
{
    if (const std::size_t dropped = m_listLogUpdate->TakeDropped(); dropped > 0) {
        engine::Log::Error("detection log: {} updates dropped, they came faster than they are written", dropped);
    }
    // Empties the whole queue, unlike the listener routines with their one record a frame, and
    // applies the updates in the order they were queued.
    while (std::optional<DetectionLogUpdate> update = m_listLogUpdate->TryDequeue()) {
        switch (update->kind) {
        case DetectionLogUpdate::Kind::Detection: ZRLogManager::AddDetection(); break;
        case DetectionLogUpdate::Kind::Error: ZRLogManager::AddError(); break;
        case DetectionLogUpdate::Kind::Message: ZRLogManager::AddLog(update->msg); break;
        }
    }
}

engine::Routine ZRSerialInterface::CoDispatchSensor()
{
    std::size_t dropped = 0;
    for (;;) {
        // Main-thread work for the parser: the log it updates and the settings it solves with.
        ApplyLogUpdates();
        ZRSerialMsgSensor::LoadSettings();
        // The record is taken out even when no listener is set, so old shots do not pile up and
        // fire when a page sets one later.
        if (std::optional<SRecvSensor> record = m_listRecvSensor->TryDequeue(); record && CallbackTouchEnded) {
            CallListener("touch", [&] { CallbackTouchEnded(record->x, record->y); });
        }
        ReportDrops(*m_listRecvSensor, dropped, "sensor queue");
        co_await engine::NextFrame {};
    }
}

engine::Routine ZRSerialInterface::CoDispatchKeypad()
{
    // Lives as long as the routine, so drops are summed over the frames of a burst until
    // ReportDrops logs them.
    std::size_t dropped = 0;
    for (;;) {
        if (std::optional<SRecvKeypad> record = m_listRecvKeypad->TryDequeue(); record && CallbackKeypadBegan) {
            CallListener("keypad", [&] { CallbackKeypadBegan(record->keys); });
        }
        ReportDrops(*m_listRecvKeypad, dropped, "keypad queue");
        co_await engine::NextFrame {};
    }
}

engine::Routine ZRSerialInterface::CoDispatchError()
{
    std::size_t dropped = 0;
    for (;;) {
        if (std::optional<SRecvError> record = m_listRecvError->TryDequeue(); record && CallbackErrorEnded) {
            // The listener gets the code as the board sent it, the same value that
            // SensorHealthRecorder::Status receives.
            CallListener("error", [&] { CallbackErrorEnded(record->ErrorCode); });
        }
        ReportDrops(*m_listRecvError, dropped, "sensor error queue");
        co_await engine::NextFrame {};
    }
}

engine::Routine ZRSerialInterface::CoDispatchJson()
{
    std::size_t dropped = 0;
    for (;;) {
        // Error, key, reset and hit-count messages share this queue, so the listener has to tell
        // them apart by their content.
        if (std::optional<SRecvJson> record = m_listRecvJson->TryDequeue(); record && CallbackJson) {
            CallListener("JSON", [&] { CallbackJson(record->json); });
        }
        ReportDrops(*m_listRecvJson, dropped, "sensor message queue");
        co_await engine::NextFrame {};
    }
}

// Steps through Open, CheckPort and CheckingPort for one port, then returns to Open for the next.
// strPortName carries the port from step to step, and a break in the switch leads to the one-frame
// wait at the bottom, while a continue follows a wait already made.
engine::Routine ZRSerialInterface::CoProcOpen()
{
    const int nBaudRate = kBaudRate;
    double fCheckBegan = 0;
    std::string strPortName;
    std::set<std::string> triedThisRound;
    // A port that never answers is tried again every round: its time-out is logged once.
    std::set<std::string> timedOut;
    for (;;) {
        switch (m_eStepOpen) {
        case ENUM_SERIAL_OPEN::Open: {
            if (!m_bActive) {
                break;
            }
            // The first port that is neither open nor already tried in this round. A port that
            // cannot be opened, or does not answer as a device, waits for the next round, so a
            // missing first port never keeps the ones after it from being opened.
            const std::vector<std::string> ports = DeviceLinkSetup::Ports().List();
            strPortName.clear();
            for (const std::string& name : ports) {
                // With ports A, B and C, where A is open and B has failed in this round, C is
                // chosen.
                if (m_serial->Find(name) < 0 && !triedThisRound.contains(name)) {
                    strPortName = name;
                    break;
                }
            }
            if (strPortName.empty()) {
                // Nothing is left to try, so the round is over; clearing the set gives the failed
                // ports another chance after the wait.
                triedThisRound.clear();
                co_await engine::WaitSeconds {ports.empty() ? kNoPortWait : kRetryWait};
                continue;
            }
            if (!m_serial->Open(strPortName, nBaudRate, host::SerialPort::Parity::None, 8,
                                host::SerialPort::StopBits::One)) {
                // Without this entry the same port would be chosen again on the next frame and the
                // ones after it would not be reached.
                triedThisRound.insert(strPortName);
                break;
            }
            m_eStepOpen = ENUM_SERIAL_OPEN::CheckPort;
            break;
        }
        case ENUM_SERIAL_OPEN::CheckPort:
            // The question is sent both bare and in braces, one frame apart; OnRecv judges the
            // port by the first text that comes back.
            m_serial->Write(strPortName, "Q\n");
            co_await engine::NextFrame {};
            m_serial->Write(strPortName, "{Q}\n");
            co_await engine::NextFrame {};
            // Taken after both questions are out, so the device has the full kCheckTimeout to
            // answer.
            fCheckBegan = GetWorld().Time();
            m_eStepOpen = ENUM_SERIAL_OPEN::CheckingPort;
            break;
        case ENUM_SERIAL_OPEN::CheckingPort: {
            // 0 means no answer yet. -1 means either a wrong answer or a port that failed and has
            // been removed, in which case ClosePort finds nothing to mark.
            const int nCheckPort = m_serial->GetCheckPort(strPortName);
            if (nCheckPort == 1) {
                // Once a port has answered, a later time-out on it is news again and is logged.
                timedOut.erase(strPortName);
                m_eStepOpen = ENUM_SERIAL_OPEN::Open;
                co_await engine::WaitSeconds {kRetryWait};
                continue;
            }
            if (nCheckPort == -1) {
                m_serial->ClosePort(strPortName);
                triedThisRound.insert(strPortName);
                m_eStepOpen = ENUM_SERIAL_OPEN::Open;
                co_await engine::WaitSeconds {kRetryWait};
                continue;
            }
            // Silence is treated like a wrong answer, but without the extra wait: the next port is
            // tried on the next frame.
            if (GetWorld().Time() - fCheckBegan > kCheckTimeout) {
                m_serial->ClosePort(strPortName);
                triedThisRound.insert(strPortName);
                m_eStepOpen = ENUM_SERIAL_OPEN::Open;
                // insert reports true only for a name that was not in the set, so repeated
                // time-outs stay silent.
                if (timedOut.insert(strPortName).second) {
                    engine::Log::Info("CheckingPort timeout");
                }
            }
            break;
        }
        // End finishes the routine for good, whereas None keeps it running and doing nothing each
        // frame.
        case ENUM_SERIAL_OPEN::End:
            m_eStepOpen = ENUM_SERIAL_OPEN::None;
            co_return;
        case ENUM_SERIAL_OPEN::None:
            break;
        }
        co_await engine::NextFrame {};
    }
}
