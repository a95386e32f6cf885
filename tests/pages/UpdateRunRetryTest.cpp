// An installer download that fails in a way a later try may not meet (a server error, a busy
// server, a connection reset) is tried again within the run, with the progress page saying so;
// a client error is not, and after three more tries the run ends as before. The waits between
// tries run on the launcher's fixed clock, so they take no real time here.

#include "UpdateRunFixture.h"

#include <cctype>

namespace {

using namespace updaterun;

enum class Ends {
    CompletesOnTheSecondTry,  // the fault is gone once the first retry is announced
    FailsAfterThreeRetries,   // the fault stays
    FailsAtOnce,              // never retried
};

struct RetryCase {
    const char* fault;
    Ends ends;
    int installerRequests;  // counted by hand from the case
    // libcurl sends a request once more by itself when a kept-alive connection closes before
    // any answer, so a dropped connection may show one request more for each of the launcher's
    // tries: the try after a drop may go out on a kept connection the server has closed too.
    int resentByTheClient = 0;
};

std::ostream& operator<<(std::ostream& out, const RetryCase& c) { return out << c.fault; }

class InstallerRetries : public UpdateRunFixture {
protected:
    void ServeOneContent()
    {
        Serve(EditCatalogue([](Json& catalogue) { catalogue["devices"]["DEV-0002"] = Json{"game005"}; }), "DEV-0002");
    }

    int InstallerRequests() const
    {
        int count = 0;
        for (const auto& seen : server->catalogue.Server().SeenRequests()) {
            count += seen.path.rfind("/apk/game005", 0) == 0 ? 1 : 0;
        }
        return count;
    }
};

class UpdateRunRetryTest : public InstallerRetries, public ::testing::WithParamInterface<RetryCase> {};

TEST_P(UpdateRunRetryTest, AFailureThatMayPassIsTriedAgainAndAClientErrorIsNot)
{
    const RetryCase& c = GetParam();
    ServeOneContent();
    ASSERT_NO_FATAL_FAILURE(Fault("/apk/game005*", c.fault));
    ASSERT_NO_FATAL_FAILURE(OpenUpdatePopup());
    server->catalogue.Server().ClearSeenRequests();
    Key("S");
    LauncherUIUpdatePage* page = LauncherUIUpdatePage::Instance();
    bool announced = false;
    const auto watchFor = [&](const std::string& text) {
        return StepUntil(*launcher, [&] { return page->DownloadText() == text; }, 20000, std::chrono::microseconds(0));
    };
    switch (c.ends) {
    case Ends::CompletesOnTheSecondTry:
        ASSERT_TRUE(watchFor("RETRYING (1/3)")) << page->DownloadText();
        EXPECT_TRUE(page->DownloadBarShown()) << "the retry is said under the bar";
        server->catalogue.Server().ClearFault("/apk/game005*");
        ASSERT_NO_FATAL_FAILURE(WaitForClosingPopup());
        EXPECT_EQ(PopupText(), kComplete);
        EXPECT_EQ(InstalledIds(), Names{"com.kestrion.game005"});
        break;
    case Ends::FailsAfterThreeRetries:
        ASSERT_TRUE(watchFor("RETRYING (3/3)")) << page->DownloadText();
        ASSERT_NO_FATAL_FAILURE(WaitForClosingPopup());
        EXPECT_EQ(PopupText(), kNetError);
        EXPECT_EQ(InstalledIds(), Names{});
        break;
    case Ends::FailsAtOnce:
        ASSERT_TRUE(StepUntil(
            *launcher,
            [&] {
                announced = announced || page->DownloadText().rfind("RETRYING", 0) == 0;
                return PopupShown() && !page->GetActive();
            },
            20000));
        EXPECT_FALSE(announced);
        EXPECT_EQ(PopupText(), kNetError);
        break;
    }
    EXPECT_GE(InstallerRequests(), c.installerRequests);
    EXPECT_LE(InstallerRequests(), c.installerRequests + c.resentByTheClient);
    EXPECT_EQ(hosttest::FilesBelow(ZRFileManager::DownloadDir()), Names{}) << "no partial installer stays";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, UpdateRunRetryTest,
    ::testing::Values(RetryCase{"status:500", Ends::CompletesOnTheSecondTry, 2},
                      RetryCase{"status:503", Ends::CompletesOnTheSecondTry, 2},
                      RetryCase{"status:429", Ends::CompletesOnTheSecondTry, 2},
                      RetryCase{"drop", Ends::CompletesOnTheSecondTry, 2, 2},
                      RetryCase{"truncate", Ends::CompletesOnTheSecondTry, 2},
                      RetryCase{"status:503", Ends::FailsAfterThreeRetries, 4},
                      RetryCase{"status:404", Ends::FailsAtOnce, 1},
                      RetryCase{"status:403", Ends::FailsAtOnce, 1}),
    [](const ::testing::TestParamInfo<RetryCase>& test) {
        std::string name = std::string(test.param.fault) + "_" + std::to_string(test.param.installerRequests);
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) {
                ch = '_';
            }
        }
        return name;
    });

struct RetryAfterCase {
    long retryAfter;  // what the busy server asks for
    double waited;    // the launcher's wait: as asked, at most five minutes
};

class UpdateRunRetryAfterTest : public InstallerRetries, public ::testing::WithParamInterface<RetryAfterCase> {};

TEST_P(UpdateRunRetryAfterTest, ABusyServersRetryAfterIsWaitedOnTheLaunchersClockUpToFiveMinutes)
{
    const RetryAfterCase& c = GetParam();
    ServeOneContent();
    ASSERT_NO_FATAL_FAILURE(Fault("/apk/game005*", ("busy:" + std::to_string(c.retryAfter)).c_str()));
    ASSERT_NO_FATAL_FAILURE(OpenUpdatePopup());
    server->catalogue.Server().ClearSeenRequests();
    Key("S");
    LauncherUIUpdatePage* page = LauncherUIUpdatePage::Instance();
    ASSERT_TRUE(StepUntil(*launcher, [&] { return page->DownloadText() == "RETRYING (1/3)"; }, 20000,
                          std::chrono::microseconds(0)));
    const double announced = launcher->World().Time();
    server->catalogue.Server().ClearFault("/apk/game005*");
    // The next try shows its own progress in place of the retry line.
    ASSERT_TRUE(StepUntil(*launcher, [&] { return page->DownloadText() != "RETRYING (1/3)"; }, 40000,
                          std::chrono::microseconds(0)));
    // A frame or two of the fixed clock either way.
    EXPECT_NEAR(launcher->World().Time() - announced, c.waited, 0.1);
    ASSERT_NO_FATAL_FAILURE(WaitForClosingPopup());
    EXPECT_EQ(PopupText(), kComplete);
    EXPECT_EQ(InstallerRequests(), 2);
}

INSTANTIATE_TEST_SUITE_P(RetryAfter, UpdateRunRetryAfterTest,
                         ::testing::Values(RetryAfterCase{20, 20.0}, RetryAfterCase{3600, 300.0}),
                         [](const ::testing::TestParamInfo<RetryAfterCase>& test) {
                             return "RetryAfter" + std::to_string(test.param.retryAfter);
                         });

}  // namespace
