/*
 * Takes in the devices' posts and serves the pages made from them. Receive checks a whole post
 * before it builds a batch, stamps the batch with one time and hands it to the store in a single
 * call. The page routes read the store afresh for each request and let FleetPage do the rendering.
 */
#include "FleetReports.h"

#include "FleetPage.h"
#include "engine/Log.h"

#include <httplib.h>

namespace contentserver {

using Json = nlohmann::ordered_json;

FleetReports::FleetReports(ServerState& state, std::function<std::int64_t()> now)
    : m_store(state), m_now(std::move(now))
{
}

FleetReports::Received FleetReports::Receive(const std::string& body)
{
    auto refuse = [](std::string error) { return Received{400, 0, std::move(error)}; };
    // With exceptions turned off, broken JSON yields a discarded value, which is no object and so
    // meets the same refusal as a wrong shape.
    const Json document = Json::parse(body, nullptr, false);
    const auto reports = document.is_object() ? document.find("reports") : document.end();
    if (!document.is_object() || reports == document.end() || !reports->is_array()) {
        return refuse("expected a JSON object with \"reports\", a list of reports");
    }
    if (reports->size() > kMaxReportsPerPost) {
        return refuse("at most " + std::to_string(kMaxReportsPerPost) + " reports in one post");
    }
    for (const Json& report : *reports) {
        const auto serial = report.is_object() ? report.find("serial") : report.end();
        if (!report.is_object() || serial == report.end() || !serial->is_string() || serial->get<std::string>().empty() ||
            serial->get<std::string>().size() > kMaxSerialBytes) {
            return refuse("every report must name its device by a \"serial\" text of 1 to " +
                          std::to_string(kMaxSerialBytes) + " bytes");
        }
        // Measured on the compact dump, the form the store writes, so whitespace in the post does
        // not count.
        if (report.dump().size() > kMaxReportBytes) {
            return refuse("a report of more than " + std::to_string(kMaxReportBytes) + " bytes");
        }
    }
    // Read once, so the reports of one post share their receipt time. By now each report is known
    // to have a text serial, which the loop below relies on.
    const std::int64_t received = m_now();
    std::vector<std::pair<std::string, StoredFleetReport>> batch;
    for (const Json& report : *reports) {
        batch.emplace_back(report["serial"].get<std::string>(), StoredFleetReport{received, report});
    }
    Received result;
    if (!m_store.Add(batch, result.error)) {
        engine::Log::Error("cannot keep the status reports: {}", result.error);
        return {500, 0, "cannot keep the reports: " + result.error};
    }
    result.stored = static_cast<int>(batch.size());
    return result;
}

void FleetReports::Register(httplib::Server& server)
{
    // The handlers capture this, so the object must outlive the server's use of its routes.
    server.Post("/_dev/fleet/report", [this](const httplib::Request& req, httplib::Response& res) {
        const Received received = Receive(req.body);
        res.status = received.status;
        if (received.status != 200) {
            res.set_content(received.error + "\n", "text/plain; charset=utf-8");
        } else {
            res.set_content("{\"stored\":" + std::to_string(received.stored) + "}", "application/json");
        }
        engine::Log::Info("POST /_dev/fleet/report -> {}{}", res.status,
                          received.error.empty() ? "" : " (" + received.error + ")");
    });
    server.Get("/_dev/fleet", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(FleetPage::Overview(m_store.Latest(), m_now()), "text/html; charset=utf-8");
    });
    server.Get("/_dev/fleet/device", [this](const httplib::Request& req, httplib::Response& res) {
        // A request without the parameter gives an empty serial. Receive refuses such serials, so
        // it ends in the 404 like an unknown device.
        const std::string serial = req.get_param_value("serial");
        const std::vector<StoredFleetReport> reports = m_store.Reports(serial);
        if (reports.empty()) {
            res.status = 404;
            // Sent as plain text, so the serial is not escaped.
            res.set_content("no reports of the device " + serial + "\n", "text/plain; charset=utf-8");
            return;
        }
        res.set_content(FleetPage::Device(serial, reports, m_now()), "text/html; charset=utf-8");
    });
}

}  // namespace contentserver
