#include "FleetStore.h"

namespace contentserver {

using Json = nlohmann::ordered_json;

namespace {

// The stored text was a report the server took, so it parses; a row changed by hand that does
// not is shown as an empty report rather than taking the page down.
StoredFleetReport Parsed(const ServerState::FleetReport& row)
{
    Json report = Json::parse(row.body, nullptr, false);
    return {row.received, report.is_object() ? std::move(report) : Json::object()};
}

}  // namespace

bool FleetStore::Add(const std::vector<std::pair<std::string, StoredFleetReport>>& reports, std::string& error)
{
    std::vector<ServerState::FleetReport> rows;
    rows.reserve(reports.size());
    for (const auto& [serial, stored] : reports) {
        rows.push_back({serial, stored.received, stored.report.dump()});
    }
    return m_state.SaveFleetReports(rows, error);
}

std::map<std::string, StoredFleetReport> FleetStore::Latest() const
{
    std::map<std::string, StoredFleetReport> latest;
    for (const ServerState::FleetReport& row : m_state.LatestFleetReports()) {
        latest.emplace(row.serial, Parsed(row));
    }
    return latest;
}

std::vector<StoredFleetReport> FleetStore::Reports(const std::string& serial) const
{
    std::vector<StoredFleetReport> reports;
    for (const ServerState::FleetReport& row : m_state.FleetReports(serial)) {
        reports.push_back(Parsed(row));
    }
    return reports;
}

}  // namespace contentserver
