/*
 * Keeps a bounded history of accuracy checks in one stored JSON document, oldest first. Adding a
 * result reads, extends, trims and rewrites the whole document, so an entry dropped while reading
 * is gone from the file after the next successful write. The read status steers the add: an
 * unreadable file stops it, while a damaged one loses its bad entries and the add goes on.
 */
#include "storage/AccuracyResults.h"

#include "engine/Log.h"
#include "storage/ZRFileManager.h"
#include "storage/ZRJsonParser.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <ctime>
#include <numeric>

namespace {

using Json = nlohmann::ordered_json;
using Status = LibAES256::Stored::Status;

Json ToJson(const AccuracyResult& result)
{
    return Json{{"time", result.time},       {"errors", result.errorsMm}, {"mean", result.meanMm},
                {"max", result.maxMm},       {"tolerance", result.toleranceMm}, {"pass", result.pass}};
}

bool IsNumber(const Json& entry, const char* key)
{
    // The contains test must come first, since operator[] on a const Json requires the key to
    // exist. Whole numbers pass too, and get<double> converts them.
    return entry.contains(key) && entry[key].is_number();
}

std::optional<AccuracyResult> FromJson(const Json& entry)
{
    // Presence and type are checked before the values are read, so the get calls below meet no
    // wrong type. The exact size of errors also keeps the index loop in bounds.
    if (!entry.is_object() || !entry.contains("time") || !entry["time"].is_string() || !IsNumber(entry, "mean") ||
        !IsNumber(entry, "max") || !IsNumber(entry, "tolerance") || !entry.contains("pass") ||
        !entry["pass"].is_boolean() || !entry.contains("errors") || !entry["errors"].is_array() ||
        entry["errors"].size() != AccuracyResult::kPoints) {
        return std::nullopt;
    }
    AccuracyResult result;
    for (std::size_t i = 0; i < AccuracyResult::kPoints; ++i) {
        if (!entry["errors"][i].is_number()) {
            return std::nullopt;
        }
        result.errorsMm[i] = entry["errors"][i].get<double>();
    }
    result.time = entry["time"].get<std::string>();
    result.meanMm = entry["mean"].get<double>();
    result.maxMm = entry["max"].get<double>();
    result.toleranceMm = entry["tolerance"].get<double>();
    result.pass = entry["pass"].get<bool>();
    return result;
}

}  // namespace

AccuracyResult AccuracyResult::FromErrors(std::chrono::system_clock::time_point when,
                                          const std::array<double, kPoints>& errorsMm, double toleranceMm)
{
    AccuracyResult result;
    result.time = TimeText(when);
    result.errorsMm = errorsMm;
    result.meanMm = std::accumulate(errorsMm.begin(), errorsMm.end(), 0.0) / static_cast<double>(kPoints);
    result.maxMm = *std::max_element(errorsMm.begin(), errorsMm.end());
    result.toleranceMm = toleranceMm;
    // The worst point decides, not the mean: with a tolerance of 5, a maximum of exactly 5 passes,
    // while a single 5.1 fails however small the rest are.
    result.pass = result.maxMm <= toleranceMm;
    return result;
}

std::string AccuracyResult::TimeText(std::chrono::system_clock::time_point when)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm utc {};
    gmtime_r(&seconds, &utc);
    // tm_year counts from 1900 and tm_mon from 0, so 100 and 0 print as 2000-01.
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                       utc.tm_hour, utc.tm_min, utc.tm_sec);
}

AccuracyResults::Stored AccuracyResults::Read()
{
    const std::filesystem::path file = ZRFileManager::AccuracyResultsPath();
    LibAES256::RemoveStaleTemporaries(file);
    const LibAES256::Stored read = LibAES256::ReadStored(file);
    Stored stored;
    stored.status = read.status;
    stored.reason = read.reason;
    if (read.status != Status::Ok) {
        return stored;
    }
    const Json document = ZRJsonParser::Instance()->parse(read.text);
    if (!document.is_object() || !document.contains("results") || !document["results"].is_array()) {
        stored.status = Status::Damaged;
        stored.reason = file.string() + " is not a list of accuracy results";
        return stored;
    }
    for (const Json& entry : document["results"]) {
        if (auto result = FromJson(entry)) {
            stored.results.push_back(std::move(*result));
        } else {
            // The loop goes on after a bad entry, so Damaged can come with a partly filled list,
            // unlike the early returns above, which leave it empty.
            stored.status = Status::Damaged;
            stored.reason = file.string() + " holds an entry that is not an accuracy result";
        }
    }
    return stored;
}

bool AccuracyResults::Add(const AccuracyResult& result)
{
    Stored stored = Read();
    // Writing after a failed read would replace a history that may still be intact with this one
    // result.
    if (stored.status == Status::Unreadable) {
        engine::Log::Error("The accuracy result is not kept: {}; the file is left as it is", stored.reason);
        return false;
    }
    if (stored.status == Status::Damaged) {
        engine::Log::Error("The stored accuracy results are damaged ({}); the whole ones are kept", stored.reason);
    }
    stored.results.push_back(result);
    if (stored.results.size() > kMaxResults) {
        // New results go to the back, so the front holds the oldest: at one over the limit, just
        // the first is erased.
        stored.results.erase(stored.results.begin(),
                             stored.results.end() - static_cast<std::ptrdiff_t>(kMaxResults));
    }
    Json list = Json::array();
    for (const AccuracyResult& kept : stored.results) {
        list.push_back(ToJson(kept));
    }
    // The page says when the result could not be kept, so this one write is waited for.
    return ZRFileManager::WriteAndWait(ZRFileManager::AccuracyResultsPath(), Json{{"results", std::move(list)}});
}
