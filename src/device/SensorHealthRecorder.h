#pragma once
// Turns what the sensor board says into sensor health: each solved shot gives, per sensor,
// whether it was heard and its residual under the solver's forward model, and the board's
// temperature; each status message adds the sensors it flags faulty. The figures are added to
// the current local day and handed to a writer that stores them off the main thread.
//
// Called on the thread that parses sensor-board text (the COM port's reading thread on the
// desktop); the solver's profile is read through its lock.

#include "device/ZRSerialMsgSensor.h"
#include "storage/SensorHealthWriter.h"

#include <cstdint>
#include <functional>

class SensorHealthRecorder {
public:
    using WallClock = std::function<std::int64_t()>;  // seconds since 1970-01-01 UTC
    static std::int64_t SystemSeconds();

    explicit SensorHealthRecorder(WallClock clock = SystemSeconds,
                                  std::chrono::milliseconds interval = SensorHealthWriter::kWriteInterval);

    // A shot the solver placed; temperatureRead is false when the board's "T" was not usable.
    void Shot(const ZRSerialMsgSensor::SolverInput& input, bool temperatureRead);
    // A status message: bit i set is channel C(i + 1) working, clear is faulty.
    void Status(int code);
    void Flush() { m_writer.Flush(); }

private:
    WallClock m_clock;
    SensorHealthWriter m_writer;
};
