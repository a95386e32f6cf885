#pragma once
// One local day of sensor health: per sensor the shots it was part of, how many it missed, the
// board's faulty flags and its residuals (their signed sum and a histogram of their sizes, from
// which a 95th percentile is read and which days add up into windows), and the board's
// temperature range. Days merge by adding, so the launcher can store a day in several writes.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

struct SensorHealthFigures {
    // Residual sizes are counted in bins of kBinCounts board counts; the last bin holds all larger.
    static constexpr double kBinCounts = 0.5;
    static constexpr std::size_t kBins = 401;  // up to 200 counts, then the rest

    int nShots = 0;
    int nMissing = 0;
    int nErrors = 0;  // the board's status messages that flagged the sensor faulty
    int nResiduals = 0;
    double fResidualSum = 0;
    std::vector<int> histogram;  // nResiduals entries by size bin; trailing empty bins left out

    void AddResidual(double residual);
    void Merge(const SensorHealthFigures& other);
    std::optional<double> MeanResidual() const;
    // The upper edge of the bin that holds the 95th percentile of the residuals' sizes.
    std::optional<double> P95Residual() const;
    std::optional<double> MissingRate() const;

    bool operator==(const SensorHealthFigures&) const = default;
};

struct SensorHealthDay {
    std::int64_t nDay = 0;  // local day, days since 1970-01-01
    std::optional<double> fTempMin;
    std::optional<double> fTempMax;
    std::array<SensorHealthFigures, 4> sensors;  // channels C1..C4

    void AddTemperature(double temp);
    void Merge(const SensorHealthDay& other);

    bool operator==(const SensorHealthDay&) const = default;
};
