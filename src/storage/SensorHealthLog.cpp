/*
 * Turns sensor health days into JSON records and back, and keeps them as one document holding a
 * limited number of days. Reading checks each record strictly and pools those of the same day;
 * merging reads the document, adds the new figures and writes the whole of it again. Reading and
 * writing are separate steps with no lock between them here, so merges into the same path must not
 * overlap.
 */
#include "storage/SensorHealthLog.h"

#include "engine/Log.h"
#include "storage/FailureCount.h"
#include "storage/StoredInteger.h"
#include "storage/StoredRecords.h"
#include "storage/ZRFileManager.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

using Json = nlohmann::ordered_json;

// Days from 1970 to the end of the year 9999; counts up to what an int holds.
constexpr std::int64_t kLastDay = 2932896;
constexpr std::int64_t kMostCount = 2147483647;

// Gives nullopt both for an absent key and for a value outside the range, so callers refuse the
// record either way. The upper limit is the largest int, which keeps the narrowing cast exact.
std::optional<int> CountOf(const Json& record, const char* key)
{
    const auto value = record.find(key);
    if (value == record.end()) {
        return std::nullopt;
    }
    const auto count = stored::IntegerIn(*value, 0, kMostCount);
    return count ? std::optional<int>(static_cast<int>(*count)) : std::nullopt;
}

std::optional<double> NumberOf(const Json& record, const char* key)
{
    const auto value = record.find(key);
    if (value == record.end() || !value->is_number() || !std::isfinite(value->get<double>())) {
        return std::nullopt;
    }
    return value->get<double>();
}

// Accepts a sensor's figures only when all fields are present and agree with each other; a single
// bad field refuses the whole object, since the rates and percentiles computed later rely on that
// agreement.
std::optional<SensorHealthFigures> FiguresOf(const Json& record)
{
    if (!record.is_object()) {
        return std::nullopt;
    }
    SensorHealthFigures figures;
    const auto shots = CountOf(record, "shots");
    const auto missing = CountOf(record, "missing");
    const auto errors = CountOf(record, "errors");
    const auto residuals = CountOf(record, "residuals");
    const auto sum = NumberOf(record, "residual_sum");
    const auto histogram = record.find("histogram");
    if (!shots || !missing || !errors || !residuals || !sum || histogram == record.end() || !histogram->is_array() ||
        histogram->size() > SensorHealthFigures::kBins || *missing > *shots) {
        return std::nullopt;
    }
    // The sum is 64 bits wide because up to 401 bins may each hold the largest int. It has to
    // equal the residual count: a histogram of 3, 0, 2 is accepted only with 5 residuals.
    std::int64_t binned = 0;
    for (const Json& bin : *histogram) {
        const auto count = stored::IntegerIn(bin, 0, kMostCount);
        if (!count) {
            return std::nullopt;
        }
        figures.histogram.push_back(static_cast<int>(*count));
        binned += *count;
    }
    if (binned != *residuals) {
        return std::nullopt;
    }
    figures.nShots = *shots;
    figures.nMissing = *missing;
    figures.nErrors = *errors;
    figures.nResiduals = *residuals;
    figures.fResidualSum = *sum;
    return figures;
}

std::optional<SensorHealthDay> DayOf(const Json& record)
{
    if (!record.is_object()) {
        return std::nullopt;
    }
    const auto day = record.find("day");
    const auto sensors = record.find("sensors");
    if (day == record.end() || sensors == record.end() || !sensors->is_array() || sensors->size() != 4) {
        return std::nullopt;
    }
    const auto number = stored::IntegerIn(*day, 0, kLastDay);
    if (!number) {
        return std::nullopt;
    }
    SensorHealthDay result;
    result.nDay = *number;
    result.fTempMin = NumberOf(record, "temp_min");
    result.fTempMax = NumberOf(record, "temp_max");
    // NumberOf gives nullopt for an absent or unusable temperature alike. A day with neither limit
    // is valid, but one limit without the other refuses the record.
    if (result.fTempMin.has_value() != result.fTempMax.has_value()) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < 4; ++i) {
        auto figures = FiguresOf((*sensors)[i]);
        // One refused sensor refuses the day, so a stored day never comes back with only some of
        // its channels filled in.
        if (!figures) {
            return std::nullopt;
        }
        result.sensors[i] = std::move(*figures);
    }
    return result;
}

Json RecordOf(const SensorHealthDay& day)
{
    Json sensors = Json::array();
    for (const SensorHealthFigures& figures : day.sensors) {
        // Trimming works on a copy, as the day is const. Counts of 4, 0, 1, 0, 0 are stored as 4,
        // 0, 1; the total stays 5, so the check against the residual count still holds on reading.
        std::vector<int> histogram = figures.histogram;
        while (!histogram.empty() && histogram.back() == 0) {
            histogram.pop_back();
        }
        sensors.push_back({{"shots", figures.nShots},
                           {"missing", figures.nMissing},
                           {"errors", figures.nErrors},
                           {"residuals", figures.nResiduals},
                           {"residual_sum", figures.fResidualSum},
                           {"histogram", histogram}});
    }
    Json record = {{"day", day.nDay}};
    // The limits are written as a pair or not at all, because DayOf refuses a record that has just
    // one.
    if (day.fTempMin && day.fTempMax) {
        record["temp_min"] = *day.fTempMin;
        record["temp_max"] = *day.fTempMax;
    }
    record["sensors"] = std::move(sensors);
    return record;
}

}  // namespace

std::filesystem::path SensorHealthLog::DocumentPath()
{
    return ZRFileManager::OutputDir() / "health.bin";
}

SensorHealthLog::Loaded SensorHealthLog::Read(const std::filesystem::path& path)
{
    Loaded loaded;
    StoredRecords stored = StoredRecords::Read(path, "days", "health");
    loaded.status = stored.status;
    loaded.reason = std::move(stored.reason);
    if (stored.status != StoredRecords::Status::Ok) {
        return loaded;
    }
    // Keyed by day number, the map both joins repeated records and yields the days oldest first.
    // Two records of one day with 30 and 12 shots come out as one day with 42.
    std::map<std::int64_t, SensorHealthDay> byDay;
    std::size_t skipped = 0;
    for (const Json& record : stored.records) {
        if (auto day = DayOf(record)) {
            const std::int64_t number = day->nDay;
            // A new entry starts empty but with its number already set, since merging a day adds
            // figures and temperatures and does not carry nDay over.
            byDay.try_emplace(number, SensorHealthDay{number, {}, {}, {}}).first->second.Merge(*day);
        } else {
            ++skipped;
        }
    }
    if (skipped > 0) {
        engine::Log::Error("The health document {} holds {} records that are not days; they are left out",
                           path.string(), skipped);
    }
    for (auto& [number, day] : byDay) {
        loaded.days.push_back(std::move(day));
    }
    return loaded;
}

// Reads, adds and rewrites the whole document. Records that Read left out are not among the loaded
// days, so they are absent from the document written here.
bool SensorHealthLog::Merge(const std::filesystem::path& path, const std::vector<SensorHealthDay>& days)
{
    Loaded loaded = Read(path);
    switch (loaded.status) {
    // Returning before the write is what protects a document that may still be whole.
    case Loaded::Status::Unreadable:
        engine::Log::Error("The sensor health of {} days is not recorded: {}", days.size(), loaded.reason);
        return false;
    case Loaded::Status::Damaged:
        FailureCount::Add(FailureKind::Storage);
        engine::Log::Error("The health document is damaged ({}); it is moved aside and a new one started",
                           loaded.reason);
        // The damaged file is moved before the write below reuses its path. No days were loaded
        // from it, so the new document starts with just the days passed in.
        StoredRecords::MoveAside(path, "health");
        break;
    case Loaded::Status::Missing:
    case Loaded::Status::Ok:
        break;
    }
    for (const SensorHealthDay& day : days) {
        // The search also covers days appended earlier in this loop, so a day given twice in the
        // input is added up instead of stored twice.
        const auto stored = std::find_if(loaded.days.begin(), loaded.days.end(),
                                         [&](const SensorHealthDay& d) { return d.nDay == day.nDay; });
        if (stored != loaded.days.end()) {
            stored->Merge(day);
        } else {
            loaded.days.push_back(day);
        }
    }
    return Write(path, std::move(loaded.days));
}

bool SensorHealthLog::Write(const std::filesystem::path& path, std::vector<SensorHealthDay> days)
{
    // Sorting has to come before the cut, which drops from the front: with 93 days the three
    // oldest go. The size test also keeps the end iterator from being moved back past the
    // beginning when there are fewer than 90.
    std::sort(days.begin(), days.end(),
              [](const SensorHealthDay& a, const SensorHealthDay& b) { return a.nDay < b.nDay; });
    if (days.size() > kMaxDays) {
        days.erase(days.begin(), days.end() - static_cast<std::ptrdiff_t>(kMaxDays));
    }
    Json records = Json::array();
    for (const SensorHealthDay& day : days) {
        records.push_back(RecordOf(day));
    }
    if (!ZRFileManager::WriteAndWait(path, Json{{"days", std::move(records)}})) {
        engine::Log::Error("The health document {} could not be written", path.string());
        return false;
    }
    return true;
}
