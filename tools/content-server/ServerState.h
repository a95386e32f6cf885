#pragma once
// What the development content server keeps between runs, in one SQLite database: the content
// lists its answers are built from (with the catalogue.json text they were last taken from) and
// the install records each device reported, and the status reports devices sent (each device's
// newest kMaxFleetReports). Every change is one transaction, so a server that is
// killed or restarted finds either the old state or the new one, never half of a change.
// ":memory:" keeps everything in memory for the life of the server, for tests.

#include "Catalogue.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace contentserver {

class ServerState {
public:
    // Opens (creating it and its folder when missing) the database at location, or an in-memory
    // one for ":memory:"; nullptr with error set when it cannot be opened or is not ours.
    static std::unique_ptr<ServerState> Open(const std::string& location, std::string& error);
    ~ServerState();
    ServerState(const ServerState&) = delete;
    ServerState& operator=(const ServerState&) = delete;

    struct StoredLists {
        Catalogue::Lists lists;
        std::string source;  // the catalogue.json text they were first taken from
    };
    // The content lists last saved, or nullopt when none were.
    std::optional<StoredLists> ContentLists() const;
    // Replaces every content list in one transaction.
    bool SaveContentLists(const Catalogue::Lists& lists, const std::string& source, std::string& error);
    // Replaces (or adds) one device's list in one transaction.
    bool SaveDeviceList(const std::string& serialNumber, const std::vector<Catalogue::Selection>& selection,
                        std::string& error);

    bool SaveInstallRecords(const std::string& serialNumber, const std::string& records, std::string& error);
    std::optional<std::string> InstallRecords(const std::string& serialNumber) const;

    static constexpr std::size_t kMaxFleetReports = 50;
    struct FleetReport {
        std::string serial;
        std::int64_t received = 0;  // seconds since 1970-01-01 UTC
        std::string body;           // the report's JSON text
    };
    // Adds the reports, in their order, in one transaction, and keeps each device's newest
    // kMaxFleetReports.
    bool SaveFleetReports(const std::vector<FleetReport>& reports, std::string& error);
    // Each device's newest report, by serial.
    std::vector<FleetReport> LatestFleetReports() const;
    // A device's reports, newest first.
    std::vector<FleetReport> FleetReports(const std::string& serialNumber) const;

private:
    explicit ServerState(sqlite3* db);
    // Runs statements that take no parameters; false with error set when one fails.
    bool Execute(const char* sql, std::string& error) const;
    bool WriteDeviceList(const std::string& serialNumber, int position,
                         const std::vector<Catalogue::Selection>& selection, std::string& error);

    // One connection shared by the server's threads: every use holds the lock.
    mutable std::mutex m_mutex;
    sqlite3* m_db;
};

}  // namespace contentserver
