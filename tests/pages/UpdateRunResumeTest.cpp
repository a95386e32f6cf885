// An installer download that breaks off is resumed, not fetched again: in the same run the retry
// asks for the rest (206) and installs the whole file; after the launcher has gone in the middle
// of a download, the next run does the same from the partial file it left. A partial file of a
// content the server's list no longer offers goes once the list is known.

#include "UpdateRunFixture.h"

#include "host/PartialDownloads.h"

namespace {

using namespace updaterun;

constexpr const char* kInstaller = "/apk/game005_1.2.10.apk";

class UpdateRunResumeTest : public UpdateRunFixture {
protected:
    void ServeOneContent()
    {
        Serve(EditCatalogue([](Json& catalogue) { catalogue["devices"]["DEV-0002"] = Json{"game005"}; }), "DEV-0002");
    }

    std::vector<int> InstallerStatuses()
    {
        std::vector<int> statuses;
        for (const auto& seen : server->catalogue.Server().SeenRequests()) {
            if (seen.path == kInstaller) {
                statuses.push_back(seen.status);
            }
        }
        return statuses;
    }

    static std::uintmax_t InstallerSize()
    {
        return std::filesystem::file_size(hosttest::SourceCatalogue() / "apk/game005_1.2.10.apk");
    }
    static std::filesystem::path Target() { return *ZRFileManager::DownloadPath("game005"); }
};

TEST_F(UpdateRunResumeTest, ARetryInTheSameRunFetchesOnlyTheRest)
{
    ServeOneContent();
    ASSERT_NO_FATAL_FAILURE(Fault(kInstaller, "cut:50"));
    ASSERT_NO_FATAL_FAILURE(OpenUpdatePopup());
    server->catalogue.Server().ClearSeenRequests();
    UpdateAndWait();
    EXPECT_EQ(PopupText(), kComplete);
    EXPECT_EQ(InstalledIds(), Names{"com.kestrion.game005"});
    EXPECT_EQ(InstallerStatuses(), (std::vector<int>{200, 206}));
    const std::uint64_t sent = server->catalogue.Server().BodyBytesSent(kInstaller);
    EXPECT_GE(sent, InstallerSize());
    EXPECT_LE(sent, InstallerSize() + 64 * 1024);
}

TEST_F(UpdateRunResumeTest, ADownloadLeftByAnEarlierRunIsResumedAndAnUnofferedOneRemoved)
{
    // The first try stalls after 12,000 bytes and fails a second later.
    limits.stallTimeoutSeconds = 1;
    ServeOneContent();
    ASSERT_NO_FATAL_FAILURE(Fault(kInstaller, "stall:12000"));
    ASSERT_NO_FATAL_FAILURE(OpenUpdatePopup());
    Key("S");
    LauncherUIUpdatePage* page = LauncherUIUpdatePage::Instance();
    ASSERT_TRUE(StepUntil(*launcher, [&] { return page->DownloadText() == "RETRYING (1/3)"; }, 20000));
    const std::filesystem::path partial = host::PartialDownloads::PartialFor(Target());
    ASSERT_EQ(hosttest::ReadFile(partial), hosttest::ReadFile(hosttest::SourceCatalogue() / "apk/game005_1.2.10.apk").substr(0, 12000));
    // The launcher goes before its next try, as when the device loses power.
    launcher.reset();
    server->catalogue.Server().ClearFaults();
    server->catalogue.Server().ClearSeenRequests();
    const std::uint64_t sentBefore = server->catalogue.Server().BodyBytesSent(kInstaller);
    // What an earlier launcher left of a content the list no longer offers.
    const std::filesystem::path gone = *ZRFileManager::DownloadPath("game009");
    hosttest::WriteFile(host::PartialDownloads::PartialFor(gone), "a part of a content no longer offered");
    ASSERT_TRUE(host::PartialDownloads::WriteNote(gone, {server->catalogue.Address() + "/apk/game009_1.0.0.apk", "\"x\"", 100}));

    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_TRUE(std::filesystem::exists(partial)) << "kept at start: it can be resumed";
    EnterCommandPost();
    ASSERT_TRUE(StepUntil(*launcher, [&] { return PopupShown(); }, 6000));
    EXPECT_FALSE(std::filesystem::exists(host::PartialDownloads::PartialFor(gone)));
    EXPECT_FALSE(std::filesystem::exists(host::PartialDownloads::NoteFor(gone)));
    UpdateAndWait();
    EXPECT_EQ(PopupText(), kComplete);
    EXPECT_EQ(InstalledIds(), Names{"com.kestrion.game005"});
    EXPECT_EQ(InstallerStatuses(), std::vector<int>{206});
    EXPECT_EQ(server->catalogue.Server().BodyBytesSent(kInstaller) - sentBefore, InstallerSize() - 12000);
    EXPECT_EQ(hosttest::FilesBelow(ZRFileManager::DownloadDir()), Names{}) << "the installed one went after its result";
}

}  // namespace
