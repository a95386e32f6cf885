// A run of downloads from its start to its end: the state its popups close back to, the page's
// own job, and what a failed job does to the progress page, the popup and the list.

#include "PackagePartsFixture.h"

#include "packages/DownloadRun.h"
#include "packages/FailedInstallList.h"

namespace {

// Launcher states by their values: the settings frame and the command post.
constexpr int kSetting = 5;
constexpr int kCommandPost = 3;

} // namespace

class DownloadRunTest : public PackagePartsFixture {
protected:
    struct ErrorPopup {
        std::optional<std::string> text;
        int returnState = -1;
    };

    DownloadRunTest()
    {
        hooks.CurrentState = [this] { return state; };
        hooks.ProgressClose = [this] { ++progressCloses; };
        hooks.ReturnToPackageManagerPage = [this] { ++backToPage; };
        hooks.ShowErrorPopup = [this](const std::optional<std::string>& text, int returnState) {
            errorPopups.push_back({text, returnState});
        };
        // The stored list a reload hands over to the command post.
        StoreList(Json::array({Json{{"name", "ALPHA"}, {"package", "com.kestrion.game001"}, {"ver", "1.0.0"}}}));
        plugin.packages.Add("ALPHA", "com.kestrion.game001", "1.0.0");
        Build();
        run = std::make_unique<DownloadRun>(hooks, Records(), failed);
    }

    int state = kSetting;
    int progressCloses = 0;
    int backToPage = 0;
    std::vector<ErrorPopup> errorPopups;
    FailedInstallList failed;
    std::unique_ptr<DownloadRun> run;
};

TEST_F(DownloadRunTest, AFailedJobEndsTheRunWithItsPopupOverTheStateTheRunStartedFrom)
{
    const std::string noSpace = "NOT ENOUGH STORAGE SPACE\nFOR THE DOWNLOAD.";
    const struct {
        const char* what;
        bool byPage;
        bool networkError;
        std::optional<std::string> text;
        bool listReloaded;
    } cases[] = {
        // A queued download that cannot reach the server: the list is read again from its file.
        {"queued download, network error", false, true, std::nullopt, true},
        {"queued download, no room", false, false, noSpace, false},
        // The page's own job leaves the list alone and goes back to the page under the popup.
        {"page's job, network error", true, true, std::nullopt, false},
        {"page's job, unusable answer", true, false, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        handedOver.clear();
        errorPopups.clear();
        progressCloses = 0;
        backToPage = 0;
        state = kSetting;
        run->RememberState();
        run->Begin();
        run->SetPageJob(c.byPage);
        // The progress page and its popups lie over another state by the time the job fails.
        state = kCommandPost;

        run->Fail(c.networkError, c.text);
        RunFor(1.0);

        EXPECT_FALSE(run->Downloading());
        EXPECT_FALSE(run->StartedByPage());
        EXPECT_EQ(progressCloses, 1);
        EXPECT_EQ(backToPage, c.byPage ? 1 : 0);
        ASSERT_EQ(errorPopups.size(), 1u);
        EXPECT_EQ(errorPopups[0].text, c.text);
        EXPECT_EQ(errorPopups[0].returnState, kSetting);
        if (c.listReloaded) {
            ASSERT_FALSE(handedOver.empty());
            EXPECT_EQ(Names(handedOver.back()), std::vector<std::string>{"ALPHA"});
        } else {
            EXPECT_TRUE(handedOver.empty());
        }
        EXPECT_TRUE(delayCloses.empty());
    }
}

TEST_F(DownloadRunTest, ARunStartsWithoutFailuresAndItsEndLeavesThePagesJobToThePage)
{
    failed.Add("ALPHA");
    run->Begin();
    run->SetPageJob(true);
    EXPECT_TRUE(run->Downloading());
    EXPECT_TRUE(failed.Names().empty());

    run->Finish();
    EXPECT_FALSE(run->Downloading());
    // The progress page closes after its delay, with the install records check (no reset).
    EXPECT_EQ(delayCloses, std::vector<bool>{false});
    // That page reads the flag at its close and clears it itself.
    EXPECT_TRUE(run->StartedByPage());
    run->EndPageJob();
    EXPECT_FALSE(run->StartedByPage());
    EXPECT_TRUE(errorPopups.empty());
    EXPECT_EQ(progressCloses, 0);
}
