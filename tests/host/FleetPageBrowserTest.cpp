// The fleet page as an operator's browser shows it: headless Chromium loads /_dev/fleet of a
// development server to which three devices reported, one of them silent for longer than three
// of its intervals; the rendered page must name all three with their versions, board marks and
// sensor states (one sensor DEGRADING) and mark the silent one stale, and a screenshot is taken (into VLX_SCREENSHOT_DIR when that is set).
// Skipped, saying so, only where Chromium cannot start at all.

#include "HostTestSupport.h"

#include "host/curl/CurlHttpClient.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

using Json = nlohmann::ordered_json;

constexpr std::int64_t kNow = 1798590600;  // 2026-12-30 00:30:00 UTC

struct BrowserRun {
    int status = -1;
    std::string output;
};

// Runs headless Chromium on url with the extra flags, its own empty profile and no network
// services of its own; at most a minute.
BrowserRun Chromium(const std::filesystem::path& profile, const std::string& flags, const std::string& url)
{
    std::string command = "timeout 60 chromium --headless --disable-gpu --no-first-run --disable-background-networking "
                          "--disable-component-update --disable-sync --user-data-dir='" +
                          profile.string() + "' ";
    if (::geteuid() == 0) {
        command += "--no-sandbox ";  // Chromium refuses to sandbox itself as root
    }
    command += flags + " '" + url + "' 2>/dev/null";
    BrowserRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        return run;
    }
    std::array<char, 4096> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
        run.output.append(buffer.data(), n);
    }
    run.status = ::pclose(pipe);
    return run;
}

TEST(FleetPageBrowserTest, ChromiumShowsThreeDevicesWithTheSilentOneMarkedStale)
{
    hosttest::TempDir profile;
    const BrowserRun probe = Chromium(profile.Path() / "probe", "--dump-dom", "about:blank");
    if (probe.status != 0 || probe.output.find("<html") == std::string::npos) {
        GTEST_SKIP() << "chromium cannot start here (status " << probe.status
                     << "); install it with scripts/install-deps.sh";
    }

    std::int64_t now = kNow;
    contentserver::DevContentServer server;
    contentserver::DevContentServer::Options options;
    options.catalogue = hosttest::SourceCatalogue();
    options.clock = [&now] { return now; };
    std::string error;
    ASSERT_TRUE(server.Start(options, error)) << error;

    host::curl::CurlHttpClient http;
    auto post = [&](Json report, std::int64_t at) {
        now = at;
        auto request = http.PostJson(server.Address() + "/_dev/fleet/report", Json{{"reports", {report}}}.dump());
        ASSERT_TRUE(hosttest::PollUntilDone(http, *request));
        ASSERT_TRUE(request->IsSuccess()) << request->ErrorText();
    };
    auto report = [](const std::string& serial, const std::string& version, const std::string& state,
                     const std::string& keypad) {
        return Json{{"serial", serial},
                    {"version", version},
                    {"time", "2026-12-30T00:00:00Z"},
                    {"uptime_s", 5400},
                    {"state", state},
                    {"contents", {{{"name", "SNIPER RANGE"}, {"ver", "1.0.2"}}}},
                    {"boards", {{"sensor", "connected"}, {"keypad", keypad}}},
                    {"sensors", {{"1", {{"state", "OK"}, {"since", "2026-12-01"}}},
                                 {"2", {{"state", "OK"}, {"since", "2026-12-01"}}},
                                 {"3", {{"state", "OK"}, {"since", "2026-12-01"}}},
                                 {"4", {{"state", "OK"}, {"since", "2026-12-01"}}}}},
                    {"failures", Json::object()},
                    {"usage_today", {{"runs", 12}, {"play_s", 3720}}},
                    {"free_storage_bytes", 5368709120},
                    {"report_every_s", 900}};
    };
    Json busy = report("VLX-2024-0107", "1.4.2", "COMMANDPOST", "connected");
    busy["failures"] = {{"download", 2}, {"install", 1}};
    busy["sensors"]["2"] = {{"state", "DEGRADING"}, {"since", "2026-12-28"}};
    post(busy, kNow - 240);
    post(report("VLX-2024-0233", "1.4.2", "RUNAPP", "connected"), kNow - 610);
    post(report("VLX-2023-0915", "1.3.9", "COMMANDPOST", "missing"), kNow - 3 * 3600);  // silent for 3 h
    now = kNow;

    const std::string url = server.Address() + "/_dev/fleet";
    const BrowserRun dom = Chromium(profile.Path() / "dom", "--dump-dom", url);
    ASSERT_EQ(dom.status, 0) << dom.output;
    for (const char* text : {"3 devices, 1 stale", "VLX-2024-0107", "VLX-2024-0233", "VLX-2023-0915", "1.3.9",
                             "download 2, install 1", "keypad missing", "3 h 0 min ago", "4 min ago", "RUNAPP",
                             "S2 DEGRADING", "since 2026-12-28", "S4 OK"}) {
        EXPECT_NE(dom.output.find(text), std::string::npos) << text << " in\n" << dom.output;
    }
    // The STALE mark stands in the silent device's row and nowhere else.
    const std::size_t silent = dom.output.find("VLX-2023-0915");
    const std::size_t mark = dom.output.find(">STALE<");
    ASSERT_NE(mark, std::string::npos);
    EXPECT_GT(mark, silent);
    EXPECT_EQ(dom.output.find(">STALE<", mark + 1), std::string::npos);

    const char* wanted = std::getenv("VLX_SCREENSHOT_DIR");
    const std::filesystem::path folder = wanted ? std::filesystem::path(wanted) : profile.Path();
    std::filesystem::create_directories(folder);
    const std::filesystem::path picture = folder / "fleet-page.png";
    std::filesystem::remove(picture);
    const BrowserRun shot =
        Chromium(profile.Path() / "shot", "--hide-scrollbars --window-size=1280,400 --screenshot='" + picture.string() + "'", url);
    ASSERT_EQ(shot.status, 0);
    std::ifstream png(picture, std::ios::binary);
    std::array<char, 8> signature{};
    png.read(signature.data(), signature.size());
    EXPECT_EQ(std::string(signature.data() + 1, 3), "PNG") << picture;
}

}  // namespace
