// The status report's timing and its kept reports, on the fixed clock with a scripted server:
// the start's report, then one every interval a tenth either way; reports that do not arrive are
// kept across a restart, at most the newest 50, and go with the next one in a single post.

#include "storage/StorageFixture.h"

#include "packages/FleetReporter.h"
#include "storage/KeptReports.h"
#include "support/ScriptedHttpClient.h"

#include <deque>

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr const char* kUrl = "https://maker.example/fleet/report";

class FleetReporterTest : public StorageFixture {
protected:
    std::unique_ptr<FleetReporter> MakeReporter(double every = 900)
    {
        FleetReporter::Sources sources;
        sources.facts = [this] { return Json{{"n", nextNumber++}}; };
        sources.slowFacts = [](Json& report) { report["slow"] = true; };
        sources.uniform = [this] {
            if (uniforms.empty()) {
                return 0.5;
            }
            const double value = uniforms.front();
            uniforms.pop_front();
            return value;
        };
        return std::make_unique<FleetReporter>(http, kUrl, every, KeptReports::DocumentPath(), std::move(sources));
    }

    // One frame at time now; the facts gathered on the worker are taken in the same frame.
    static void Frame(FleetReporter& reporter, double now)
    {
        reporter.Frame(now);
        reporter.Flush();
        reporter.Frame(now);
    }

    // Runs frames from now until a new request is made; its time.
    double RunUntilPost(FleetReporter& reporter, double& now, double limit)
    {
        const std::size_t before = http.Requests().size();
        while (now < limit) {
            Frame(reporter, now);
            if (http.Requests().size() > before) {
                return now;
            }
            now += kFrame;
        }
        return -1;
    }

    static Json Body(const std::string& text) { return Json::parse(text); }

    ScriptedHttpClient http;
    int nextNumber = 0;
    std::deque<double> uniforms;
};

TEST_F(FleetReporterTest, ReportsAtStartThenEveryIntervalWithinATenthEitherWay)
{
    // The extremes of the random draw give 810 s and 990 s, the middle 900 s.
    uniforms = {0.0, 0.999999, 0.5};
    auto reporter = MakeReporter();
    double now = 0;
    std::vector<double> posts;
    for (int i = 0; i < 4; ++i) {
        posts.push_back(RunUntilPost(*reporter, now, 5000));
        ASSERT_GE(posts.back(), 0) << "report " << i;
        http.Requests().back()->Finish(host::HttpRequest::Outcome::Success, 200, {});
        now += kFrame;
    }
    EXPECT_EQ(posts[0], 0.0);
    EXPECT_NEAR(posts[1] - posts[0], 810.0, 2 * kFrame);
    EXPECT_NEAR(posts[2] - posts[1], 990.0, 2 * kFrame);
    EXPECT_NEAR(posts[3] - posts[2], 900.0, 2 * kFrame);

    // Each post carries one report with both kinds of facts and the interval the server needs.
    const Json body = Body(http.JsonBodies()[0]);
    ASSERT_EQ(body["reports"].size(), 1u);
    EXPECT_EQ(body["reports"][0], (Json{{"n", 0}, {"report_every_s", 900.0}, {"slow", true}}));
    EXPECT_EQ(http.Requests()[0]->Url(), kUrl);
}

TEST_F(FleetReporterTest, RandomIntervalsStayWithinTheJitterAndDiffer)
{
    FleetReporter::Sources sources;
    auto reporter = std::make_unique<FleetReporter>(http, kUrl, 900, KeptReports::DocumentPath(), std::move(sources));
    double now = 0;
    std::vector<double> gaps;
    double last = -1;
    for (int i = 0; i < 12; ++i) {
        // Whole seconds are fine here: only the spread is looked at.
        while (http.Requests().size() == static_cast<std::size_t>(i)) {
            Frame(*reporter, now);
            now += 1.0;
        }
        if (last >= 0) {
            gaps.push_back(now - 1.0 - last);
        }
        last = now - 1.0;
        http.Requests().back()->Finish(host::HttpRequest::Outcome::Success, 200, {});
        Frame(*reporter, now);
    }
    for (const double gap : gaps) {
        EXPECT_GE(gap, 810.0 - 1.0);
        EXPECT_LE(gap, 990.0 + 1.0);
    }
    EXPECT_GT(*std::max_element(gaps.begin(), gaps.end()) - *std::min_element(gaps.begin(), gaps.end()), 1.0);
}

TEST_F(FleetReporterTest, ReportsOfAnOutageAreKeptNewestFiftyAndSentWithTheNextAfterARestart)
{
    auto reporter = MakeReporter(60);
    // 55 reports fail, by turns without an answer and with an error status.
    for (int i = 0; i < 55; ++i) {
        const double now = reporter->NextAt();
        Frame(*reporter, now);
        ASSERT_EQ(http.Requests().size(), static_cast<std::size_t>(i + 1));
        if (i % 2 == 0) {
            http.Requests().back()->Finish(host::HttpRequest::Outcome::NetworkError, 0, "Connection refused");
        } else {
            http.Requests().back()->Finish(host::HttpRequest::Outcome::HttpError, 503, "HTTP status 503");
        }
        Frame(*reporter, now);
    }
    // The post during the outage carries what was kept before it, oldest first.
    const Json third = Body(http.JsonBodies()[2]);
    ASSERT_EQ(third["reports"].size(), 3u);
    EXPECT_EQ(third["reports"][0]["n"], 0);
    EXPECT_EQ(third["reports"][2]["n"], 2);
    EXPECT_EQ(reporter->KeptCount(), 50u);
    reporter->Flush();
    const std::vector<Json> stored = KeptReports::Read(KeptReports::DocumentPath());
    ASSERT_EQ(stored.size(), 50u);
    EXPECT_EQ(stored.front()["n"], 5);
    EXPECT_EQ(stored.back()["n"], 54);

    // The launcher starts again: the kept reports go with its start report, in one post.
    reporter = MakeReporter(60);
    EXPECT_EQ(reporter->KeptCount(), 50u);
    Frame(*reporter, 0);
    const Json next = Body(http.JsonBodies().back());
    ASSERT_EQ(next["reports"].size(), 51u);
    EXPECT_EQ(next["reports"][0]["n"], 5);
    EXPECT_EQ(next["reports"][49]["n"], 54);
    EXPECT_EQ(next["reports"][50]["n"], 55);
    http.Requests().back()->Finish(host::HttpRequest::Outcome::Success, 200, {});
    Frame(*reporter, 0);
    EXPECT_EQ(reporter->KeptCount(), 0u);
    reporter->Flush();
    EXPECT_TRUE(KeptReports::Read(KeptReports::DocumentPath()).empty());

    // Delivered, nothing is sent twice.
    Frame(*reporter, reporter->NextAt());
    EXPECT_EQ(Body(http.JsonBodies().back())["reports"].size(), 1u);
}

TEST_F(FleetReporterTest, AReportStillOnItsWayAtTheEndIsKept)
{
    auto reporter = MakeReporter();
    Frame(*reporter, 0);
    ASSERT_EQ(http.Requests().size(), 1u);
    reporter.reset();
    EXPECT_FALSE(http.Requests()[0]->IsSuccess());
    const std::vector<Json> stored = KeptReports::Read(KeptReports::DocumentPath());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["n"], 0);
}

TEST_F(FleetReporterTest, ADamagedKeptDocumentCountsAsNone)
{
    ASSERT_TRUE(ZRFileManager::Write(KeptReports::DocumentPath(), Json{{"reports", "not a list"}}));
    engine::LogCapture log;
    auto reporter = MakeReporter();
    EXPECT_EQ(reporter->KeptCount(), 0u);
    EXPECT_TRUE(log.Contains("is damaged"));
}

}  // namespace
