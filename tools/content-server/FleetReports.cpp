#include "FleetReports.h"

#include "FleetPage.h"
#include "engine/Log.h"

#include <httplib.h>

namespace contentserver {

using Json = nlohmann::ordered_json;

FleetReports::FleetReports(std::unique_ptr<FleetStore> store, std::function<std::int64_t()> now)
    : m_store(std::move(store)), m_now(std::move(now))
{
}

int FleetReports::Receive(const std::string& body, std::string& error)
{
    const Json document = Json::parse(body, nullptr, false);
    const auto reports = document.is_object() ? document.find("reports") : document.end();
    if (!document.is_object() || reports == document.end() || !reports->is_array()) {
        error = "expected a JSON object with \"reports\", a list of reports";
        return -1;
    }
    if (reports->size() > kMaxReportsPerPost) {
        error = "at most " + std::to_string(kMaxReportsPerPost) + " reports in one post";
        return -1;
    }
    for (const Json& report : *reports) {
        const auto serial = report.is_object() ? report.find("serial") : report.end();
        if (!report.is_object() || serial == report.end() || !serial->is_string() || serial->get<std::string>().empty() ||
            serial->get<std::string>().size() > kMaxSerialBytes) {
            error = "every report must name its device by a \"serial\" text of 1 to " + std::to_string(kMaxSerialBytes) +
                    " bytes";
            return -1;
        }
        if (report.dump().size() > kMaxReportBytes) {
            error = "a report of more than " + std::to_string(kMaxReportBytes) + " bytes";
            return -1;
        }
    }
    const std::int64_t received = m_now();
    for (const Json& report : *reports) {
        m_store->Add(report["serial"].get<std::string>(), {received, report});
    }
    return static_cast<int>(reports->size());
}

void FleetReports::Register(httplib::Server& server)
{
    server.Post("/_dev/fleet/report", [this](const httplib::Request& req, httplib::Response& res) {
        std::string error;
        const int stored = Receive(req.body, error);
        if (stored < 0) {
            res.status = 400;
            res.set_content(error + "\n", "text/plain; charset=utf-8");
        } else {
            res.set_content("{\"stored\":" + std::to_string(stored) + "}", "application/json");
        }
        engine::Log::Info("POST /_dev/fleet/report -> {}{}", res.status, stored < 0 ? " (" + error + ")" : "");
    });
    server.Get("/_dev/fleet", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(FleetPage::Overview(m_store->Latest(), m_now()), "text/html; charset=utf-8");
    });
    server.Get("/_dev/fleet/device", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string serial = req.get_param_value("serial");
        const std::vector<StoredFleetReport> reports = m_store->Reports(serial);
        if (reports.empty()) {
            res.status = 404;
            res.set_content("no reports of the device " + serial + "\n", "text/plain; charset=utf-8");
            return;
        }
        res.set_content(FleetPage::Device(serial, reports, m_now()), "text/html; charset=utf-8");
    });
}

}  // namespace contentserver
