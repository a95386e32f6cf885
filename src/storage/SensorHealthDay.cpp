/*
 * Collects one day's sensor figures and reads averages, rates and a 95th percentile from them.
 * Residuals are reduced on arrival to a signed sum and counts by size, so days add up into longer
 * spans without keeping single values.
 */
#include "storage/SensorHealthDay.h"

#include <algorithm>
#include <cmath>

void SensorHealthFigures::AddResidual(double residual)
{
    const double size = std::abs(residual);
    // The division is cut to a whole number, so a residual of -1.3 gives 2.6 and lands in bin 2,
    // which holds sizes from 1.0 up to 1.5.
    const std::size_t bin = std::min(kBins - 1, static_cast<std::size_t>(size / kBinCounts));
    if (histogram.size() <= bin) {
        histogram.resize(bin + 1, 0);
    }
    ++histogram[bin];
    ++nResiduals;
    fResidualSum += residual;
}

void SensorHealthFigures::Merge(const SensorHealthFigures& other)
{
    nShots += other.nShots;
    nMissing += other.nMissing;
    nErrors += other.nErrors;
    nResiduals += other.nResiduals;
    fResidualSum += other.fResidualSum;
    if (histogram.size() < other.histogram.size()) {
        histogram.resize(other.histogram.size(), 0);
    }
    for (std::size_t i = 0; i < other.histogram.size(); ++i) {
        histogram[i] += other.histogram[i];
    }
}

std::optional<double> SensorHealthFigures::MeanResidual() const
{
    if (nResiduals == 0) {
        return std::nullopt;
    }
    return fResidualSum / nResiduals;
}

std::optional<double> SensorHealthFigures::P95Residual() const
{
    if (nResiduals == 0) {
        return std::nullopt;
    }
    // The smallest bin edge below which at least 95 % of the residuals lie.
    const std::int64_t needed = (static_cast<std::int64_t>(nResiduals) * 95 + 99) / 100;
    std::int64_t seen = 0;
    for (std::size_t bin = 0; bin < histogram.size(); ++bin) {
        seen += histogram[bin];
        // With 20 residuals needed is 19, and with 10 it rounds up to 10; if bin 2 brings seen to
        // that number, the answer is its upper edge, 1.5.
        if (seen >= needed) {
            return static_cast<double>(bin + 1) * kBinCounts;
        }
    }
    return static_cast<double>(histogram.size()) * kBinCounts;
}

std::optional<double> SensorHealthFigures::MissingRate() const
{
    if (nShots == 0) {
        return std::nullopt;
    }
    return static_cast<double>(nMissing) / nShots;
}

void SensorHealthDay::AddTemperature(double temp)
{
    fTempMin = fTempMin ? std::min(*fTempMin, temp) : temp;
    fTempMax = fTempMax ? std::max(*fTempMax, temp) : temp;
}

void SensorHealthDay::Merge(const SensorHealthDay& other)
{
    // A day without temperatures leaves the range as it was. nDay is neither compared nor changed,
    // so the caller must pair the right days.
    if (other.fTempMin) {
        AddTemperature(*other.fTempMin);
    }
    if (other.fTempMax) {
        AddTemperature(*other.fTempMax);
    }
    for (std::size_t i = 0; i < sensors.size(); ++i) {
        sensors[i].Merge(other.sensors[i]);
    }
}
