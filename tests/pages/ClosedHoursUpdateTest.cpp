// The update run of the closed hours on a fresh device, against the development content server:
// nobody is there to press UPDATE, so the run that the check offers starts by itself and installs
// every content that belongs on the device.

#include "UpdateRunFixture.h"

#include "shell/VenueHours.h"

namespace {

using updaterun::Names;
using updaterun::StepUntil;
using updaterun::UpdateRunFixture;

class ClosedHoursUpdateTest : public UpdateRunFixture {
protected:
    ~ClosedHoursUpdateTest() override { VenueHours::SetHours(OpeningHours(), "CLOSED"); }
};

TEST_F(ClosedHoursUpdateTest, TheUpdateRunOfferedAtClosingStartsByItself)
{
    std::string error;
    VenueHours::SetHours(*OpeningHours::Parse("09:00-22:00", error), "CLOSED");
    int clockAtZero = 12 * 3600;
    ASSERT_NO_FATAL_FAILURE(Start([&] {
        VenueHours::Instance()->LocalSecondOfDay = [&] {
            return clockAtZero + static_cast<int>(launcher->World().Time());
        };
    }));
    // Open: entering the command post offers the updates, and the operator says no.
    EnterCommandPost();
    ASSERT_TRUE(StepUntil(*launcher, [&] { return PopupShown(); }, 6000));
    ASSERT_TRUE(LongPopup());
    Key("R");
    Key("S");
    launcher->Step(3);
    ASSERT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::COMMANDPOST);
    EXPECT_EQ(InstalledIds(), Names{});

    // 22:00: the check follows within 30 minutes; here its delay is cut short to keep the test
    // quick (the window itself is held by the venue test on the fixed clock).
    clockAtZero = 22 * 3600 - static_cast<int>(launcher->World().Time());
    launcher->Step(2);
    ASSERT_TRUE(VenueHours::Instance()->fUpdateDelay);
    EXPECT_LT(*VenueHours::Instance()->fUpdateDelay, VenueHours::kUpdateWindowSeconds);
    VenueHours::Instance()->fUpdateDelay = 1.0;
    ASSERT_TRUE(StepUntil(*launcher, [] { return LauncherUIUpdatePage::Instance()->GetActive(); }, 6000));
    EXPECT_TRUE(launcher->Log().Contains("Venue: the update check found updates; the update run starts"));
    ASSERT_NO_FATAL_FAILURE(WaitForClosingPopup());
    EXPECT_EQ(PopupText(), "DOWNLOAD AND UPDATE\nIS COMPLETE.");
    EXPECT_EQ(InstalledIds(), (Names{"com.kestrion.game001", "com.kestrion.game002", "com.kestrion.game003",
                                     "com.kestrion.game004", "com.kestrion.game005", "com.kestrion.game006",
                                     "com.kestrion.game007", "com.kestrion.game010", "com.kestrion.game011"}));
}

}  // namespace
