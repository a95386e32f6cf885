#pragma once
// The status reports devices sent, as the fleet routes and pages use them: per device its newest
// ServerState::kMaxFleetReports reports, each with the time the server received it. They are kept
// in the server's database (ServerState), so a restarted server still shows its fleet.

#include "ServerState.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace contentserver {

struct StoredFleetReport {
    std::int64_t received = 0;  // seconds since 1970-01-01 UTC
    nlohmann::ordered_json report;
};

class FleetStore {
public:
    explicit FleetStore(ServerState& state) : m_state(state) {}

    // Keeps every report of one post, or none of them; false with error set.
    bool Add(const std::vector<std::pair<std::string, StoredFleetReport>>& reports, std::string& error);
    // Every device that reported, by serial, with its newest report.
    std::map<std::string, StoredFleetReport> Latest() const;
    // A device's reports, newest first; empty for a device that never reported.
    std::vector<StoredFleetReport> Reports(const std::string& serial) const;

private:
    ServerState& m_state;
};

}  // namespace contentserver
