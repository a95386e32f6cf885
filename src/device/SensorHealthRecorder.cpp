/*
 * Condenses each solved shot and each board status into a one-message SensorHealthDay and passes
 * it to the writer to be added up. Shot and Status both stamp the record with the local day of
 * m_clock, so a message counts for the day on which it is handled.
 */
#include "device/SensorHealthRecorder.h"

#include "solver/NewMath.h"
#include "solver/SensorResiduals.h"
#include "storage/SensorHealthLog.h"
#include "storage/UsageStatistics.h"

#include <ctime>

std::int64_t SensorHealthRecorder::SystemSeconds()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

SensorHealthRecorder::SensorHealthRecorder(WallClock clock, std::chrono::milliseconds interval)
    : m_clock(std::move(clock)), m_writer([] { return SensorHealthLog::DocumentPath(); }, interval)
{
}

void SensorHealthRecorder::Shot(const ZRSerialMsgSensor::SolverInput& input, bool temperatureRead)
{
    NewMath* solver = NewMath::Instance();
    const std::optional<KestrionMath::SensorProfile> profile = solver ? solver->Profile() : std::nullopt;
    // Without a solver or profile there is no model to measure against, so nothing of the shot is
    // recorded, not even its temperature.
    if (!profile) {
        return;
    }
    const KestrionMath::SensorResiduals residuals(KestrionMath::SensorForwardModel(*profile), input.inch,
                                                  input.subType);
    const KestrionMath::SensorResiduals::Shot shot = residuals.Measure(input.counts, input.temp);
    SensorHealthDay day;
    day.nDay = UsageStatistics::LocalDay(m_clock());
    if (temperatureRead) {
        day.AddTemperature(input.temp);
    }
    for (int i = 0; i < 4; ++i) {
        // With the pairs swapped the solver's a, b, c, d are channels C3, C4, C1, C2.
        SensorHealthFigures& figures = day.sensors[input.swapped ? (i + 2) % 4 : i];
        ++figures.nShots;
        // A sensor that was not heard still counts in nShots, so nMissing is a share of nShots.
        if (!shot.reported[i]) {
            ++figures.nMissing;
        }
        if (shot.residual[i]) {
            figures.AddResidual(*shot.residual[i]);
        }
    }
    m_writer.Add(day);
}

void SensorHealthRecorder::Status(int code)
{
    SensorHealthDay day;
    day.nDay = UsageStatistics::LocalDay(m_clock());
    for (int i = 0; i < 4; ++i) {
        // Code 13 is binary 1101: only bit 1 is clear, so only sensors[1], channel C2, gains an
        // error.
        if ((code & (1 << i)) == 0) {
            ++day.sensors[i].nErrors;
        }
    }
    m_writer.Add(day);
}
