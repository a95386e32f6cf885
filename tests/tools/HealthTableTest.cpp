// vlx-tool health against two hand-made days: the states with the date each began, today's
// figures and the days' CSV rows, each figure worked out by hand; no document is no days, and a
// damaged one is an error.

#include "MaintenanceCommands.h"
#include "storage/SensorHealthLog.h"
#include "storage/StorageFixture.h"
#include "storage/UsageFixtureRuns.h"

#include <sstream>

namespace {

using HealthTableTest = StorageFixture;

// The time is handed to the command, so the machine's clock plays no part. Divided by 86400 it
// gives 20817.5, the middle of day 20817, which is the second day made below.
constexpr std::int64_t kNoon30 = 1798632000;  // 2026-12-30 12:00 UTC

// Splitting at white space lets the tests check the values of a table row without fixing its
// column widths.
std::vector<std::string> Words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

// Empty lines are kept and count towards the indexes used below, but the line end that closes the
// text adds no extra line.
std::vector<std::string> Lines(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The first day has two temperatures and the second none, so both a filled range and an absent one
// get printed.
std::vector<SensorHealthDay> TwoDays()
{
    SensorHealthDay first;
    first.nDay = 20816;  // 2026-12-29
    first.AddTemperature(23.0);
    first.AddTemperature(20.5);
    SensorHealthDay second;
    second.nDay = 20817;
    for (std::size_t i = 0; i < 4; ++i) {
        // Four shots with one missing leave three residuals and a missing share of 25.0 percent.
        // The negative residual shows that the mean keeps signs while the percentile works on
        // sizes.
        first.sensors[i].nShots = 4;
        first.sensors[i].nMissing = 1;
        for (const double r : {1.2, -0.4, 2.1}) {
            first.sensors[i].AddResidual(r);
        }
        second.sensors[i].nShots = 2;
        second.sensors[i].AddResidual(3.0);
    }
    // Index 2 is printed as sensor 3. This one error is all that sets it apart from the other
    // sensors, so it alone turns FAULTY.
    second.sensors[2].nErrors = 1;  // the board flagged C3 today
    return {first, second};
}

TEST_F(HealthTableTest, StatesTodayAndTheDaysAsTextAndCsv)
{
    usagefixture::LocalZone zone("UTC");
    ASSERT_TRUE(SensorHealthLog::Write(SensorHealthLog::DocumentPath(), TwoDays()));
    std::ostringstream csv;
    std::ostringstream err;
    // The first argument picks the form: true gives CSV rows, false the table for reading.
    ASSERT_EQ(MaintenanceCommands::Health(true, kNoon30, {}, csv, err), 0) << err.str();
    // Day 1: mean (1.2 - 0.4 + 2.1) / 3 = 0.97; the 95th percentile is the third of three sizes,
    // 2.1, in the bin up to 2.5; one shot of four missed. Day 2: one residual of 3.0, bin up to 3.5.
    EXPECT_EQ(csv.str(),
              "day,sensor,state,shots,missing,missing_percent,mean_residual,p95_residual,errors,temp_min,temp_max\n"
              "2026-12-29,1,OK,4,1,25.0,0.97,2.5,0,20.5,23.0\n"
              "2026-12-29,2,OK,4,1,25.0,0.97,2.5,0,20.5,23.0\n"
              "2026-12-29,3,OK,4,1,25.0,0.97,2.5,0,20.5,23.0\n"
              "2026-12-29,4,OK,4,1,25.0,0.97,2.5,0,20.5,23.0\n"
              "2026-12-30,1,OK,2,0,0.0,3.00,3.5,0,,\n"
              "2026-12-30,2,OK,2,0,0.0,3.00,3.5,0,,\n"
              "2026-12-30,3,FAULTY,2,0,0.0,3.00,3.5,1,,\n"
              "2026-12-30,4,OK,2,0,0.0,3.00,3.5,0,,\n");

    std::ostringstream text;
    ASSERT_EQ(MaintenanceCommands::Health(false, kNoon30, {}, text, err), 0);
    const std::vector<std::string> lines = Lines(text.str());
    // Stops the test here if the output is too short, since the lines up to index 6 are read next.
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[0], "SENSOR HEALTH ON 2026-12-30 (residuals in board counts, microseconds)");
    // The date is the day the state began: sensor 1 has been OK since the first day on record,
    // while sensor 3 became FAULTY on the second.
    EXPECT_EQ(Words(lines[2]), (std::vector<std::string>{"1", "OK", "2026-12-29", "2", "0.0", "3.00", "3.5", "0"}));
    EXPECT_EQ(Words(lines[4]), (std::vector<std::string>{"3", "FAULTY", "2026-12-30", "2", "0.0", "3.00", "3.5", "1"}));
    EXPECT_EQ(lines[6], "TEMPERATURE TODAY: -");
    // The 30 days include today, so the span that ends on the 30th starts on the 1st.
    EXPECT_NE(text.str().find("LAST 30 DAYS, 2026-12-01 TO 2026-12-30"), std::string::npos);
    ASSERT_EQ(lines.size(), 18u) << "a title, four sensors, the temperature, two headers and eight rows";
    // The eight day rows come last, at indexes 10 to 17, and the first belongs to sensor 1 on the
    // older day.
    EXPECT_EQ(Words(lines[10]),
              (std::vector<std::string>{"2026-12-29", "1", "4", "25.0", "0.97", "2.5", "0", "20.5", "TO", "23.0"}));
    EXPECT_EQ(Words(lines[17]), (std::vector<std::string>{"2026-12-30", "4", "2", "0.0", "3.00", "3.5", "0", "-"}));
}

TEST_F(HealthTableTest, NoDocumentIsNoDaysAndADamagedOneIsAnError)
{
    usagefixture::LocalZone zone("UTC");
    std::ostringstream out;
    std::ostringstream err;
    // Nothing has been stored at this point, and that is a normal state: exit code 0 and the
    // header row alone.
    ASSERT_EQ(MaintenanceCommands::Health(true, kNoon30, {}, out, err), 0);
    EXPECT_EQ(out.str(),
              "day,sensor,state,shots,missing,missing_percent,mean_residual,p95_residual,errors,temp_min,temp_max\n");
    std::ostringstream text;
    ASSERT_EQ(MaintenanceCommands::Health(false, kNoon30, {}, text, err), 0);
    // The sensors are still listed. With no shots there is nothing to divide by, so the percentage
    // and the residual figures show a dash, not a zero.
    EXPECT_EQ(Words(Lines(text.str()).at(2)), (std::vector<std::string>{"1", "OK", "-", "0", "-", "-", "-", "0"}));

    // The document is valid JSON and is written without error; only its content is wrong, a number
    // where the days belong.
    ASSERT_TRUE(ZRFileManager::Write(SensorHealthLog::DocumentPath(), Json{{"days", 3}}));
    std::ostringstream none;
    EXPECT_EQ(MaintenanceCommands::Health(false, kNoon30, {}, none, err), 1);
    EXPECT_NE(err.str().find("vlx-tool: no readable health document"), std::string::npos);
    // No part of the table is printed before the document has proved readable.
    EXPECT_TRUE(none.str().empty());
}

}  // namespace
