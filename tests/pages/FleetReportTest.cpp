// The status report a started launcher sends: what it says about the device (serial, version,
// uptime, state, the installed contents with their versions, the board marks, each sensor's
// health state and the day it began, today's usage, the failures by kind since the last report,
// free storage), and what it never says: the operator's PIN or its hash, the staff cards'
// hashes, the storage key.

#include "ContentsTestSupport.h"

#include "host/DeploymentSettings.h"
#include "shell/AppManager.h"
#include "shell/FleetStatus.h"
#include "shell/OperatorLock.h"
#include "storage/FailureCount.h"
#include "storage/SecretHash.h"
#include "storage/SensorHealthLog.h"
#include "storage/UsageLog.h"
#include "storage/UsageStatistics.h"
#include "support/ScriptedHttpClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <regex>

namespace {

std::string Date(std::int64_t day)
{
    const std::chrono::year_month_day date{std::chrono::sys_days(std::chrono::days(day))};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

// 20 days up to today with 10 shots a day per sensor and residuals of 2.2 counts; sensor 3 misses
// 3 of its shots on each of the last 3 days (30 % against none before, above the 5-point margin
// from the first of them; below the FAULTY rate of 50 %), so it is DEGRADING since 2 days ago.
// Sensors 1, 2 and 4 are OK since the first stored day.
void WriteHealthHistory(std::int64_t today)
{
    std::vector<SensorHealthDay> days;
    for (std::int64_t day = today - 19; day <= today; ++day) {
        SensorHealthDay record;
        record.nDay = day;
        for (std::size_t sensor = 0; sensor < 4; ++sensor) {
            SensorHealthFigures& f = record.sensors[sensor];
            f.nShots = 10;
            f.nMissing = sensor == 2 && day > today - 3 ? 3 : 0;
            for (int shot = 0; shot < f.nShots - f.nMissing; ++shot) {
                f.AddResidual(2.2);
            }
        }
        days.push_back(record);
    }
    ASSERT_TRUE(SensorHealthLog::Write(SensorHealthLog::DocumentPath(), days));
}

TEST(FleetReportTest, TheStartReportDescribesTheDeviceAndHoldsNoSecret)
{
    hosttest::TempDir games;
    contentstest::InstallDesktopSamples(games.Path(), {"game001_1.0.2.apk"});
    contentstest::ServerLink server;
    host::ProcessRunner runner;
    AppManager::SetDesktop(&runner, games.Path());
    const std::string pinHash = SecretHash::Create("4711", SecretHash::kMinIterations)->ToString();
    const std::string cardHash = SecretHash::Create("CARD-0099", SecretHash::kMinIterations)->ToString();
    std::string error;
    ASSERT_TRUE(OperatorLock::SetSecrets(pinHash, {cardHash}, error)) << error;
    ScriptedHttpClient fleet;
    AppManager::SetFleetReport({&fleet, "https://maker.example/fleet/report", 900, "DEV-0042"});
    {
        LauncherFixture launcher;
        server.Attach(launcher);
        contentstest::AttachDesktopRunner(launcher, runner);
        launcher.Step(1);
        ASSERT_TRUE(FleetStatus::Instance()->Reporting());
        ASSERT_TRUE(contentstest::StepUntilListShown(launcher, 0));
        const std::int64_t now = std::time(nullptr);
        const std::int64_t today = UsageStatistics::LocalDay(now);
        WriteHealthHistory(today);
        ASSERT_TRUE(UsageLog::Append(UsageLog::DocumentPath(), {{"SNIPER RANGE", now - 20, 61500}, {"SNIPER RANGE", now - 10, 20000}}));
        // Failures as the download and install sites count them; the missing boards count
        // themselves. A failure's words in the log alone count for nothing.
        FailureCount::Add(FailureKind::Download);
        FailureCount::Add(FailureKind::Install);
        FailureCount::Add(FailureKind::Install);
        engine::Log::Error("download of http://x/apk/game009.apk failed: Connection refused");

        ASSERT_TRUE(contentstest::StepUntil(launcher, [&] { return !fleet.JsonBodies().empty(); }, 60 * 20));
        const auto reports = nlohmann::ordered_json::parse(fleet.JsonBodies()[0])["reports"];
        ASSERT_EQ(reports.size(), 1u);
        const auto& report = reports[0];
        EXPECT_EQ(report["serial"], "DEV-0042");
        EXPECT_TRUE(std::regex_match(report["version"].get<std::string>(), std::regex(R"(\d+\.\d+\.\d+)"))) << report;
        EXPECT_TRUE(std::regex_match(report["time"].get<std::string>(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
        EXPECT_EQ(report["uptime_s"], 15) << "the start report follows the board watch's first 10 s";
        // The boot page alone takes 14 s; no one has agreed to the warnings yet.
        EXPECT_TRUE(report["state"] == "BOOT" || report["state"] == "WARNING") << report["state"];
        EXPECT_EQ(report["contents"], nlohmann::ordered_json::parse(R"([{"name":"SNIPER RANGE","ver":"1.0.2"}])"));
        EXPECT_EQ(report["boards"], nlohmann::ordered_json::parse(R"({"sensor":"missing","keypad":"missing"})"));
        EXPECT_EQ(report["failures"]["download"], 1);
        EXPECT_EQ(report["failures"]["install"], 2);
        EXPECT_EQ(report["failures"]["board"], 2) << "the sensor board and the keypad, each missing once";
        EXPECT_EQ(report["usage_today"], nlohmann::ordered_json::parse(R"({"runs":2,"play_s":81})"));
        EXPECT_GT(report["free_storage_bytes"].get<std::uint64_t>(), 0u);
        EXPECT_EQ(report["report_every_s"], 900.0);
        nlohmann::ordered_json sensors = nlohmann::ordered_json::object();
        for (const char* sensor : {"1", "2", "4"}) {
            sensors[sensor] = {{"state", "OK"}, {"since", Date(today - 19)}};
        }
        sensors["3"] = {{"state", "DEGRADING"}, {"since", Date(today - 2)}};
        EXPECT_EQ(report["sensors"].size(), 4u) << report["sensors"];
        for (const char* sensor : {"1", "2", "3", "4"}) {
            EXPECT_EQ(report["sensors"][sensor], sensors[sensor]) << sensor;
        }

        const host::DeploymentSettings settings = host::DeploymentSettings::EmbeddedDefault();
        const std::string text = fleet.JsonBodies()[0];
        for (const std::string& secret : {pinHash, cardHash, std::string("4711"), std::string("CARD-0099"),
                                          settings.aesKeyHex, settings.aesIvHex}) {
            EXPECT_EQ(text.find(secret), std::string::npos) << secret;
        }

        // The next report counts only what failed after this one.
        fleet.Requests()[0]->Finish(host::HttpRequest::Outcome::Success, 200, {});
        launcher.Step(2);
        FleetReporter* reporter = FleetStatus::Instance()->Reporter();
        launcher.RunFor(reporter->NextAt() - launcher.World().Time() + 1.0);
        ASSERT_TRUE(contentstest::StepUntil(launcher, [&] { return fleet.JsonBodies().size() == 2; }, 600));
        const auto second = nlohmann::ordered_json::parse(fleet.JsonBodies()[1])["reports"];
        ASSERT_EQ(second.size(), 1u);
        EXPECT_FALSE(second[0]["failures"].contains("download"));
        EXPECT_FALSE(second[0]["failures"].contains("install"));
        EXPECT_FALSE(second[0]["failures"].contains("board"));
    }
    AppManager::SetFleetReport({});
    AppManager::SetDesktop(nullptr, {});
    OperatorLock::SetSecrets("", {}, error);
}

}  // namespace
