#pragma once
// The development server's fleet routes, beside the content requests:
//   POST /_dev/fleet/report            a device's status reports, {"reports": [{...}, ...]} (JSON)
//   GET  /_dev/fleet                   the fleet page, one row per device
//   GET  /_dev/fleet/device?serial=S   a device's page with its last 50 reports
// A post is taken whole or not at all: every report must be an object naming its device by a
// "serial" text of 1 to 64 bytes and be at most 64 KB.

#include "FleetStore.h"

#include <cstdint>
#include <functional>
#include <memory>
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
    FleetReports(std::unique_ptr<FleetStore> store, std::function<std::int64_t()> now);

    // Adds the routes; call before the server's catch-all routes.
    void Register(httplib::Server& server);

    // A post's body: the number of reports stored, or -1 with error set.
    int Receive(const std::string& body, std::string& error);
    const FleetStore& Store() const { return *m_store; }

private:
    std::unique_ptr<FleetStore> m_store;
    std::function<std::int64_t()> m_now;
};

}  // namespace contentserver
