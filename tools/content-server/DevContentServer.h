#pragma once
// The development content server: answers every request the launcher makes of the maker's
// content server from a catalogue folder, logs each request, keeps the install records each
// device reports, and injects faults per path. Runs on its own threads; tests start it in-process
// on a free loopback port, the run script starts it as vlx-content-server.
//
// Control paths for tests and operators (loopback only by default):
//   GET  /_dev/records/{serial}       the last install records a device reported (404 if none)
//   POST /_dev/lists/{serial}  list=  set the content list one device gets ("default": every
//                                     device without a list of its own); list= is a JSON array
//                                     of content names or {"name", "install"} objects
//   GET  /_dev/faults                 the injected faults, one "path kind" line each
//   POST /_dev/faults  path=, fault=  inject a fault ("none" removes the path's fault)
//   POST /_dev/fleet/report, GET /_dev/fleet   the devices' status reports (FleetReports)

#include "Catalogue.h"
#include "ServerFault.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace contentserver {

class DevContentServer {
public:
    struct Options {
        std::filesystem::path catalogue;
        std::string bindAddress = "127.0.0.1";
        int port = 0;  // 0: any free port
        // The address the answers' "uri" and "icon" name; empty: taken from each request's Host.
        std::string publicAddress;
        // Where the installers and icons are published, when another web server serves them
        // (the answers' "uri" and "icon" name it); empty: this server.
        std::string filesBase;
        // The database of the content lists, install records and status reports; ":memory:"
        // keeps them only for the life of the server.
        std::string state = ":memory:";
        // The clock reports are received by (seconds since 1970-01-01 UTC); unset: the system's.
        std::function<std::int64_t()> clock;
    };

    // A request as the server saw it, for tests.
    struct SeenRequest {
        std::string method;
        std::string path;
        std::map<std::string, std::string> fields;
        int status = 0;
    };

    DevContentServer();
    ~DevContentServer();
    DevContentServer(const DevContentServer&) = delete;
    DevContentServer& operator=(const DevContentServer&) = delete;

    // Loads the catalogue and starts listening; false with error set when either fails.
    bool Start(const Options& options, std::string& error);
    // Ends every answer in progress (stalls and drips included) and stops listening.
    void Stop();
    int Port() const;
    // "http://127.0.0.1:PORT"
    std::string Address() const;

    // Faults by path; a path ending in "*" covers every path that begins with the rest.
    void SetFault(const std::string& path, ServerFault fault);
    void ClearFault(const std::string& path);
    void ClearFaults();

    // The install records (mb_item) a device reported last, or nullopt.
    std::optional<std::string> InstallRecords(const std::string& serialNumber) const;
    std::vector<SeenRequest> SeenRequests() const;
    void ClearSeenRequests();
    // The body bytes sent for a path so far (what clients fetched, dropped answers included).
    std::uint64_t BodyBytesSent(const std::string& path) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace contentserver
