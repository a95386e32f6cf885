#include "storage/UsageLog.h"

#include "engine/Log.h"
#include "storage/FailureCount.h"
#include "storage/LibAES256.h"
#include "storage/StoredInteger.h"
#include "storage/ZRFileManager.h"
#include "storage/ZRJsonParser.h"

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

// The figures add durations up and turn starts into calendar days, so a record outside these
// bounds (a hand-edited 2^63 - 1) is not a run: a start from 1970 to the end of the year 9999, a
// run of at most a year.
constexpr std::int64_t kLastStart = 253402300799;
constexpr std::int64_t kLongestRunMs = 366LL * 24 * 3600 * 1000;

std::optional<UsageRun> RunOf(const Json& record)
{
    if (!record.is_object()) {
        return std::nullopt;
    }
    const auto content = record.find("content");
    const auto start = record.find("start");
    const auto ms = record.find("ms");
    if (content == record.end() || start == record.end() || ms == record.end() || !content->is_string()) {
        return std::nullopt;
    }
    const auto startSeconds = stored::IntegerIn(*start, 0, kLastStart);
    const auto durationMs = stored::IntegerIn(*ms, 0, kLongestRunMs);
    if (!startSeconds || !durationMs) {
        return std::nullopt;
    }
    return UsageRun{content->get<std::string>(), *startSeconds, *durationMs};
}

Json DocumentOf(const std::vector<UsageRun>& runs)
{
    Json records = Json::array();
    for (const UsageRun& run : runs) {
        records.push_back({{"content", run.strContent}, {"start", run.nStart}, {"ms", run.nDurationMs}});
    }
    return Json{{"runs", std::move(records)}};
}

// A damaged document is kept beside the new one for a technician, not deleted. Under a storage
// key that does not open the stored documents it only looks damaged and stays where it is.
void MoveAside(const std::filesystem::path& path)
{
    if (LibAES256::IsReadOnly()) {
        return;
    }
    std::filesystem::path aside = path;
    aside += ".damaged";
    std::error_code ec;
    std::filesystem::rename(path, aside, ec);
    if (ec) {
        engine::Log::Error("Cannot move the damaged usage document {} aside: {}", path.string(), ec.message());
    }
}

}  // namespace

std::filesystem::path UsageLog::DocumentPath()
{
    return ZRFileManager::OutputDir() / "usage.bin";
}

UsageLog::Loaded UsageLog::Read(const std::filesystem::path& path)
{
    Loaded loaded;
    LibAES256::Stored stored = LibAES256::ReadStored(path);
    switch (stored.status) {
    case LibAES256::Stored::Status::Missing:
        return loaded;
    case LibAES256::Stored::Status::Unreadable:
        loaded.status = Loaded::Status::Unreadable;
        loaded.reason = std::move(stored.reason);
        return loaded;
    case LibAES256::Stored::Status::Damaged:
        loaded.status = Loaded::Status::Damaged;
        loaded.reason = std::move(stored.reason);
        return loaded;
    case LibAES256::Stored::Status::Ok:
        break;
    }
    const Json document = ZRJsonParser::Instance()->parse(stored.text);
    const auto records = document.is_object() ? document.find("runs") : document.end();
    if (!document.is_object() || records == document.end() || !records->is_array()) {
        loaded.status = Loaded::Status::Damaged;
        loaded.reason = path.string() + " is not a usage document";
        return loaded;
    }
    std::size_t skipped = 0;
    for (const Json& record : *records) {
        if (auto run = RunOf(record)) {
            loaded.runs.push_back(std::move(*run));
        } else {
            ++skipped;
        }
    }
    if (skipped > 0) {
        engine::Log::Error("The usage document {} holds {} records that are not runs; they are left out", path.string(),
                           skipped);
    }
    loaded.status = Loaded::Status::Ok;
    return loaded;
}

std::vector<UsageRun> UsageLog::Runs(const std::filesystem::path& path)
{
    Loaded loaded = Read(path);
    if (loaded.status == Loaded::Status::Damaged || loaded.status == Loaded::Status::Unreadable) {
        engine::Log::Error("Cannot read the usage document: {}", loaded.reason);
    }
    return std::move(loaded.runs);
}

bool UsageLog::Append(const std::filesystem::path& path, const UsageRun& run)
{
    return Append(path, std::vector<UsageRun>{run});
}

bool UsageLog::Append(const std::filesystem::path& path, const std::vector<UsageRun>& runs)
{
    Loaded loaded = Read(path);
    switch (loaded.status) {
    case Loaded::Status::Unreadable:
        engine::Log::Error("{} runs are not recorded: {}", runs.size(), loaded.reason);
        return false;
    case Loaded::Status::Damaged:
        FailureCount::Add(FailureKind::Storage);
        engine::Log::Error("The usage document is damaged ({}); it is moved aside and a new one started", loaded.reason);
        MoveAside(path);
        break;
    case Loaded::Status::Missing:
    case Loaded::Status::Ok:
        break;
    }
    loaded.runs.insert(loaded.runs.end(), runs.begin(), runs.end());
    return Write(path, std::move(loaded.runs));
}

bool UsageLog::Write(const std::filesystem::path& path, std::vector<UsageRun> runs)
{
    if (runs.size() > kMaxRuns) {
        runs.erase(runs.begin(), runs.end() - static_cast<std::ptrdiff_t>(kMaxRuns));
    }
    if (!ZRFileManager::WriteAndWait(path, DocumentOf(runs))) {
        engine::Log::Error("The usage document {} could not be written", path.string());
        return false;
    }
    return true;
}
