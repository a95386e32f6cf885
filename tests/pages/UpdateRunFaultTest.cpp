// The update run against the development server's faults, one case per fault and place: the
// launcher check or the content list that answers late, stalls or is no JSON, and an installer
// that answers late, fails, stalls, drips, is cut off or is an HTML page. Each case ends in the
// popup its stage shows, leaves every installed content, record and icon as it was, and gives the
// launcher its input back: with the fault gone, the next check completes the run.
// (The content list's status 500, non-JSON, empty object and dropped connection, a truncated
// installer and a tampered bundle have their own tests beside the whole run's.)

#include "UpdateRunFixture.h"

#include <cctype>
#include <map>

namespace {

using namespace updaterun;

const char* const kFailedInstall = "SOME CONTENTS\nCOULD NOT BE INSTALLED.\nTARGET PRACTICE";
const char* const kOffer = "TARGET PRACTICE VER 1.2.10\nJOYSTICK PACKAGE VER 1.0.0\n";
const Names kAllInstalled{"com.kestrion.game001", "com.kestrion.game005", "com.kestrion.game012"};

enum class Outcome {
    NetworkPopupAtTheCheck,  // the check fails: nothing is offered
    NetworkPopupInTheRun,    // the download fails: the run stops there
    InstallFails,            // the download arrives but is no bundle: that content fails
    Completes,               // slow, but everything arrives
};

struct FaultCase {
    const char* path;
    const char* fault;
    Outcome outcome;
    // Bytes of the installer arrive before the failure: they wait, hidden, for the next try.
    bool keepsPart = false;
};

std::ostream& operator<<(std::ostream& out, const FaultCase& c) { return out << c.path << " " << c.fault; }

// Every file below a folder with its whole content.
std::map<std::string, std::string> FilesWithContent(const std::filesystem::path& folder)
{
    std::map<std::string, std::string> files;
    for (const std::string& file : hosttest::FilesBelow(folder)) {
        files[file] = hosttest::ReadFile(folder / file);
    }
    return files;
}

class UpdateRunFaultTest : public UpdateRunFixture, public ::testing::WithParamInterface<FaultCase> {
protected:
    UpdateRunFaultTest()
    {
        // Short enough for a fault to show within a test, long enough for a loaded machine.
        limits.stallTimeoutSeconds = 2;
        limits.slowInstallerWindowSeconds = 2;
    }

    // What must survive a failed run: the installed contents and the icons byte for byte, and
    // the names of the stored list and of the install records.
    struct Kept {
        std::map<std::string, std::string> contents;
        std::map<std::string, std::string> icons;
        Names listed;
        Names recorded;
    };

    Kept Take() const
    {
        return {FilesWithContent(device.settings.contentsDir), FilesWithContent(ZRFileManager::IconDir()),
                StoredListNames(), RecordNames()};
    }

    // Nothing of `before` is lost or changed, and both stored documents are whole objects.
    void ExpectKept(const Kept& before) const
    {
        const Kept now = Take();
        for (const auto& [file, content] : before.contents) {
            EXPECT_TRUE(now.contents.contains(file) && now.contents.at(file) == content) << "content file " << file;
        }
        for (const auto& [file, content] : before.icons) {
            EXPECT_TRUE(now.icons.contains(file) && now.icons.at(file) == content) << "icon " << file;
        }
        EXPECT_TRUE(std::includes(now.listed.begin(), now.listed.end(), before.listed.begin(), before.listed.end()));
        EXPECT_TRUE(
            std::includes(now.recorded.begin(), now.recorded.end(), before.recorded.begin(), before.recorded.end()));
        EXPECT_TRUE(contentstest::StoredDocument(ZRFileManager::PackageListPath()).is_object());
        EXPECT_TRUE(StoredRecords().is_object());
    }

    // Frames enough for the client's time-outs on a loaded machine (each frame sleeps a little).
    static constexpr int kFaultFrames = 60000;
};

TEST_P(UpdateRunFaultTest, EndsClearlyKeepsEverythingAndTheNextCheckCompletes)
{
    const FaultCase& c = GetParam();
    // The device holds SNIPER RANGE; the server offers TARGET PRACTICE (game005) and the joystick.
    Serve({}, "DEV-0002");
    device.Install({"game001_1.0.2.apk"});
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(Fault(c.path, c.fault));
    Kept before = Take();
    EnterCommandPost();
    ASSERT_TRUE(StepUntil(*launcher, [&] { return PopupShown(); }, kFaultFrames));

    if (c.outcome == Outcome::NetworkPopupAtTheCheck) {
        EXPECT_EQ(PopupText(), kNetError);
    } else {
        ASSERT_EQ(PopupText(), std::string(kTitle) + kOffer);
        before = Take();
        Key("S");
        ASSERT_NO_FATAL_FAILURE(WaitForClosingPopup(kFaultFrames));
        switch (c.outcome) {
        case Outcome::NetworkPopupInTheRun:
            EXPECT_EQ(PopupText(), kNetError);
            EXPECT_EQ(InstalledIds(), Names{"com.kestrion.game001"});
            if (c.keepsPart) {
                EXPECT_EQ(hosttest::FilesBelow(ZRFileManager::DownloadDir()),
                          (Names{".game005.apk.partial", ".game005.apk.partial.json"}));
                const std::string part = hosttest::ReadFile(ZRFileManager::DownloadDir() / ".game005.apk.partial");
                EXPECT_FALSE(part.empty());
                EXPECT_EQ(part, hosttest::ReadFile(hosttest::SourceCatalogue() / "apk/game005_1.2.10.apk").substr(0, part.size()));
            } else {
                EXPECT_EQ(hosttest::FilesBelow(ZRFileManager::DownloadDir()), Names{}) << "no partial installer stays";
            }
            break;
        case Outcome::InstallFails:
            EXPECT_EQ(PopupText(), kFailedInstall);
            EXPECT_EQ(InstalledIds(), (Names{"com.kestrion.game001", "com.kestrion.game012"}));
            break;
        default:
            EXPECT_EQ(PopupText(), kComplete);
            EXPECT_EQ(InstalledIds(), kAllInstalled);
            break;
        }
        EXPECT_FALSE(PackageManager::Instance()->UpdateRunning());
        EXPECT_FALSE(LauncherUIUpdatePage::Instance()->GetActive());
    }
    ExpectKept(before);

    // The popup takes its key and the command post is back; with the fault gone the next check
    // offers what is missing and installs it.
    Key("S");
    ASSERT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::COMMANDPOST);
    server->catalogue.Server().ClearFault(c.path);
    if (InstalledIds() == kAllInstalled) {
        return;
    }
    ASSERT_TRUE(StepUntil(*launcher, [] { return !PackageManager::Instance()->UpdateRunning(); }));
    EnterCommandPost();
    ASSERT_TRUE(StepUntil(*launcher, [&] { return PopupShown(); }, kFaultFrames));
    EXPECT_EQ(PopupText().rfind(kTitle, 0), 0U) << PopupText();
    ASSERT_NO_FATAL_FAILURE(UpdateAndWait());
    EXPECT_EQ(PopupText(), kComplete);
    EXPECT_EQ(InstalledIds(), kAllInstalled);
    EXPECT_EQ(StoredListNames(), (Names{"JOYSTICK PACKAGE", "SNIPER RANGE", "TARGET PRACTICE"}));
    EXPECT_EQ(RecordNames(), (Names{"JOYSTICK PACKAGE", "SNIPER RANGE", "TARGET PRACTICE"}));
    EXPECT_EQ(hosttest::FilesBelow(ZRFileManager::DownloadDir()), Names{});
}

INSTANTIATE_TEST_SUITE_P(
    Faults, UpdateRunFaultTest,
    ::testing::Values(FaultCase{"/vlx/device/VLX.LauncherCheck.php", "delay:8000", Outcome::NetworkPopupAtTheCheck},
                      FaultCase{"/vlx/device/VLX.LauncherCheck.php", "notjson", Outcome::NetworkPopupAtTheCheck},
                      FaultCase{"/vlx/device/VLX.LauncherCheck.php", "status:500", Outcome::NetworkPopupAtTheCheck},
                      FaultCase{"/vlx/device/VLX.BaseCheck.php", "delay:8000", Outcome::NetworkPopupAtTheCheck},
                      FaultCase{"/vlx/device/VLX.BaseCheck.php", "stall:10", Outcome::NetworkPopupAtTheCheck},
                      FaultCase{"/apk/game005*", "delay:8000", Outcome::NetworkPopupInTheRun},
                      FaultCase{"/apk/game005*", "status:500", Outcome::NetworkPopupInTheRun},
                      FaultCase{"/apk/game005*", "stall:4000", Outcome::NetworkPopupInTheRun, true},
                      FaultCase{"/apk/game005*", "drop", Outcome::NetworkPopupInTheRun},
                      FaultCase{"/apk/game005*", "drip:2", Outcome::NetworkPopupInTheRun, true},
                      FaultCase{"/apk/game005*", "notjson", Outcome::InstallFails},
                      FaultCase{"/apk/game005*", "drip:8000", Outcome::Completes}),
    [](const ::testing::TestParamInfo<FaultCase>& test) {
        std::string name = std::string(test.param.path) + "_" + test.param.fault;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) {
                ch = '_';
            }
        }
        return name;
    });

}  // namespace
