#pragma once
// One open COM port of the COM-port transport: which device answered on it, whether it is being
// closed, and the settings it was opened with. The identification fields are written by the
// reading thread (through the receive callback) and read by the main thread's port scan, so they
// are atomic; the record itself stays at one address while it is in the list.

#include "device/BraceFramer.h"
#include "host/SerialPort.h"

#include <atomic>
#include <string>

struct SSerial {
    std::atomic<int> nId {-1};        // -1 unknown, 1 sensor board, 2 keypad
    std::atomic<bool> bClosing {false};
    std::atomic<int> nCheckPort {0};  // 0 not yet answered, 1 identified, -1 answered with something else
    std::string strPortName;          // as the system lists it
    std::string strRePortName;        // the device path actually opened
    host::SerialPort serialPort;
    int baudRate = 0;
    host::SerialPort::Parity parity = host::SerialPort::Parity::None;
    int dataBits = 0;
    host::SerialPort::StopBits stopBits = host::SerialPort::StopBits::One;
    std::string strRecv;  // bytes received since the port last ran dry (reading thread only)
    BraceFramer framer;   // frames of an identified port's texts (reading thread only)
};
