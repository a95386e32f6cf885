/*
 * Gathers the device's state as JSON and lets a FleetReporter send it. StartA creates the reporter
 * and gives it two sources, Facts for what is at hand in memory and SlowFacts for what has to be
 * read from the disk. Update then passes the world time on each frame, and OnDestroy ends the
 * reporter. Two clocks are in use: world time for the schedule and the uptime, wall time for dates
 * and usage.
 */
#include "shell/FleetStatus.h"

#include "engine/Log.h"
#include "engine/World.h"
#include "packages/PackageManager.h"
#include "pages/SensorHealthStates.h"
#include "shell/AppManager.h"
#include "shell/BoardWatch.h"
#include "shell/GameStateName.h"
#include "shell/LauncherMainScript.h"
#include "storage/FailureCount.h"
#include "storage/KeptReports.h"
#include "storage/UsageLog.h"
#include "storage/UsageStatistics.h"
#include "storage/ZRFileManager.h"

#include <chrono>
#include <ctime>
#include <filesystem>

namespace {

// Whole seconds of the system clock, which can jump when the clock is set; durations such as the
// uptime therefore use the world time instead.
std::int64_t WallSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// "2026-12-30T00:15:00Z"
std::string UtcText(std::int64_t seconds)
{
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm utc{};
    // gmtime_r fills the caller's own struct, while gmtime would share one static result between
    // threads.
    gmtime_r(&time, &utc);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

}  // namespace

void FleetStatus::StartA()
{
    const FleetReportSettings& settings = AppManager::GetFleetReport();
    fStartTime = GetWorld().Time();
    // Dropped before the settings are checked, so a new start without a client or an address
    // leaves Reporting() false.
    m_reporter.reset();
    if (!settings.http || settings.url.empty()) {
        return;
    }
    // Counted from this start on: failures of an earlier run in this process were not reported.
    FailureCount::Take();
    // Facts runs on this object, so the reporter must not outlive it; SlowFacts is static and
    // touches no member, as it is gathered off the frame.
    m_reporter = std::make_unique<FleetReporter>(*settings.http, settings.url, settings.everySeconds,
                                                 KeptReports::DocumentPath(),
                                                 FleetReporter::Sources{[this] { return Facts(); }, &SlowFacts, {}});
    // A start at world time 4 s puts the first report at 19 s.
    m_reporter->SetFirstAt(fStartTime + kFirstReportSeconds);
    engine::Log::Info("status reports go to {} every {} s", settings.url, settings.everySeconds);
}

// Not a plain read: it takes the failure counts, so an extra call removes them from the next
// report.
nlohmann::ordered_json FleetStatus::Facts()
{
    using Json = nlohmann::ordered_json;
    Json report = Json::object();
    report["serial"] = AppManager::GetFleetReport().serialNumber;
    report["version"] = VLX_VERSION;
    report["time"] = UtcText(WallSeconds());
    // The cast drops the fraction: 75.9 s is reported as 75.
    report["uptime_s"] = static_cast<std::int64_t>(GetWorld().Time() - fStartTime);
    report["state"] = GameStateName(LauncherMainScript::eGAME_STATE);
    Json contents = Json::array();
    // Without a manager "contents" is still there, as an empty array.
    if (const PackageManager* manager = PackageManager::Instance()) {
        for (const PackageInformation& content : manager->listPackageInformation()) {
            // Two pairs that each begin with a string make nlohmann build an object here, not an
            // array of arrays.
            contents.push_back({{"name", content.name}, {"ver", content.ver}});
        }
    }
    report["contents"] = std::move(contents);
    const BoardWatch* boards = BoardWatch::Instance();
    // With no board watch both boards are reported as missing.
    report["boards"] = {{"sensor", boards && boards->SensorConnected() ? "connected" : "missing"},
                        {"keypad", boards && boards->KeypadConnected() ? "connected" : "missing"}};
    Json failures = Json::object();
    for (const auto& [kind, count] : FailureCount::Take()) {
        failures[kind] = count;
    }
    report["failures"] = std::move(failures);
    return report;
}

void FleetStatus::SlowFacts(nlohmann::ordered_json& report)
{
    const UsageStatistics::Table table = UsageStatistics::Compute(UsageLog::Runs(UsageLog::DocumentPath()), WallSeconds());
    const UsageStatistics::Figures& today = table.all.windows[0];
    report["usage_today"] = {{"runs", today.nRuns}, {"play_s", today.nTotalMs / 1000}};
    std::error_code error;
    // The overload with an error code does not throw; when it fails, the free storage is left out
    // of the report rather than sent as 0.
    const std::filesystem::space_info space = std::filesystem::space(ZRFileManager::SharedRoot(), error);
    if (!error) {
        report["free_storage_bytes"] = space.available;
    }
    report["sensors"] = SensorStates(SensorHealthStates::Load(WallSeconds()));
}

// {"1": {"state": "OK", "since": "2026-12-11"}, ...}; empty while no sensor health is kept, and
// the reason instead when the health document cannot be read.
nlohmann::ordered_json FleetStatus::SensorStates(const SensorHealthStates::Snapshot& snapshot)
{
    using Json = nlohmann::ordered_json;
    Json sensors = Json::object();
    if (!snapshot.error.empty()) {
        sensors["error"] = snapshot.error;
        return sensors;
    }
    // The keys count from 1, so states[0] becomes "1"; a sensor with no known state is left out,
    // which can leave gaps in the numbers.
    for (std::size_t sensor = 0; sensor < snapshot.states.size(); ++sensor) {
        const SensorHealthRule::SensorState& state = snapshot.states[sensor];
        if (state.bKnown) {
            sensors[std::to_string(sensor + 1)] = {{"state", SensorHealthRule::StateText(state.state)},
                                                   {"since", SensorHealthStates::DateText(state.nSince)}};
        }
    }
    return sensors;
}

void FleetStatus::Update()
{
    // There is no reporter while reporting is off, and the frame then costs only this test.
    if (m_reporter) {
        m_reporter->Frame(GetWorld().Time());
    }
}

void FleetStatus::OnDestroy()
{
    m_reporter.reset();
}
