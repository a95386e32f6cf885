#pragma once
// Where the development server keeps the status reports that devices send: per device its newest
// kMaxPerDevice reports, each with the time the server received it. FleetFileStore keeps them in
// one JSON file rewritten whole on each change (a development server sees a handful of devices);
// a store on a database would keep the same three operations over one table of reports.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <deque>
#include <string>
#include <vector>

namespace contentserver {

struct StoredFleetReport {
    std::int64_t received = 0;  // seconds since 1970-01-01 UTC
    nlohmann::ordered_json report;
};

class FleetStore {
public:
    static constexpr std::size_t kMaxPerDevice = 50;

    virtual ~FleetStore() = default;
    virtual void Add(const std::string& serial, StoredFleetReport report) = 0;
    // Every device that reported, by serial, with its newest report.
    virtual std::map<std::string, StoredFleetReport> Latest() const = 0;
    // A device's reports, newest first; empty for a device that never reported.
    virtual std::vector<StoredFleetReport> Reports(const std::string& serial) const = 0;
};

class FleetFileStore final : public FleetStore {
public:
    // file empty: kept in memory only. A file that cannot be read is logged and started anew.
    explicit FleetFileStore(std::filesystem::path file);

    void Add(const std::string& serial, StoredFleetReport report) override;
    std::map<std::string, StoredFleetReport> Latest() const override;
    std::vector<StoredFleetReport> Reports(const std::string& serial) const override;

private:
    void Save() const;

    std::filesystem::path m_file;
    mutable std::mutex m_mutex;
    std::map<std::string, std::deque<StoredFleetReport>> m_devices;  // oldest first
};

}  // namespace contentserver
