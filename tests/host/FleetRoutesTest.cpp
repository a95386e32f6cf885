// The development server's fleet routes through the launcher's own HTTP client: posted reports
// are stored (a post whole or not at all), kept across a restart in the server's database (one
// written before it kept reports too), shown one row per device with a stale mark after three of
// its intervals and each sensor's state, a device's last 50 reports on its page, and every value
// from a report escaped in the HTML.

#include "HostTestSupport.h"

#include "host/curl/CurlHttpClient.h"

#include <nlohmann/json.hpp>

#include <sqlite3.h>

#include <atomic>

namespace {

using Json = nlohmann::ordered_json;
using hosttest::PollUntilDone;

constexpr std::int64_t kStart = 1798502400;  // 2026-12-29 00:00:00 UTC

// Each test gets a fresh server with a database in its own temporary folder and a clock that moves
// only when the test assigns now. Requests go over HTTP and are polled to the end on the test's
// thread, so a test can post reports, set the time and read the pages step by step.
class FleetRoutesTest : public ::testing::Test {
protected:
    void SetUp() override { Start(); }

    // Also serves as the restart: the server object is replaced, while folder and now stay, so the
    // new server opens the database that the old one wrote and goes on from the same time.
    void Start()
    {
        server = std::make_unique<contentserver::DevContentServer>();
        contentserver::DevContentServer::Options options;
        options.catalogue = hosttest::SourceCatalogue();
        options.state = (folder.Path() / "var/content-server.db").string();
        options.clock = [this] { return now.load(); };
        std::string error;
        ASSERT_TRUE(server->Start(options, error)) << error;
    }

    // Returns the finished request whatever its status, so that a test can check refusals too.
    // Only a request that does not finish within the polling deadline is a failure here.
    std::shared_ptr<host::HttpRequest> Post(const std::string& body)
    {
        auto request = http.PostJson(server->Address() + "/_dev/fleet/report", body);
        EXPECT_TRUE(PollUntilDone(http, *request));
        return request;
    }
    std::shared_ptr<host::HttpRequest> Get(const std::string& path)
    {
        auto request = http.Get(server->Address() + path, host::HttpBody::Text);
        EXPECT_TRUE(PollUntilDone(http, *request));
        return request;
    }
    // The number n goes into both the version and the count of install failures, which lets a page
    // show which report it was built from: 7 gives 1.4.7 and "install 7". The interval, every, is
    // in seconds, so the default of 60 allows 180 seconds of silence.
    static Json Report(const std::string& serial, int n, double every = 60)
    {
        return {{"serial", serial},
                {"version", "1.4." + std::to_string(n)},
                {"state", "COMMANDPOST"},
                {"boards", {{"sensor", "connected"}, {"keypad", "missing"}}},
                {"failures", {{"install", n}}},
                {"report_every_s", every}};
    }
    // Wraps the reports in the object that the report route expects. Their order in the list
    // counts as their age, with the newest last.
    static std::string Batch(const std::vector<Json>& reports) { return Json{{"reports", reports}}.dump(); }

    // Declared before the server and so destroyed after it: the database's folder, and the clock
    // value that the server's callback reads through this, outlive the server.
    hosttest::TempDir folder;
    // Atomic because the server reads it while answering requests, at the same time as the test's
    // thread polls the client.
    std::atomic<std::int64_t> now{kStart};
    host::curl::CurlHttpClient http;
    std::unique_ptr<contentserver::DevContentServer> server;
};

TEST_F(FleetRoutesTest, ReportsAreShownOneRowPerDeviceAndKeptAcrossARestart)
{
    // A device back from an outage sends its kept report with the new one.
    ASSERT_TRUE(Post(Batch({Report("VLX-A", 1), Report("VLX-A", 2)}))->IsSuccess());
    // The answer counts the reports of this post alone: 1 here, although two are already stored
    // for the other device.
    EXPECT_EQ(Json::parse(Post(Batch({Report("VLX-B", 7)}))->Text())["stored"], 1);

    const std::string page = Get("/_dev/fleet")->Text();
    EXPECT_NE(page.find("2 devices, 0 stale"), std::string::npos) << page;
    EXPECT_NE(page.find(">VLX-A</a>"), std::string::npos);
    EXPECT_NE(page.find("1.4.2"), std::string::npos) << "the newest report's version";
    EXPECT_EQ(page.find("1.4.1"), std::string::npos);
    EXPECT_NE(page.find("install 7"), std::string::npos);
    EXPECT_NE(page.find("sensor connected"), std::string::npos);
    // The report carries no time of its own, so this one comes from the server's clock, which
    // still stands at kStart.
    EXPECT_NE(page.find("2026-12-29 00:00:00 UTC"), std::string::npos);
    EXPECT_EQ(page.find("<script"), std::string::npos) << "the page works without JavaScript";

    const std::string device = Get("/_dev/fleet/device?serial=VLX-A")->Text();
    EXPECT_NE(device.find("its last 2 reports"), std::string::npos) << device;
    EXPECT_LT(device.find("1.4.2"), device.find("1.4.1")) << "newest first";

    server->Stop();
    // Get asks the server for its address on each call, so it does not matter if the new server
    // listens on another port.
    Start();
    EXPECT_NE(Get("/_dev/fleet")->Text().find("2 devices"), std::string::npos);
    EXPECT_EQ(Get("/_dev/fleet/device?serial=VLX-NONE")->ResponseCode(), 404);
}

TEST_F(FleetRoutesTest, ADeviceIsStaleAfterThreeOfItsIntervalsWithoutAReport)
{
    ASSERT_TRUE(Post(Batch({Report("VLX-QUIET", 1, 60)}))->IsSuccess());
    now = kStart + 100;
    // Reported at second 100 with an interval of 900, this device may stay silent until second
    // 2800. It must not turn stale along with the first one.
    ASSERT_TRUE(Post(Batch({Report("VLX-SLOW", 1, 900)}))->IsSuccess());
    now = kStart + 180;  // three minutes: exactly three intervals of the first device
    EXPECT_NE(Get("/_dev/fleet")->Text().find("0 stale"), std::string::npos);
    // One second past 3 * 60 = 180: the limit itself still counts as in time, and the first second
    // beyond it does not.
    now = kStart + 181;
    const std::string page = Get("/_dev/fleet")->Text();
    EXPECT_NE(page.find("1 stale"), std::string::npos) << page;
    const std::size_t quiet = page.find("VLX-QUIET");
    const std::size_t slow = page.find("VLX-SLOW");
    ASSERT_NE(quiet, std::string::npos);
    ASSERT_NE(slow, std::string::npos);
    EXPECT_NE(page.rfind("<tr class=\"stale\">", quiet), std::string::npos);
    // This relies on the quiet device's row standing before the slow one's. If the mark were
    // missing, find would give npos, the largest value, and the check would fail as well.
    EXPECT_LT(page.find("STALE", quiet), slow) << "the mark is in the quiet device's row";
}

TEST_F(FleetRoutesTest, ADevicePageHoldsItsLastFiftyReports)
{
    std::vector<Json> reports;
    for (int n = 1; n <= 55; ++n) {
        reports.push_back(Report("VLX-C", n));
    }
    // All 55 go in one post and so share one arrival time; which are the newest must follow from
    // their order. Numbers 6 to 55 remain.
    ASSERT_TRUE(Post(Batch(reports))->IsSuccess());
    const std::string device = Get("/_dev/fleet/device?serial=VLX-C")->Text();
    EXPECT_NE(device.find("its last 50 reports"), std::string::npos);
    EXPECT_NE(device.find(">1.4.55<"), std::string::npos);
    EXPECT_NE(device.find(">1.4.6<"), std::string::npos);
    // The angle brackets make the match exact: without them 1.4.5 would also be found inside
    // 1.4.55.
    EXPECT_EQ(device.find(">1.4.5<"), std::string::npos) << "the oldest five are gone";

    // One report at a time, as devices send them, is kept to the newest 50 as well.
    for (int n = 56; n <= 58; ++n) {
        ASSERT_TRUE(Post(Batch({Report("VLX-C", n)}))->IsSuccess());
    }
    // Posted last, so a limit of 50 counted over all devices would now drop 1.4.9, the oldest that
    // the other device should still have after 58 reports.
    ASSERT_TRUE(Post(Batch({Report("VLX-D", 1)}))->IsSuccess());
    const std::string later = Get("/_dev/fleet/device?serial=VLX-C")->Text();
    EXPECT_NE(later.find("its last 50 reports"), std::string::npos);
    EXPECT_NE(later.find(">1.4.58<"), std::string::npos);
    EXPECT_NE(later.find(">1.4.9<"), std::string::npos);
    EXPECT_EQ(later.find(">1.4.8<"), std::string::npos);
    EXPECT_NE(Get("/_dev/fleet/device?serial=VLX-D")->Text().find("its last 1 reports"), std::string::npos)
        << "another device's reports do not push these out";
}

TEST_F(FleetRoutesTest, TheSensorsStatesAreShownWithTheDayEachBegan)
{
    Json report = Report("VLX-E", 1);
    report["sensors"] = {{"1", {{"state", "OK"}, {"since", "2026-12-01"}}},
                         {"2", {{"state", "DEGRADING"}, {"since", "2026-12-27"}}},
                         {"3", {{"state", "FAULTY"}, {"since", "2026-12-28"}}}};
    ASSERT_TRUE(Post(Batch({report}))->IsSuccess());
    for (const std::string& page : {Get("/_dev/fleet")->Text(), Get("/_dev/fleet/device?serial=VLX-E")->Text()}) {
        EXPECT_NE(page.find("<span class=\"mark ok\">S1 OK</span><span class=\"since\">since 2026-12-01</span>"),
                  std::string::npos)
            << page;
        EXPECT_NE(page.find("<span class=\"mark warn\">S2 DEGRADING</span><span class=\"since\">since 2026-12-27"),
                  std::string::npos);
        EXPECT_NE(page.find("<span class=\"mark bad\">S3 FAULTY</span>"), std::string::npos);
        // Three sensors were reported, and the page must not make up a fourth.
        EXPECT_EQ(page.find("S4"), std::string::npos);
    }
}

TEST_F(FleetRoutesTest, ADatabaseFromBeforeTheReportsKeepsThemFromNowOn)
{
    server->Stop();
    server.reset();
    const std::string file = (folder.Path() / "older.db").string();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // Builds a database that has the install records' table and version number 1 but nothing for
    // fleet reports.
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE install_records(serial TEXT PRIMARY KEY, records TEXT NOT NULL, "
                           "reported_at TEXT NOT NULL); PRAGMA user_version = 1;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    // The first run opens the old file and stores a report. The second posts nothing, so the
    // version it shows can only come from the file, and opening the file again must not lose it.
    for (int run = 0; run < 2; ++run) {
        server = std::make_unique<contentserver::DevContentServer>();
        contentserver::DevContentServer::Options options;
        options.catalogue = hosttest::SourceCatalogue();
        options.state = file;
        options.clock = [this] { return now.load(); };
        std::string error;
        ASSERT_TRUE(server->Start(options, error)) << error;
        if (run == 0) {
            ASSERT_TRUE(Post(Batch({Report("VLX-OLD", 3)}))->IsSuccess());
        }
        EXPECT_NE(Get("/_dev/fleet")->Text().find(">1.4.3<"), std::string::npos) << "run " << run;
        server->Stop();
    }
}

TEST_F(FleetRoutesTest, EveryValueFromAReportIsEscaped)
{
    Json report = Report("<script>alert(1)</script>", 1);
    // The leading quote and bracket would end a quoted attribute and its tag if they reached the
    // page as they are.
    report["version"] = "\"><img src=x onerror=alert(2)>";
    // Names of boards and failures are keys in the report, and they need escaping as much as the
    // values do.
    report["boards"] = {{"<b>sensor</b>", "<i>x</i>"}};
    report["failures"] = {{"run & 'quote'", 1}};
    ASSERT_TRUE(Post(Batch({report}))->IsSuccess());
    const std::string page = Get("/_dev/fleet")->Text();
    EXPECT_EQ(page.find("<script>alert"), std::string::npos) << page;
    EXPECT_EQ(page.find("<img"), std::string::npos);
    EXPECT_EQ(page.find("<b>sensor"), std::string::npos);
    EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(page.find("&quot;&gt;&lt;img src=x onerror=alert(2)&gt;"), std::string::npos);
    EXPECT_NE(page.find("run &amp; &#39;quote&#39; 1"), std::string::npos);
    // The link to the device's page carries the serial percent-encoded.
    EXPECT_NE(page.find("serial=%3Cscript%3Ealert%281%29%3C%2Fscript%3E"), std::string::npos);
}

TEST_F(FleetRoutesTest, APostThatIsNotAListOfReportsIsRefusedWhole)
{
    const std::string tooLong(65, 'S');
    // The cases go from a body that is no JSON, through a wrong outer shape, to single reports
    // with a missing, non-text, empty or 65-character serial, a good report beside a bad one, and
    // a report of more than 70 KiB.
    for (const std::string& body :
         {std::string("not json"), std::string("[]"), std::string(R"({"reports":{}})"),
          Batch({Json{{"version", "1.0.0"}}}), Batch({Json{{"serial", 17}}}), Batch({Json{{"serial", ""}}}),
          Batch({Json{{"serial", tooLong}}}), Batch({Report("VLX-OK", 1), Json("a text")}),
          Batch({Json{{"serial", "VLX-BIG"}, {"state", std::string(70 * 1024, 'x')}}})}) {
        const auto request = Post(body);
        EXPECT_EQ(request->ResponseCode(), 400) << body;
    }
    EXPECT_NE(Get("/_dev/fleet")->Text().find("0 devices"), std::string::npos) << "nothing was stored";
    // This device's report was valid by itself, but it shared a post with an entry that was not an
    // object, so it must not have been stored either.
    EXPECT_EQ(Get("/_dev/fleet/device?serial=VLX-OK")->ResponseCode(), 404);
}

}  // namespace
