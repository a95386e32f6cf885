/*
 * Keeps the list of content runs by reading the whole document, changing the list in memory and
 * writing it back. Read turns JSON records into UsageRun values and drops those out of bounds,
 * Append adds to the end, and Write applies the cap and stores the result. The order in the array
 * is the age of the runs, so the cap relies on callers passing them oldest first.
 */
#include "storage/UsageLog.h"

#include "engine/Log.h"
#include "storage/FailureCount.h"
#include "storage/StoredInteger.h"
#include "storage/StoredRecords.h"
#include "storage/ZRFileManager.h"

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

// The figures add durations up and turn starts into calendar days, so a record outside these
// bounds (a hand-edited 2^63 - 1) is not a run: a start from 1970 to the end of the year 9999, a
// run of at most a year.
constexpr std::int64_t kLastStart = 253402300799;
// 366 days make 31,622,400,000 ms, beyond 32 bits; the LL suffix makes the whole product 64-bit.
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
    // IntegerIn rejects rather than clamps: a start of -1 or 12.5 gives nullopt and the record is
    // skipped, instead of being counted under a made-up time.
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

}  // namespace

std::filesystem::path UsageLog::DocumentPath()
{
    return ZRFileManager::OutputDir() / "usage.bin";
}

UsageLog::Loaded UsageLog::Read(const std::filesystem::path& path)
{
    Loaded loaded;
    StoredRecords stored = StoredRecords::Read(path, "runs", "usage");
    loaded.status = stored.status;
    loaded.reason = std::move(stored.reason);
    if (stored.status != StoredRecords::Status::Ok) {
        return loaded;
    }
    std::size_t skipped = 0;
    // One bad record costs only itself; the others keep their order.
    for (const Json& record : stored.records) {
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
        // Stops before Write, since the list is empty after a failed read and storing it would
        // replace runs that may be intact.
        engine::Log::Error("{} runs are not recorded: {}", runs.size(), loaded.reason);
        return false;
    case Loaded::Status::Damaged:
        FailureCount::Add(FailureKind::Storage);
        engine::Log::Error("The usage document is damaged ({}); it is moved aside and a new one started", loaded.reason);
        StoredRecords::MoveAside(path, "usage");
        // Goes on with the empty list that Read returned, so the new document holds just the runs
        // passed in.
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
        // Drops from the front, where the oldest are: of 15003 runs the first three go. The size
        // test above is needed, as with fewer runs than the cap the end iterator would reach
        // before the beginning.
        runs.erase(runs.begin(), runs.end() - static_cast<std::ptrdiff_t>(kMaxRuns));
    }
    if (!ZRFileManager::WriteAndWait(path, DocumentOf(runs))) {
        engine::Log::Error("The usage document {} could not be written", path.string());
        return false;
    }
    return true;
}
