#pragma once
// Sends the device's status report to the maker's server: once at start and then every interval,
// a tenth of it either way at random, so that a fleet started together spreads its reports. The
// report is a JSON document posted with the launcher's HTTP client (its connect and stall
// time-outs), and nothing here waits in a frame: the slow facts (the usage document, the free
// storage) are gathered on a worker, the request is polled, and the kept reports are written on
// the worker too. A report that does not arrive (no answer, an error status) is kept, at most the
// newest KeptReports::kMaxReports across restarts, and sent with the next, oldest first, in one
// post: {"reports": [...]}.

#include "engine/JobQueue.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace host {
class HttpClient;
class HttpRequest;
}  // namespace host

class FleetReporter {
public:
    using Json = nlohmann::ordered_json;
    static constexpr double kJitter = 0.1;

    struct Sources {
        // The facts at hand on the main thread: serial, version, state, contents, boards, failures.
        std::function<Json()> facts;
        // Facts that may wait on the disk, added on the worker.
        std::function<void(Json& report)> slowFacts;
        // A number in [0, 1) for the jitter; unset: a random one.
        std::function<double()> uniform;
    };

    FleetReporter(host::HttpClient& http, std::string url, double everySeconds, std::filesystem::path keptPath,
                  Sources sources);
    ~FleetReporter();
    FleetReporter(const FleetReporter&) = delete;
    FleetReporter& operator=(const FleetReporter&) = delete;

    // Called once per frame with the launcher's time in seconds.
    void Frame(double now);

    // When the next report is due (launcher time); the first is due at once unless set here.
    double NextAt() const { return m_nextAt; }
    void SetFirstAt(double time) { m_nextAt = time; }
    // Reports not delivered yet.
    std::size_t KeptCount() const { return m_kept.size(); }
    // Waits until the kept reports handed to the worker so far are written.
    void Flush();

private:
    enum class Stage { Waiting, Gathering, Sending };

    void Gather();
    void Send(Json report);
    void Finished(double now);
    void StoreKept();

    host::HttpClient& m_http;
    std::string m_url;
    double m_everySeconds;
    std::filesystem::path m_keptPath;
    Sources m_sources;
    std::mt19937 m_random{std::random_device{}()};

    Stage m_stage = Stage::Waiting;
    double m_nextAt = 0;
    std::vector<Json> m_kept;
    std::vector<Json> m_sending;
    std::shared_ptr<host::HttpRequest> m_request;

    std::mutex m_gatherMutex;
    std::optional<Json> m_gathered;
    std::atomic<bool> m_gatherDone{false};

    engine::JobQueue m_worker;  // last: it finishes its jobs before the members they use go
};
