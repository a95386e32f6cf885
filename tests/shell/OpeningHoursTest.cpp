// Opening hours read from their settings text: which local times are open, when a closed venue
// opens next, and the texts that are refused.

#include "shell/OpeningHours.h"

#include <gtest/gtest.h>

namespace {

constexpr int At(int hours, int minutes, int seconds = 0)
{
    return hours * 3600 + minutes * 60 + seconds;
}

TEST(OpeningHoursTest, OpenTimesAndTheNextOpening)
{
    struct Probe {
        int time;
        bool open;
        int nextOpening;  // the time itself while open
    };
    struct Case {
        const char* text;
        std::vector<Probe> probes;
    };
    const std::vector<Case> cases{
        {"", {{At(3, 0), true, At(3, 0)}, {At(23, 59), true, At(23, 59)}}},
        {"09:00-22:00",
         {{At(8, 59, 59), false, At(9, 0)},
          {At(9, 0), true, At(9, 0)},
          {At(21, 59, 59), true, At(21, 59, 59)},
          {At(22, 0), false, At(9, 0)},  // the end is closed already; opens next morning
          {At(0, 0), false, At(9, 0)}}},
        // A lunch break, and spaces around the parts.
        {" 09:00-12:00 , 13:00-22:00 ",
         {{At(11, 59), true, At(11, 59)}, {At(12, 30), false, At(13, 0)}, {At(23, 0), false, At(9, 0)}}},
        // Past midnight.
        {"18:00-02:00",
         {{At(17, 59), false, At(18, 0)}, {At(23, 30), true, At(23, 30)}, {At(1, 59), true, At(1, 59)},
          {At(2, 0), false, At(18, 0)}}},
        {"10:00-24:00", {{At(23, 59, 59), true, At(23, 59, 59)}, {At(0, 0), false, At(10, 0)}}},
    };
    for (const Case& c : cases) {
        std::string error;
        const std::optional<OpeningHours> hours = OpeningHours::Parse(c.text, error);
        ASSERT_TRUE(hours) << c.text << ": " << error;
        for (const Probe& probe : c.probes) {
            EXPECT_EQ(hours->IsOpen(probe.time), probe.open) << c.text << " at " << OpeningHours::ClockText(probe.time);
            EXPECT_EQ(hours->NextOpening(probe.time), probe.nextOpening)
                << c.text << " at " << OpeningHours::ClockText(probe.time);
        }
    }
    EXPECT_EQ(OpeningHours::ClockText(At(9, 5, 30)), "09:05");
}

TEST(OpeningHoursTest, TextsThatAreNotHoursAreRefused)
{
    for (const char* text : {"9:00-22:00", "09:00", "09:00-", "09:00-25:00", "24:00-08:00", "09:60-22:00",
                             "09:00-22:00,", "09:00-22:00;13:00-14:00", "ab:cd-22:00", "10:00-10:00", "00:00-24:00x"}) {
        std::string error;
        EXPECT_FALSE(OpeningHours::Parse(text, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    std::string error;
    OpeningHours::Parse("10:00-10:00", error);
    EXPECT_EQ(error, "\"10:00-10:00\" begins where it ends");
}

}  // namespace
