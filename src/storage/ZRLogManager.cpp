#include "storage/ZRLogManager.h"

#include "engine/Log.h"
#include "storage/LibAES256.h"
#include "storage/StoredInteger.h"
#include "storage/StoredDocuments.h"
#include "storage/ZRFileManager.h"
#include "storage/ZRJsonParser.h"

#include <nlohmann/json.hpp>
#include <openssl/crypto.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

static_assert(2 * ZRLogManager::kMaxLogTextBytes <= LibAES256::kMaxStoredBytes,
              "a full log must stay within the size its reader accepts");

Json NewDocument()
{
    Json document = Json::object();
    document["detection"] = 0;
    document["error"] = 0;
    document["etc"] = 0;
    document["log"] = Json::array();
    return document;
}

// One change of the document, applied by the save thread in the order the main thread made them.
struct Change {
    enum class Kind { Detection, Error, Log, Replace };
    Kind kind;
    std::string text;
    Json document;
};

// The counts are shown and handed on as 32-bit numbers: a stored count beyond that (a file edited
// by hand, INT64_MAX) stays at the largest one, and counting on from there never overflows.
constexpr std::int64_t kMaxCount = std::numeric_limits<std::int32_t>::max();

std::int64_t Count(const Json& document, const char* key)
{
    const auto it = document.find(key);
    return it != document.end() ? stored::ClampedInteger(*it, 0, kMaxCount).value_or(0) : 0;
}

Json& LogArray(Json& document)
{
    Json& log = document["log"];
    if (!log.is_array()) {
        log = Json::array();
    }
    return log;
}

// Applies a batch of changes. Counting and appending commute, so between two replacements of the
// whole document the counts are added up and the messages appended in one go: the oldest entries
// that they push beyond the cap are dropped in one erase, and a batch costs one pass over the log
// rather than one per shot.
void Apply(Json& document, std::vector<Change>& changes)
{
    constexpr std::size_t cap = ZRLogManager::kMaxLogEntries;
    std::int64_t detections = 0;
    std::int64_t errors = 0;
    std::vector<std::string*> messages;
    const auto flush = [&] {
        if (detections > 0) {
            document["detection"] = Count(document, "detection") + detections;
        }
        if (errors > 0) {
            document["error"] = Count(document, "error") + errors;
        }
        if (!messages.empty()) {
            Json& log = LogArray(document);
            const std::size_t run = messages.size();
            const std::size_t keep = run >= cap ? 0 : std::min(log.size(), cap - run);
            log.erase(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(log.size() - keep));
            for (std::size_t k = run > cap ? run - cap : 0; k < run; ++k) {
                log.push_back(std::move(*messages[k]));
            }
        }
        detections = 0;
        errors = 0;
        messages.clear();
    };
    for (Change& change : changes) {
        switch (change.kind) {
        case Change::Kind::Replace:
            flush();
            document = std::move(change.document);
            break;
        case Change::Kind::Detection:
            ++detections;
            break;
        case Change::Kind::Error:
            ++errors;
            break;
        case Change::Kind::Log:
            messages.push_back(&change.text);
            break;
        }
    }
    flush();
}

std::string Text(const Json& document)
{
    return document.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The document's text, within kMaxLogTextBytes: messages cut to their length can still grow
// several times over when they are escaped (a control byte takes six), so the oldest ones go
// until the text fits, and the file stays one that its reader accepts.
std::string BoundedText(Json& document)
{
    std::string text = Text(document);
    const auto log = document.find("log");
    while (text.size() > ZRLogManager::kMaxLogTextBytes && log != document.end() && log->is_array() && !log->empty()) {
        std::size_t excess = text.size() - ZRLogManager::kMaxLogTextBytes;
        std::size_t drop = 0;
        while (drop < log->size() && excess > 0) {
            const std::size_t entry = Text((*log)[drop]).size() + 1;
            excess -= std::min(excess, entry);
            ++drop;
        }
        log->erase(log->begin(), log->begin() + static_cast<std::ptrdiff_t>(drop));
        text = Text(document);
    }
    return text;
}

struct Writer {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::vector<Change> pending;
    bool saveRequested = false;
    bool urgent = false;  // save now, not at the next interval (Flush, SaveLog, Release)
    bool busy = false;
    bool stop = false;
    std::thread thread;
    std::atomic<std::uint64_t> saves {0};
    std::chrono::milliseconds interval = ZRLogManager::kSaveInterval;

    // Save thread only.
    Json document;
    std::chrono::steady_clock::time_point lastSave {};

    // The launcher stops the thread with Release at quit; a program that exits without it is
    // covered by the exit handler that StartThread registers, so this never finds a thread.
    ~Writer()
    {
        if (thread.joinable()) {
            thread.detach();
        }
    }
};


Writer& GetWriter()
{
    static Writer writer;
    return writer;
}

// Main thread only.
struct MainState {
    bool loaded = false;
    // The file exists but could not be read: it is left as it is until a load reads it.
    bool fileUnreadable = false;
    std::int64_t detection = 0;
    std::int64_t error = 0;
};

MainState& Main()
{
    static MainState state;
    return state;
}

void BackgroundSave()
{
    Writer& w = GetWriter();
    std::vector<Change> changes;
    for (;;) {
        {
            std::unique_lock lock(w.mutex);
            w.wake.wait(lock, [&] { return w.stop || w.saveRequested || !w.pending.empty(); });
            if (w.pending.empty() && !w.saveRequested) {
                return;  // stop requested and nothing left
            }
            if (w.saveRequested && !w.urgent && !w.stop) {
                // Rewriting the whole file for every shot of a burst wears the device's flash for
                // nothing: the changes of one interval go into one save.
                w.wake.wait_until(lock, w.lastSave + w.interval, [&] { return w.stop || w.urgent; });
            }
            changes.swap(w.pending);
            const bool save = w.saveRequested;
            w.saveRequested = false;
            w.urgent = false;
            w.busy = true;
            lock.unlock();

            Apply(w.document, changes);
            changes.clear();
            if (save) {
                const std::filesystem::path file = ZRFileManager::LogFilePath();
                std::error_code ec;
                std::filesystem::create_directories(file.parent_path(), ec);
                std::string error;
                if (LibAES256::Write(file, BoundedText(w.document), &error)) {
                    engine::Log::Info("thread save log file");
                } else {
                    engine::Log::Error("Cannot save the log file: {}", error);
                }
                w.lastSave = std::chrono::steady_clock::now();
                ++w.saves;
            }
            lock.lock();
            w.busy = false;
        }
        w.idle.notify_all();
    }
}

void ReleaseAtExit()
{
    ZRLogManager::Release();
}

// A program that ends without Release (a tool, a test) must not leave the thread running into the
// teardown of the statics it uses: Release runs from an exit handler registered after the cipher
// library's own, so it runs first and the pending save completes.
void StartThread(Writer& w)
{
    static const bool registered = [] {
        OPENSSL_init_crypto(0, nullptr);
        return std::atexit(ReleaseAtExit) == 0;
    }();
    (void)registered;
    w.stop = false;
    w.thread = std::thread(BackgroundSave);
}

// Hands a change (or none) to the save thread, starting the thread when it is not running. A save
// waits for the save interval unless it is urgent.
void Post(std::optional<Change> change, bool save, bool urgent = false)
{
    Writer& w = GetWriter();
    {
        std::lock_guard lock(w.mutex);
        if (change) {
            w.pending.push_back(std::move(*change));
        }
        w.saveRequested = w.saveRequested || save;
        w.urgent = w.urgent || (save && urgent);
        if (!w.thread.joinable()) {
            StartThread(w);
        }
    }
    w.wake.notify_one();
}

void EnsureLoaded()
{
    if (!Main().loaded) {
        ZRLogManager::LoadLog();
    }
}

}  // namespace

void ZRLogManager::LoadLog()
{
    // The file may also be counted in by contents; but a change of ours still waiting for its
    // save must reach it before it is read back.
    Flush();
    MainState& main = Main();
    main.loaded = true;
    main.fileUnreadable = false;
    main.detection = 0;
    main.error = 0;
    const std::filesystem::path file = ZRFileManager::LogFilePath();
    StoredDocuments::Loaded read = StoredDocuments::Load(file, "");
    switch (read.status) {
    case StoredDocuments::Loaded::Status::Missing:
        Post(Change {Change::Kind::Replace, {}, NewDocument()}, true, true);
        engine::Log::Info("load log file");
        return;
    case StoredDocuments::Loaded::Status::Unreadable:
        engine::Log::Error("Cannot read the log file {}; it is left as it is and not saved: {}", file.string(),
                           read.reason);
        [[fallthrough]];
    case StoredDocuments::Loaded::Status::NotOurs:
        // Its counts may be whole: the run counts from zero in memory and never writes over it.
        main.fileUnreadable = true;
        Post(Change {Change::Kind::Replace, {}, NewDocument()}, false);
        return;
    case StoredDocuments::Loaded::Status::Damaged:
        if (read.keptAs.empty()) {
            main.fileUnreadable = true;
            Post(Change {Change::Kind::Replace, {}, NewDocument()}, false);
            return;
        }
        Post(Change {Change::Kind::Replace, {}, NewDocument()}, true, true);
        engine::Log::Warning("error log file");
        return;
    case StoredDocuments::Loaded::Status::Ok:
        break;
    }
    main.detection = Count(read.document, "detection");
    main.error = Count(read.document, "error");
    Post(Change {Change::Kind::Replace, {}, std::move(read.document)}, false);
    engine::Log::Info("load log file");
}

void ZRLogManager::AddDetection()
{
    EnsureLoaded();
    Main().detection = std::min(Main().detection + 1, kMaxCount);
    Post(Change {Change::Kind::Detection, {}, {}}, !Main().fileUnreadable);
}

void ZRLogManager::AddError()
{
    EnsureLoaded();
    Main().error = std::min(Main().error + 1, kMaxCount);
    Post(Change {Change::Kind::Error, {}, {}}, !Main().fileUnreadable);
}

void ZRLogManager::AddLog(std::string_view msg)
{
    EnsureLoaded();
    Post(Change {Change::Kind::Log, StoredMessage(msg), {}}, !Main().fileUnreadable);
}

std::string ZRLogManager::StoredMessage(std::string_view msg)
{
    if (msg.size() <= kMaxMessageBytes) {
        return std::string(msg);
    }
    const std::string marker = "[cut from " + std::to_string(msg.size()) + " bytes]";
    std::size_t keep = kMaxMessageBytes - marker.size();
    // Cut before a character, not inside one: a UTF-8 continuation byte never starts the cut.
    while (keep > 0 && (static_cast<unsigned char>(msg[keep]) & 0xC0) == 0x80) {
        --keep;
    }
    return std::string(msg.substr(0, keep)) + marker;
}

std::int32_t ZRLogManager::GetDetection()
{
    return static_cast<std::int32_t>(Main().detection);
}

std::int32_t ZRLogManager::GetError()
{
    return static_cast<std::int32_t>(Main().error);
}

void ZRLogManager::SaveLog()
{
    // Before the first load there is no state that could be written.
    if (Main().loaded && !Main().fileUnreadable) {
        Post(std::nullopt, true, true);
    }
}

void ZRLogManager::Flush()
{
    Writer& w = GetWriter();
    std::unique_lock lock(w.mutex);
    if (w.saveRequested) {
        w.urgent = true;
        w.wake.notify_one();
    }
    w.idle.wait(lock, [&] { return !w.thread.joinable() || (w.pending.empty() && !w.saveRequested && !w.busy); });
}

void ZRLogManager::Release()
{
    Writer& w = GetWriter();
    {
        std::lock_guard lock(w.mutex);
        if (!w.thread.joinable()) {
            return;
        }
        w.stop = true;
    }
    engine::Log::Info("Release thread abort");
    w.wake.notify_one();
    w.thread.join();
    std::lock_guard lock(w.mutex);
    w.stop = false;
}

void ZRLogManager::SetSaveInterval(std::chrono::milliseconds interval)
{
    Writer& w = GetWriter();
    {
        std::lock_guard lock(w.mutex);
        w.interval = interval;
    }
    w.wake.notify_one();
}

std::uint64_t ZRLogManager::SavesCompleted()
{
    return GetWriter().saves;
}
