// The update run end to end on the real main loop: the development content server with its sample
// catalogue on loopback, the real Linux device plugin on a temporary contents folder, entering the
// command post online, the update popup, "S" on its Update button, the downloads and installs one
// after the other and the closing popup; then the stored list, the install records and the
// server's copy of them. Also a newer version and a launcher on the server, a content the server
// no longer lists, and the server's failed answers.

#include "UpdateRunFixture.h"

#include "storage/Config.h"

#include <fmt/format.h>

namespace {

using namespace updaterun;

class UpdateRunTest : public UpdateRunFixture {};

// A fresh device is offered every content of its list that belongs on it, installs them all and
// ends with them on the command post, in its stored list, its install records and the server's.
TEST_F(UpdateRunTest, AFreshDeviceInstallsEveryContentThatBelongsOnIt)
{
    ASSERT_NO_FATAL_FAILURE(OpenUpdatePopup());
    EXPECT_TRUE(LongPopup());
    EXPECT_EQ(PopupText(), std::string(kTitle) +
                               "SNIPER RANGE VER 1.0.2\nCLAY SHOOTING VER 1.1.0\nQUICK DRAW VER 1.0.5\n"
                               "ZOMBIE NIGHT VER 2.0.1\nTARGET PRACTICE VER 1.2.10\nWILD DUCKS VER 1.0.0\n"
                               "TACTICAL DRILL VER 1.3.0\nSKEET DUEL(MASTER) VER 1.0.0\nSKEET DUEL(SLAVE) VER 1.0.0\n");

    UpdateAndWait();
    EXPECT_FALSE(LongPopup());
    EXPECT_EQ(PopupText(), "DOWNLOAD AND UPDATE\nIS COMPLETE.");
    const Names ids{"com.kestrion.game001", "com.kestrion.game002", "com.kestrion.game003",
                    "com.kestrion.game004", "com.kestrion.game005", "com.kestrion.game006",
                    "com.kestrion.game007", "com.kestrion.game010", "com.kestrion.game011"};
    EXPECT_EQ(InstalledIds(), ids);
    const Names names = Sorted({"SNIPER RANGE", "CLAY SHOOTING", "QUICK DRAW", "ZOMBIE NIGHT", "TARGET PRACTICE",
                                "WILD DUCKS", "TACTICAL DRILL", "SKEET DUEL(MASTER)", "SKEET DUEL(SLAVE)"});
    EXPECT_EQ(StoredListNames(), names);
    ASSERT_TRUE(StepUntilListShown(*launcher, PackageManager::Instance()->HandOverCount() - 1));
    Names shown = contentstest::ShownNames();
    EXPECT_EQ(Sorted(shown), Sorted({"SNIPER RANGE", "CLAY SHOOTING", "QUICK DRAW", "ZOMBIE NIGHT", "TARGET PRACTICE",
                                     "WILD DUCKS", "TACTICAL DRILL", "SKEET DUEL(MASTER)"}))
        << "the network title once, as its master";

    Names recorded;
    const Json records = StoredRecords();
    for (const Json& record : records["item"]) {
        recorded.push_back(record["name"]);
        EXPECT_EQ(record["install"], true) << record.dump();
        EXPECT_EQ(record["factoryReset"], false) << record.dump();
    }
    EXPECT_EQ(Sorted(recorded), names);

    // The server gets the records without application ids and without any blank.
    const std::optional<std::string> reported = server->catalogue.Server().InstallRecords("DEV-0001");
    ASSERT_TRUE(reported);
    EXPECT_EQ(reported->find(' '), std::string::npos);
    Names reportedNames;
    const Json reportedRecords = Json::parse(*reported);
    for (const Json& record : reportedRecords["item"]) {
        EXPECT_FALSE(record.contains("package"));
        reportedNames.push_back(record["name"]);
    }
    EXPECT_EQ(Sorted(reportedNames), Sorted({"SNIPERRANGE", "CLAYSHOOTING", "QUICKDRAW", "ZOMBIENIGHT", "TARGETPRACTICE",
                                             "WILDDUCKS", "TACTICALDRILL", "SKEETDUEL(MASTER)", "SKEETDUEL(SLAVE)"}));

    // Closing the popup gives the command post its input back, and the next check offers nothing.
    Key("S");
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::COMMANDPOST);
    launcher->Step(2);  // the overlay's routine hides it in its next frame
    EXPECT_FALSE(LauncherUICommandPost::Instance()->BusyOverlayShown());
    EnterCommandPost();
    ASSERT_TRUE(StepUntil(*launcher, [] { return !PackageManager::Instance()->UpdateRunning(); }));
    launcher->Step(2);
    EXPECT_FALSE(PopupShown());
    EXPECT_FALSE(LauncherUICommandPost::Instance()->BusyOverlayShown());
}

// A newer launcher and a newer content version ("1.1" against the installed "1.0.2", which a
// comparison of the digits as one number would call older) are offered with the launcher first;
// the launcher bundle is stored for the next start and the run ends with the long popup.
TEST_F(UpdateRunTest, ANewerLauncherAndContentAreOfferedAndTheLauncherBundleIsStored)
{
    Serve(EditCatalogue([](Json& catalogue) {
              catalogue["launcher"]["ver"] = "1.0.1";
              CatalogueContent(catalogue, "game001")["ver"] = "1.1";
          }),
          "DEV-0002");
    device.Install({"game001_1.0.2.apk"});
    Start();
    EXPECT_FALSE(Config::Instance()->GetValueBool("joystick"));
    EnterCommandPost();
    ASSERT_TRUE(StepUntil(*launcher, [&] { return PopupShown(); }));
    EXPECT_EQ(PopupText(), std::string(kTitle) +
                               "LAUNCHER VER 1.0.1\nSNIPER RANGE VER 1.1\nTARGET PRACTICE VER 1.2.10\n"
                               "JOYSTICK PACKAGE VER 1.0.0\n");

    UpdateAndWait();
    EXPECT_TRUE(LongPopup());
    // The closing words after a launcher download, as the operator reads them.
    EXPECT_EQ(PopupText(),
              "DOWNLOAD AND\nUPDATE IS COMPLETE.\nI DOWNLOADED\nTHE LAUNCHER UPDATE FILE.\nTHE NEXT TIME THE VLX IS "
              "TURNED ON,\nTHE LAUNCHER UPDATE PROCEEDS.\n(IF YOU WANT TO UPDATE THE LAUNCHER IMMEDIATELY,\nSELECT "
              "CLOSE AND TURN THE VLX OFF AND ON)");
    const std::filesystem::path bundle = ZRFileManager::DownloadDir() / "launcher.apk";
    EXPECT_EQ(hosttest::ReadFile(bundle), hosttest::ReadFile(hosttest::SourceCatalogue() / "apk/launcher_1.0.0.apk"));
    EXPECT_EQ(InstalledIds(), (Names{"com.kestrion.game001", "com.kestrion.game005", "com.kestrion.game012"}));
    EXPECT_TRUE(Config::Instance()->GetValueBool("joystick")) << "the joystick package switches the joystick on";
}

// A content the server no longer lists is removed with its icon and its record; one that it lists
// stays, and so does one it lists as not wanted by default once the device's records want it.
TEST_F(UpdateRunTest, AContentTheServerDropsIsRemovedWithItsIconAndRecord)
{
    Serve(EditCatalogue([](Json& catalogue) {
        Json& list = catalogue["devices"]["default"];
        list.erase(std::find(list.begin(), list.end(), Json("game002")));
    }));
    device.Install({"game001_1.0.2.apk", "game002_1.1.0.apk", "game008_1.0.1.apk"});
    Start();
    const std::filesystem::path dropped = *ZRFileManager::IconPath("CLAY SHOOTING");
    ASSERT_TRUE(std::filesystem::exists(dropped));
    EnterCommandPost();
    ASSERT_TRUE(StepUntil(*launcher, [&] { return PopupShown(); }, 6000));
    EXPECT_EQ(PopupText().rfind(kTitle, 0), 0U);
    EXPECT_EQ(PopupText().find("BALLOON POP"), std::string::npos);
    EXPECT_EQ(InstalledIds(), (Names{"com.kestrion.game001", "com.kestrion.game008"}));
    EXPECT_FALSE(std::filesystem::exists(dropped));
    EXPECT_EQ(StoredListNames(), (Names{"BALLOON POP", "SNIPER RANGE"}));
    Names recorded;
    const Json records = StoredRecords();
    for (const Json& record : records["item"]) {
        recorded.push_back(record["name"]);
    }
    EXPECT_EQ(Sorted(recorded), (Names{"BALLOON POP", "SNIPER RANGE"}));
}

// Each failed or unusable answer of the content list ends in the network popup with nothing
// removed; closing it gives the command post its input back.
TEST_F(UpdateRunTest, AFailedContentListRemovesNothing)
{
    device.Install({"game001_1.0.2.apk", "game002_1.1.0.apk"});
    for (const char* fault : {"notjson", "emptyjson", "status:500", "drop"}) {
        SCOPED_TRACE(fault);
        Serve();
        Fault("/vlx/device/VLX.BaseCheck.php", fault);
        ASSERT_NO_FATAL_FAILURE(OpenUpdatePopup());
        EXPECT_EQ(PopupText(), kNetError);
        EXPECT_EQ(InstalledIds(), (Names{"com.kestrion.game001", "com.kestrion.game002"}));
        EXPECT_EQ(StoredListNames(), (Names{"CLAY SHOOTING", "SNIPER RANGE"}));
        Key("S");
        EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::COMMANDPOST);
        launcher->Step(2);  // the overlay's routine hides it in its next frame
        EXPECT_FALSE(LauncherUICommandPost::Instance()->BusyOverlayShown());
        launcher.reset();
        server.reset();
    }
}

// An entry whose version is not one is skipped with a log line; the others are offered, a long
// version too (read as one number it would overflow).
TEST_F(UpdateRunTest, AnEntryWithoutAVersionIsSkipped)
{
    const std::string longVersion = "1.2.10.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0";
    Serve(EditCatalogue([&](Json& catalogue) {
              CatalogueContent(catalogue, "game001")["ver"] = "1.x";
              CatalogueContent(catalogue, "game005")["ver"] = longVersion;
          }),
          "DEV-0002");
    ASSERT_NO_FATAL_FAILURE(OpenUpdatePopup());
    EXPECT_EQ(PopupText(),
              std::string(kTitle) + "TARGET PRACTICE VER " + longVersion + "\nJOYSTICK PACKAGE VER 1.0.0\n");
    EXPECT_TRUE(launcher->Log().ContainsError("content list entry SNIPER RANGE: \"1.x\" is not a version; it is skipped"));
}

// A broken installer (cut off by the server, or tampered with) fails that content only: the run
// goes on, and the closing popup names what failed instead of saying the update is complete.
TEST_F(UpdateRunTest, ABrokenInstallerFailsThatContentAndTheRunGoesOn)
{
    Serve(
        [](const std::filesystem::path& folder) {
            std::string bundle = hosttest::ReadFile(folder / "apk/game005_1.2.10.apk");
            bundle[bundle.size() / 2] = static_cast<char>(bundle[bundle.size() / 2] ^ 0x5a);
            hosttest::WriteFile(folder / "apk/game005_1.2.10.apk", bundle);
        },
        "DEV-0002");
    ASSERT_NO_FATAL_FAILURE(OpenUpdatePopup());
    UpdateAndWait();
    EXPECT_EQ(PopupText(), "SOME CONTENTS\nCOULD NOT BE INSTALLED.\nTARGET PRACTICE");
    EXPECT_EQ(InstalledIds(), (Names{"com.kestrion.game001", "com.kestrion.game012"}));
    Key("S");
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::COMMANDPOST);
}

// A signed installer of another content than its entry is refused before it replaces anything:
// BALLOON POP's entry with SNIPER RANGE's installer (an older one) leaves SNIPER RANGE as it is.
TEST_F(UpdateRunTest, AnInstallerOfAnotherContentThanItsEntryIsRefused)
{
    device.Install({"game001_1.0.2.apk"});
    Serve(EditCatalogue([](Json& catalogue) {
              CatalogueContent(catalogue, "game008")["file"] = "apk/game001_1.0.2.apk";
              catalogue["devices"]["DEV-0002"] = Json{"game001", "game008"};
          }),
          "DEV-0002");
    const Names before = ContentFiles();
    ASSERT_NO_FATAL_FAILURE(OpenUpdatePopup());
    EXPECT_EQ(PopupText(), std::string(kTitle) + "BALLOON POP VER 1.0.1\n");
    UpdateAndWait();
    EXPECT_EQ(PopupText(), "SOME CONTENTS\nCOULD NOT BE INSTALLED.\nBALLOON POP");
    EXPECT_EQ(ContentFiles(), before);
    EXPECT_EQ(StoredListNames(), Names{"SNIPER RANGE"});
    EXPECT_EQ(hosttest::FilesBelow(ZRFileManager::DownloadDir()), Names{}) << "the refused installer went";
}

// An installer announced larger than the free shared storage is not downloaded: the run stops with
// its popup and nothing installed or stored is touched. An installer whose file name is reserved
// for the launcher's bundle is skipped and the queue goes on.
TEST_F(UpdateRunTest, NoDownloadBeyondTheFreeSpaceAndNoContentSavedAsTheLauncher)
{
    Serve(EditCatalogue([](Json& catalogue) { CatalogueContent(catalogue, "game001")["file"] = "apk/launcher_1.0.0.apk"; }),
          "DEV-0002");
    ASSERT_NO_FATAL_FAILURE(OpenUpdatePopup());
    PackageManager* manager = PackageManager::Instance();
    PackageManager::Outside outside = manager->GetOutside();
    const std::uintmax_t installerSize =
        std::filesystem::file_size(hosttest::SourceCatalogue() / "apk/game005_1.2.10.apk");
    outside.freeSpace = [installerSize] { return installerSize - 1; };
    manager->SetOutside(outside);
    Key("S");
    ASSERT_TRUE(StepUntil(*launcher, [&] { return PopupShown(); }, 3000));
    EXPECT_TRUE(launcher->Log().ContainsError("gives no usable file name; the content is skipped"));
    EXPECT_EQ(PopupText(), "NOT ENOUGH STORAGE SPACE\nFOR THE DOWNLOAD.");
    EXPECT_FALSE(LauncherUIUpdatePage::Instance()->GetActive());
    EXPECT_TRUE(InstalledIds().empty());
    // The stopped transfer ends (and its partial file goes) at one of the client's next polls.
    StepUntil(*launcher, [] { return hosttest::FilesBelow(ZRFileManager::DownloadDir()).empty(); }, 600);
    EXPECT_EQ(hosttest::FilesBelow(ZRFileManager::DownloadDir()), Names{}) << "no partial file, no launcher bundle";
    Key("S");
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::COMMANDPOST);
}

// A download the server cuts off every time ends the run with the network popup; nothing is at
// the installer's place, and what arrived waits, hidden, for the next check to resume.
TEST_F(UpdateRunTest, ATruncatedDownloadEndsTheRunAndKeepsWhatArrived)
{
    Serve({}, "DEV-0002");
    Fault("/apk/game005*", "truncate");
    ASSERT_NO_FATAL_FAILURE(OpenUpdatePopup());
    Key("S");
    ASSERT_TRUE(StepUntil(*launcher, [&] { return PopupShown(); }, 20000));
    EXPECT_EQ(PopupText(), kNetError);
    EXPECT_FALSE(LauncherUIUpdatePage::Instance()->GetActive());
    EXPECT_FALSE(PackageManager::Instance()->UpdateRunning());
    EXPECT_EQ(InstalledIds(), (Names{"com.kestrion.game001"}));
    // game001's installer went after its result; game005's beginning is kept.
    EXPECT_EQ(hosttest::FilesBelow(ZRFileManager::DownloadDir()), (Names{".game005.apk.partial", ".game005.apk.partial.json"}));
    const std::string part = hosttest::ReadFile(ZRFileManager::DownloadDir() / ".game005.apk.partial");
    const std::string whole = hosttest::ReadFile(hosttest::SourceCatalogue() / "apk/game005_1.2.10.apk");
    // Each of the four tries (the first and three more) brought half of what was still missing.
    std::size_t arrived = 0;
    for (int attempt = 0; attempt < 4; ++attempt) {
        arrived += (whole.size() - arrived) / 2;
    }
    EXPECT_EQ(part.size(), arrived);
    EXPECT_EQ(part, whole.substr(0, part.size()));
    Key("S");
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::COMMANDPOST);
}

// An install that never answers counts as failed after 200 s and the queue goes on; its result,
// arriving late, is dropped instead of being credited to the content installed next.
TEST_F(UpdateRunTest, AnInstallWithoutResultTimesOutAndItsLateResultIsIgnored)
{
    Serve(EditCatalogue([](Json& catalogue) { catalogue["devices"]["DEV-0002"] = Json{"game001", "game005"}; }),
          "DEV-0002");
    scripted = std::make_unique<contentstest::ScriptedPackagesPlugin>();
    ASSERT_NO_FATAL_FAILURE(OpenUpdatePopup());
    Key("S");
    PackageManager* manager = PackageManager::Instance();
    const auto installs = [&] { return scripted->packages.installs.size(); };
    ASSERT_TRUE(StepUntil(*launcher, [&] { return installs() == 1; }));
    // An install has 200 s to answer.
    launcher->RunFor(199.0);
    EXPECT_EQ(installs(), 1U);
    EXPECT_EQ(LauncherUIUpdatePage::Instance()->InfoText(), "SNIPER RANGE INSTALLING");
    ASSERT_TRUE(StepUntil(*launcher, [&] { return installs() == 2; }, 600));
    EXPECT_EQ(manager->FailedInstalls(), Names{"SNIPER RANGE"});

    manager->GetInstallSuccess("Success");  // the first install's result, too late
    launcher->Step(1);
    EXPECT_TRUE(launcher->Log().ContainsError("an install result after its time-out is ignored: Success"));
    EXPECT_EQ(LauncherUIUpdatePage::Instance()->InfoText(), "TARGET PRACTICE INSTALLING");
    manager->GetInstallSuccess("Success");  // the second install's own result
    ASSERT_TRUE(StepUntil(*launcher, [&] { return PopupShown(); }, 2000, std::chrono::microseconds(0)));
    EXPECT_EQ(PopupText(), "SOME CONTENTS\nCOULD NOT BE INSTALLED.\nSNIPER RANGE");
}

// The last install timing out ends the run as a last result would: the closing popup names it.
TEST_F(UpdateRunTest, TheLastInstallTimingOutEndsTheRun)
{
    Serve(EditCatalogue([](Json& catalogue) { catalogue["devices"]["DEV-0002"] = Json{"game001"}; }), "DEV-0002");
    scripted = std::make_unique<contentstest::ScriptedPackagesPlugin>();
    ASSERT_NO_FATAL_FAILURE(OpenUpdatePopup());
    Key("S");
    ASSERT_TRUE(StepUntil(*launcher, [&] { return scripted->packages.installs.size() == 1; }));
    launcher->RunFor(200.0 + 7.5);
    EXPECT_FALSE(LauncherUIUpdatePage::Instance()->GetActive());
    EXPECT_TRUE(PopupShown());
    EXPECT_EQ(PopupText(), "SOME CONTENTS\nCOULD NOT BE INSTALLED.\nSNIPER RANGE");
    EXPECT_FALSE(PackageManager::Instance()->UpdateRunning());
}

// While an installer downloads, the progress page shows its line and a bar whose percent matches
// its fill; the bar gives way once the install starts.
TEST_F(UpdateRunTest, TheProgressPageShowsTheDownloadAsABarWithPercentAndMegabytes)
{
    Serve(EditCatalogue([](Json& catalogue) { catalogue["devices"]["DEV-0002"] = Json{"game005"}; }), "DEV-0002");
    Fault("/apk/game005*", "drip:8000");
    ASSERT_NO_FATAL_FAILURE(OpenUpdatePopup());
    Key("S");
    LauncherUIUpdatePage* page = LauncherUIUpdatePage::Instance();
    ASSERT_TRUE(StepUntil(
        *launcher, [&] { return page->DownloadBarShown() && page->DownloadFill() > 0.2f && page->DownloadFill() < 0.8f; },
        20000, std::chrono::microseconds(1000)));
    EXPECT_EQ(page->InfoText(), "DOWNLOAD TARGET PRACTICE UPDATE PACKAGE");
    const std::string text = page->DownloadText();
    const int percent = std::stoi(text);
    EXPECT_NEAR(percent, page->DownloadFill() * 100.0f, 1.0f) << text;
    const std::uintmax_t size = std::filesystem::file_size(hosttest::SourceCatalogue() / "apk/game005_1.2.10.apk");
    EXPECT_NE(text.find(fmt::format("MB / {:.2f} MB", static_cast<double>(size) / (1024.0 * 1024.0))), std::string::npos)
        << text;
    ASSERT_TRUE(StepUntil(*launcher, [&] { return page->InfoText() == "TARGET PRACTICE INSTALLING"; }, 20000,
                          std::chrono::microseconds(1000)));
    EXPECT_FALSE(page->DownloadBarShown());
}

// An uninstall from the package manager page shows its two lines, removes the content and keeps
// it from being offered again; an install from that page brings it back, and the next check
// keeps it although the server's default for it is "not wanted".
TEST_F(UpdateRunTest, ThePackageManagerPagesUninstallAndInstallLastAcrossUpdateChecks)
{
    device.Install({"game001_1.0.2.apk", "game008_1.0.1.apk"});
    Start();
    LauncherUIUpdatePage* page = LauncherUIUpdatePage::Instance();
    LauncherMainScript::eGAME_STATE = GAME_STATE::PACKAGEMANAGER;
    page->InstallPackageItem("BALLOON POP", "com.kestrion.game008", false, false);
    EXPECT_EQ(page->InfoText(), "UNINSTALLING\nBALLOON POP");
    launcher->RunFor(10.0);
    EXPECT_EQ(page->InfoText(), "UNINSTALLING\nBALLOON POP");
    ASSERT_TRUE(StepUntil(*launcher, [&] { return page->InfoText() == "BALLOON POP\nUNINSTALL COMPLETE."; }, 1000));
    ASSERT_TRUE(StepUntil(*launcher, [&] { return !page->GetActive(); }, 200));
    EXPECT_TRUE(Find("Canvas/PackageManagerUIPanel")->ActiveSelf()) << "back on the package manager page";
    EXPECT_EQ(InstalledIds(), Names{"com.kestrion.game001"});
    const auto wanted = [](const std::string& name) {
        const Json records = StoredRecords();
        for (const Json& record : records["item"]) {
            if (record["name"] == name) {
                return record["install"] == true;
            }
        }
        return false;
    };
    EXPECT_FALSE(wanted("BALLOON POP"));

    // Hand-work: the server wants BALLOON POP nowhere by default, so only the record could offer it.
    const auto check = [&] {
        EnterCommandPost();
        EXPECT_TRUE(StepUntil(*launcher, [&] { return PopupShown(); }, 6000));
        const std::string offered = PopupText();
        Key("R");
        Key("S");
        EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::COMMANDPOST);
        return offered;
    };
    EXPECT_EQ(check().find("BALLOON POP"), std::string::npos);

    LauncherMainScript::eGAME_STATE = GAME_STATE::PACKAGEMANAGER;
    page->InstallPackageItem("BALLOON POP", "com.kestrion.game008", false, true);
    ASSERT_TRUE(StepUntil(*launcher, [&] { return page->GetActive(); }, 200));
    ASSERT_TRUE(StepUntil(*launcher, [&] { return !page->GetActive(); }, 3000));
    EXPECT_FALSE(PackageManager::Instance()->DownloadStartedByPage());
    EXPECT_TRUE(Find("Canvas/PackageManagerUIPanel")->ActiveSelf());
    EXPECT_EQ(InstalledIds(), (Names{"com.kestrion.game001", "com.kestrion.game008"}));
    EXPECT_TRUE(wanted("BALLOON POP"));

    check();
    ASSERT_TRUE(StepUntil(*launcher, [] { return !PackageManager::Instance()->UpdateRunning(); }));
    EXPECT_EQ(InstalledIds(), (Names{"com.kestrion.game001", "com.kestrion.game008"}));
}

}  // namespace
