#include "FleetStore.h"

#include "engine/Log.h"

#include <fstream>
#include <sstream>

namespace contentserver {

using Json = nlohmann::ordered_json;

FleetFileStore::FleetFileStore(std::filesystem::path file) : m_file(std::move(file))
{
    if (m_file.empty() || !std::filesystem::exists(m_file)) {
        return;
    }
    std::ifstream in(m_file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const Json document = Json::parse(text.str(), nullptr, false);
    if (!document.is_object()) {
        engine::Log::Error("{} is not a store of status reports; it is started anew", m_file.string());
        return;
    }
    for (const auto& [serial, reports] : document.items()) {
        if (!reports.is_array()) {
            continue;
        }
        for (const Json& entry : reports) {
            if (entry.is_object() && entry.value("received", Json()).is_number_integer() && entry.contains("report")) {
                m_devices[serial].push_back({entry["received"].get<std::int64_t>(), entry["report"]});
            }
        }
    }
}

void FleetFileStore::Add(const std::string& serial, StoredFleetReport report)
{
    std::lock_guard lock(m_mutex);
    std::deque<StoredFleetReport>& reports = m_devices[serial];
    reports.push_back(std::move(report));
    while (reports.size() > kMaxPerDevice) {
        reports.pop_front();
    }
    Save();
}

std::map<std::string, StoredFleetReport> FleetFileStore::Latest() const
{
    std::lock_guard lock(m_mutex);
    std::map<std::string, StoredFleetReport> latest;
    for (const auto& [serial, reports] : m_devices) {
        if (!reports.empty()) {
            latest.emplace(serial, reports.back());
        }
    }
    return latest;
}

std::vector<StoredFleetReport> FleetFileStore::Reports(const std::string& serial) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_devices.find(serial);
    if (it == m_devices.end()) {
        return {};
    }
    return {it->second.rbegin(), it->second.rend()};
}

// Written beside the file and renamed over it, so that a killed server leaves a whole store.
void FleetFileStore::Save() const
{
    if (m_file.empty()) {
        return;
    }
    Json document = Json::object();
    for (const auto& [serial, reports] : m_devices) {
        Json list = Json::array();
        for (const StoredFleetReport& stored : reports) {
            list.push_back({{"received", stored.received}, {"report", stored.report}});
        }
        document[serial] = std::move(list);
    }
    std::error_code error;
    std::filesystem::create_directories(m_file.parent_path(), error);
    const std::filesystem::path temporary = m_file.string() + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << document.dump();
        if (!out.flush()) {
            engine::Log::Error("cannot write the status reports to {}", temporary.string());
            return;
        }
    }
    std::filesystem::rename(temporary, m_file, error);
    if (error) {
        engine::Log::Error("cannot store the status reports in {}: {}", m_file.string(), error.message());
    }
}

}  // namespace contentserver
