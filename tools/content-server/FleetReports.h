#pragma once
// The development server's fleet routes, beside the content requests:
//   POST /_dev/fleet/report            a device's status reports, {"reports": [{...}, ...]} (JSON)
//   GET  /_dev/fleet                   the fleet page, one row per device
//   GET  /_dev/fleet/device?serial=S   a device's page with its last 50 reports
// A post is taken whole or not at all: every report must be an object naming its device by a
// "serial" text of 1 to 64 bytes and be at most 64 KB. The reports are kept in the server's
// database (FleetStore).

#include "FleetStore.h"

#include <cstdint>
#include <functional>
#include <string>

namespace httplib {
class Server;
}

namespace contentserver {

class FleetReports {
public:
    static constexpr std::size_t kMaxReportsPerPost = 200;
    static constexpr std::size_t kMaxSerialBytes = 64;
    // A device's report is a few kilobytes; a much larger one is not a report.
    static constexpr std::size_t kMaxReportBytes = 64 * 1024;

    // now gives the time reports are received at (seconds since 1970-01-01 UTC).
    FleetReports(ServerState& state, std::function<std::int64_t()> now);

    // Adds the routes; call before the server's catch-all routes.
    void Register(httplib::Server& server);

    struct Received {
        int status = 200;  // 400: not a post of reports; 500: they could not be kept
        int stored = 0;
        std::string error;
    };
    // A post's body, stored whole or not at all.
    Received Receive(const std::string& body);

private:
    FleetStore m_store;
    std::function<std::int64_t()> m_now;
};

}  // namespace contentserver
