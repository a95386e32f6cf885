/*
 * Builds the two fleet pages as strings from stored reports and a time the caller passes in.
 * Overview writes one row per device and Device one row per report, and both fill their cells
 * through the same helpers, which look up one member of the report and fall back to a dash, "none"
 * or empty text when it is missing. Report text is escaped where it is joined to markup, so the
 * cell helpers return finished HTML that must not be escaped again.
 */
#include "FleetPage.h"

#include <cctype>
#include <cstdio>
#include <ctime>

namespace contentserver {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kStyle = R"(<style>
body { font-family: "DejaVu Sans", Arial, sans-serif; margin: 24px; color: #1d2430; background: #f4f6f9; }
h1 { font-size: 22px; margin: 0 0 4px; }
p.sub { margin: 0 0 16px; color: #5b6575; font-size: 13px; }
table { border-collapse: collapse; width: 100%; background: #fff; font-size: 13px; }
th, td { text-align: left; padding: 7px 10px; border-bottom: 1px solid #dde2ea; vertical-align: top; }
th { background: #2b3545; color: #fff; font-weight: 600; }
tr.stale td { background: #fff1f0; }
.mark { display: inline-block; padding: 1px 7px; border-radius: 9px; font-size: 11px; font-weight: 700; margin: 1px 2px 1px 0; }
.ok { background: #dff3e4; color: #1e6b34; }
.bad { background: #fde0dd; color: #a11d12; }
.warn { background: #fff0c2; color: #7a5600; }
.stalemark { background: #a11d12; color: #fff; }
.quiet { color: #8a93a3; }
.sensor { white-space: nowrap; }
.since { color: #8a93a3; }
a { color: #1d5fbf; }
</style>)";

std::string UtcText(std::int64_t seconds)
{
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm utc{};
    gmtime_r(&time, &utc);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc);
    return text;
}

// Picks the unit by size and cuts rather than rounds: 5400 s gives "1 h 30 min ago", 90000 s still
// "25 h 0 min ago", and days start at 172800 s. A negative age, when the clock was set back after
// the report came in, shows as 0 s.
std::string AgeText(std::int64_t seconds)
{
    if (seconds < 60) {
        return std::to_string(std::max<std::int64_t>(seconds, 0)) + " s ago";
    }
    if (seconds < 3600) {
        return std::to_string(seconds / 60) + " min ago";
    }
    if (seconds < 2 * 86400) {
        return std::to_string(seconds / 3600) + " h " + std::to_string(seconds % 3600 / 60) + " min ago";
    }
    return std::to_string(seconds / 86400) + " days ago";
}

// A value of a report as text: texts as they are, anything else as JSON.
std::string TextOf(const Json& value)
{
    if (value.is_string()) {
        return value.get<std::string>();
    }
    // Null becomes empty text, so a member looked up with a Json() default leaves a gap in the
    // cell instead of the word "null".
    return value.is_null() ? std::string() : value.dump();
}

std::string Mark(const std::string& label, const std::string& state)
{
    // The comparison is exact and an unknown or empty state falls through to "bad", so a state
    // this page has never heard of stands out in red.
    const char* kind = (state == "connected" || state == "OK") ? "ok" : state == "DEGRADING" ? "warn" : "bad";
    return std::string("<span class=\"mark ") + kind + "\">" + FleetPage::Escape(label) + " " +
           FleetPage::Escape(state) + "</span>";
}

std::string Marks(const Json& report, const char* member)
{
    // find() gives end() on a value that is not an object, so the one test covers a missing member
    // too. The same pattern opens the helpers below.
    const auto it = report.find(member);
    if (it == report.end() || !it->is_object() || it->empty()) {
        return "<span class=\"quiet\">&ndash;</span>";
    }
    std::string html;
    for (const auto& [name, state] : it->items()) {
        html += Mark(name, TextOf(state));
    }
    return html;
}

// Each sensor's health state with the day it began: {"1": {"state": "OK", "since": "2026-12-11"}}.
std::string Sensors(const Json& report)
{
    const auto it = report.find("sensors");
    if (it == report.end() || !it->is_object() || it->empty()) {
        return "<span class=\"quiet\">&ndash;</span>";
    }
    std::string html;
    for (const auto& [name, sensor] : it->items()) {
        // value() throws on anything but an object, so a sensor sent as a bare value is shown with
        // that value as its state and has no "since".
        if (!sensor.is_object()) {
            html += Mark(name, TextOf(sensor));
            continue;
        }
        const std::string since = TextOf(sensor.value("since", Json()));
        html += std::string(html.empty() ? "" : "<br>") + "<span class=\"sensor\">" +
                Mark("S" + name, TextOf(sensor.value("state", Json()))) +
                (since.empty() ? "" : "<span class=\"since\">since " + FleetPage::Escape(since) + "</span>") + "</span>";
    }
    return html;
}

// Keeps the order in which the device listed its failures: {"io": 2, "crc": 1} gives "io 2, crc
// 1".
std::string Failures(const Json& report)
{
    const auto it = report.find("failures");
    if (it == report.end() || !it->is_object() || it->empty()) {
        return "<span class=\"quiet\">none</span>";
    }
    std::string html;
    for (const auto& [kind, count] : it->items()) {
        html += (html.empty() ? "" : ", ") + FleetPage::Escape(kind) + " " + FleetPage::Escape(TextOf(count));
    }
    return html;
}

std::string Contents(const Json& report)
{
    const auto it = report.find("contents");
    if (it == report.end() || !it->is_array() || it->empty()) {
        return "<span class=\"quiet\">none</span>";
    }
    std::string html;
    for (const Json& content : *it) {
        // Entries that are not objects are skipped, because value() would throw on them.
        if (content.is_object()) {
            html += (html.empty() ? "" : "<br>") + FleetPage::Escape(TextOf(content.value("name", Json()))) + " " +
                    FleetPage::Escape(TextOf(content.value("ver", Json())));
        }
    }
    return html;
}

std::string Member(const Json& report, const char* member)
{
    const auto it = report.find(member);
    return it == report.end() ? std::string() : FleetPage::Escape(TextOf(*it));
}

std::string Usage(const Json& report)
{
    const auto it = report.find("usage_today");
    if (it == report.end() || !it->is_object()) {
        return "<span class=\"quiet\">&ndash;</span>";
    }
    // The units stay when a number is missing: {"runs": 12} gives "12 runs,  s".
    return FleetPage::Escape(TextOf(it->value("runs", Json()))) + " runs, " +
           FleetPage::Escape(TextOf(it->value("play_s", Json()))) + " s";
}

// "5.0 GB" for a byte count; other values as they are.
std::string Storage(const Json& report)
{
    const Json bytes = report.value("free_storage_bytes", Json());
    if (!bytes.is_number()) {
        return FleetPage::Escape(TextOf(bytes));
    }
    // The unit is 1024^3 bytes, so 5368709120 gives "5.0 GB". snprintf cuts an absurdly large
    // number at the buffer's end.
    char text[32];
    std::snprintf(text, sizeof text, "%.1f GB", bytes.get<double>() / (1024.0 * 1024.0 * 1024.0));
    return text;
}

// Takes the title unescaped and leaves body and html open; the caller must close both.
std::string Head(const std::string& title)
{
    return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" + FleetPage::Escape(title) +
           "</title>" + kStyle + "</head><body>\n";
}

}  // namespace

// Working byte by byte keeps UTF-8 intact, since the five replaced characters are ASCII and never
// occur inside a multibyte sequence. Quotes are replaced too, so the result also fits inside an
// attribute value. The input is read once, so the ampersands written here are not escaped again.
std::string FleetPage::Escape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += ch;
        }
    }
    return out;
}

bool FleetPage::IsStale(const StoredFleetReport& latest, std::int64_t now)
{
    // The device's own newest report sets its interval: with 600 it is stale from 1801 s on, while
    // exactly 1800 s is not. A missing, non-numeric, zero or negative interval counts as 900 s.
    // The report must be a JSON object, or value() throws; FleetStore returns nothing else.
    const Json every = latest.report.value("report_every_s", Json());
    const double interval = every.is_number() && every.get<double>() > 0 ? every.get<double>() : kDefaultIntervalSeconds;
    return static_cast<double>(now - latest.received) > kStaleIntervals * interval;
}

std::string FleetPage::Overview(const std::map<std::string, StoredFleetReport>& latest, std::int64_t now)
{
    // Counted in a pass of its own because the total stands above the table.
    std::size_t stale = 0;
    for (const auto& [serial, stored] : latest) {
        stale += IsStale(stored, now) ? 1 : 0;
    }
    std::string html = Head("Fleet");
    html += "<h1>Fleet</h1>\n<p class=\"sub\">" + std::to_string(latest.size()) + (latest.size() == 1 ? " device, " : " devices, ") + std::to_string(stale) +
            " stale &middot; " + UtcText(now) + " &middot; a device is stale after " + std::to_string(kStaleIntervals) +
            " of its report intervals without a report</p>\n";
    html += "<table>\n<tr><th>Device</th><th>Version</th><th>Last report</th><th>State</th><th>Boards</th>"
            "<th>Sensors</th><th>Failures since the report before</th></tr>\n";
    for (const auto& [serial, stored] : latest) {
        const bool isStale = IsStale(stored, now);
        html += isStale ? "<tr class=\"stale\">" : "<tr>";
        html += "<td><a href=\"/_dev/fleet/device?serial=";
        // The serial is percent-encoded byte by byte for the query, so "A 1" becomes "A%201". The
        // bytes are unsigned because isalnum must not be given a negative value, and because %02X
        // must yield two digits to fit the four-byte buffer. What comes out holds no character
        // that HTML treats specially, so Escape is not needed here.
        for (const unsigned char ch : serial) {
            const bool plain = std::isalnum(ch) || ch == '-' || ch == '_' || ch == '.';
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", ch);
            html += plain ? std::string(1, static_cast<char>(ch)) : std::string(escaped);
        }
        html += "\">" + Escape(serial) + "</a></td>";
        html += "<td>" + Member(stored.report, "version") + "</td>";
        html += "<td>" + UtcText(stored.received) + "<br><span class=\"quiet\">" + AgeText(now - stored.received) +
                "</span>" + (isStale ? " <span class=\"mark stalemark\">STALE</span>" : "") + "</td>";
        html += "<td>" + Member(stored.report, "state") + "</td>";
        html += "<td>" + Marks(stored.report, "boards") + "</td>";
        html += "<td>" + Sensors(stored.report) + "</td>";
        html += "<td>" + Failures(stored.report) + "</td></tr>\n";
    }
    if (latest.empty()) {
        // The colspan must equal the number of header cells above.
        html += "<tr><td colspan=\"7\" class=\"quiet\">No device has reported yet.</td></tr>\n";
    }
    html += "</table>\n</body></html>\n";
    return html;
}

// Shows the reports in the order given, so the caller must pass them newest first. The serial is
// given unescaped; Head and Escape deal with it.
std::string FleetPage::Device(const std::string& serial, const std::vector<StoredFleetReport>& reports,
                              std::int64_t now)
{
    std::string html = Head("Device " + serial);
    html += "<p><a href=\"/_dev/fleet\">&larr; Fleet</a></p>\n<h1>Device " + Escape(serial) + "</h1>\n";
    html += "<p class=\"sub\">its last " + std::to_string(reports.size()) + " reports, newest first &middot; " +
            UtcText(now) + "</p>\n";
    html += "<table>\n<tr><th>Received</th><th>Device time</th><th>Version</th><th>Uptime</th><th>State</th>"
            "<th>Boards</th><th>Sensors</th><th>Failures</th><th>Usage today</th><th>Free storage</th>"
            "<th>Contents</th></tr>\n";
    for (const StoredFleetReport& stored : reports) {
        const Json& report = stored.report;
        // The cells must follow the order of the eleven header cells above.
        html += "<tr><td>" + UtcText(stored.received) + "</td><td>" + Member(report, "time") + "</td><td>" +
                Member(report, "version") + "</td><td>" + Member(report, "uptime_s") + " s</td><td>" +
                Member(report, "state") + "</td><td>" + Marks(report, "boards") + "</td><td>" +
                Sensors(report) + "</td><td>" + Failures(report) + "</td><td>" + Usage(report) +
                "</td><td>" + Storage(report) + "</td><td>" + Contents(report) + "</td></tr>\n";
    }
    html += "</table>\n</body></html>\n";
    return html;
}

}  // namespace contentserver
