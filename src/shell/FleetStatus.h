#pragma once
// The device's status report to the maker's server, wired at start-up: it gathers what the
// maker needs to look after a fleet (serial, launcher version, uptime, state, the installed
// contents and their versions, the board marks, each sensor's health state and since when,
// today's usage, the failures by kind since the last report, free storage) and hands it to the
// FleetReporter, which the frame step drives.
// The report names no operator PIN, staff card, key or player: none of them is gathered.

#include "engine/Singleton.h"
#include "packages/FleetReporter.h"
#include "pages/SensorHealthStates.h"

#include <memory>

class FleetStatus : public engine::Singleton<FleetStatus> {
public:
    // The start's report waits until the board watch has had its time to find the boards, so
    // that it does not call them missing while their lines are still being opened.
    static constexpr double kFirstReportSeconds = 15.0;

    // Starts reporting when the app gave a client and an address (AppManager::GetFleetReport).
    void StartA();
    bool Reporting() const { return m_reporter != nullptr; }
    FleetReporter* Reporter() { return m_reporter.get(); }

    // What the report says now, less the facts gathered off the frame.
    nlohmann::ordered_json Facts();
    // Today's usage, the free storage and the sensors' health states: they read the disk.
    static void SlowFacts(nlohmann::ordered_json& report);
    // The report's "sensors" member: each sensor's state and the local day it began.
    static nlohmann::ordered_json SensorStates(const SensorHealthStates::Snapshot& snapshot);

    void Update() override;
    void OnDestroy() override;

private:
    double fStartTime = 0;
    std::unique_ptr<FleetReporter> m_reporter;
};
