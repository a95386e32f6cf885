#pragma once
// The development server's fleet pages, plain HTML and CSS that work without JavaScript: the
// overview, one row per device (version, last report and how long ago, marked STALE after three
// of its intervals without one, state, board marks, sensor states, failures since the report
// before), and a device's page with its last reports, newest first. Every value that comes from
// a report is escaped, so a device can never put markup or script into the page.

#include "FleetStore.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace contentserver {

class FleetPage {
public:
    // A device is stale after this many of its report intervals without a report.
    static constexpr int kStaleIntervals = 3;
    static constexpr double kDefaultIntervalSeconds = 900;

    static std::string Overview(const std::map<std::string, StoredFleetReport>& latest, std::int64_t now);
    static std::string Device(const std::string& serial, const std::vector<StoredFleetReport>& reports,
                              std::int64_t now);

    static bool IsStale(const StoredFleetReport& latest, std::int64_t now);
    static std::string Escape(std::string_view text);
};

}  // namespace contentserver
