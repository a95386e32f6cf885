// The package manager's list on a device: the real Linux device plugin on a temporary contents
// folder holding installed sample contents, and the development content server on loopback for
// the icons. The stored list, restarts, bookmarks across a version change, a damaged list, icons
// from the server, from disk and the fallback, and the icon wait against a server that stalls.

#include "ContentsTestSupport.h"

#include "ServerFault.h"
#include "host/ProcessRunner.h"
#include "pages/LauncherUICommandPost.h"
#include "pages/PrefabPackageItem.h"
#include "shell/LauncherMainScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>

namespace {

using contentstest::Json;
using contentstest::RealDevice;
using contentstest::ServerLink;
using contentstest::ShownNames;
using contentstest::StepUntilListShown;
using Names = std::vector<std::string>;

const Names kSamples{"game001_1.0.2.apk", "game002_1.1.0.apk", "game010_1.0.0.apk", "game011_1.0.0.apk"};

class PackageListTest : public ::testing::Test {
protected:
    // Starts the launcher on the device (again, when storage is given) and waits for its list.
    std::unique_ptr<LauncherFixture> Start(const std::filesystem::path& storage = {},
                                           const std::function<void(LauncherFixture&)>& beforeStart = {})
    {
        LauncherFixture::Options options;
        options.plugin = device.plugin.get();
        options.storage = storage;
        auto launcher = std::make_unique<LauncherFixture>(options);
        device.Attach(*launcher);
        server.Attach(*launcher);
        if (beforeStart) {
            beforeStart(*launcher);
        }
        launcher->Step(1);
        LauncherMainScript::eGAME_STATE = GAME_STATE::WAITING;
        EXPECT_TRUE(StepUntilListShown(*launcher, 0));
        return launcher;
    }

    static std::filesystem::path IconFile(const std::string& name)
    {
        return *ZRFileManager::IconPath(name);
    }

    std::vector<std::string> IconRequests()
    {
        std::vector<std::string> paths;
        for (const auto& request : server.catalogue.Server().SeenRequests()) {
            if (request.path.starts_with("/img/apkicons/")) {
                paths.push_back(request.path);
            }
        }
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    RealDevice device;
    ServerLink server;
};

// A first start stores every installed content as new and not bookmarked, fetches the icons and
// keeps them; the list shows a network title once. The next start clears the new marks and takes
// every icon from disk.
TEST_F(PackageListTest, FirstStartStoresTheDevicesContentsAndTheirIcons)
{
    device.Install(kSamples);
    hosttest::TempDir storage;
    auto launcher = Start(storage.Path());
    const Json stored = contentstest::StoredDocument(ZRFileManager::PackageListPath());
    ASSERT_TRUE(stored.is_object());
    ASSERT_TRUE(stored["qvnd"].is_array());
    std::set<std::string> names;
    for (const Json& entry : stored["qvnd"]) {
        names.insert(entry["name"].get<std::string>());
        EXPECT_EQ(entry["new"], true) << entry.dump();
        EXPECT_EQ(entry["book"], false) << entry.dump();
        EXPECT_TRUE(entry["package"].get<std::string>().starts_with("com.kestrion.game")) << entry.dump();
    }
    EXPECT_EQ(names, (std::set<std::string>{"SNIPER RANGE", "CLAY SHOOTING", "SKEET DUEL(MASTER)", "SKEET DUEL(SLAVE)"}));
    EXPECT_EQ(ShownNames(), (Names{"CLAY SHOOTING", "SKEET DUEL(MASTER)", "SNIPER RANGE"}));
    for (const PackageInformation& record : LauncherUICommandPost::Instance()->Packages()) {
        ASSERT_NE(record.texture, nullptr) << record.name;
        EXPECT_EQ(record.texture->Width(), 360) << record.name << ": the server's icon, not the fallback";
    }
    EXPECT_EQ(IconRequests(), (Names{"/img/apkicons/CLAY_SHOOTING.png", "/img/apkicons/SKEET_DUEL(MASTER)_NET.png",
                                     "/img/apkicons/SKEET_DUEL(SLAVE)_NET.png", "/img/apkicons/SKEET_DUEL_Network.png",
                                     "/img/apkicons/SKEET_DUEL_Title.png", "/img/apkicons/SNIPER_RANGE.png"}))
        << "each picture once, with blanks as underscores";
    for (const char* icon : {"CLAY SHOOTING", "SNIPER RANGE", "SKEET DUEL(MASTER) NET", "SKEET DUEL(SLAVE) NET",
                             "SKEET DUEL Title", "SKEET DUEL Network"}) {
        EXPECT_TRUE(std::filesystem::exists(IconFile(icon))) << icon;
    }
    const std::shared_ptr<engine::Texture> title = PackageManager::Instance()->GetNetworkThumnail("SKEET DUEL(SLAVE)", true);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->Width(), 900) << "the title's banner";

    launcher.reset();
    server.catalogue.Server().ClearSeenRequests();
    auto again = Start(storage.Path());
    EXPECT_EQ(IconRequests(), Names{}) << "every icon comes from disk";
    const Json storedAgain = contentstest::StoredDocument(ZRFileManager::PackageListPath());
    for (const Json& entry : storedAgain["qvnd"]) {
        EXPECT_EQ(entry["new"], false) << entry.dump();
    }
    for (const PackageInformation& record : LauncherUICommandPost::Instance()->Packages()) {
        ASSERT_NE(record.texture, nullptr) << record.name;
        EXPECT_EQ(record.texture->Width(), 360) << record.name;
    }
}

// A content installed in its slave variant only is listed as that record.
TEST_F(PackageListTest, ASlaveAloneIsListedAsItself)
{
    device.Install({"game001_1.0.2.apk", "game011_1.0.0.apk"});
    auto launcher = Start();
    EXPECT_EQ(ShownNames(), (Names{"SKEET DUEL(SLAVE)", "SNIPER RANGE"}));
    const std::vector<PackageInformation> variants = PackageManager::Instance()->GetPackage("SKEET DUEL");
    ASSERT_EQ(variants.size(), 1U);
    EXPECT_EQ(variants[0].name, "SKEET DUEL(SLAVE)");
    EXPECT_EQ(LauncherUICommandPost::Instance()->Items()[0]->type, 1);
}

// A bookmark stays when the device reports a new version of the content; only "ver" changes.
TEST_F(PackageListTest, ABookmarkSurvivesAVersionRefresh)
{
    device.Install({"game001_1.0.2.apk", "game002_1.1.0.apk"});
    auto launcher = Start();
    LauncherUICommandPost* commandPost = LauncherUICommandPost::Instance();
    commandPost->StartShow();
    commandPost->OnKeypadBegan("D");  // banner -> "CLAY SHOOTING"
    commandPost->OnKeypadBegan("D");  // "SNIPER RANGE"
    commandPost->OnKeypadBegan("M");
    ASSERT_EQ(commandPost->Items()[1]->strName(), "SNIPER RANGE");
    ASSERT_TRUE(commandPost->Items()[1]->bookmark);

    // The content is updated on the device: its manifest names the new version.
    const std::filesystem::path manifest = device.settings.contentsDir / "com.kestrion.game001/manifest.json";
    std::string text = hosttest::ReadFile(manifest);
    text.replace(text.find("1.0.2"), 5, "1.0.3");
    hosttest::WriteFile(manifest, text);
    const auto before = PackageManager::Instance()->HandOverCount();
    PackageManager::Instance()->LoadThisPackageList(false);
    ASSERT_TRUE(StepUntilListShown(*launcher, before));

    const Json stored = contentstest::StoredDocument(ZRFileManager::PackageListPath());
    for (const Json& entry : stored["qvnd"]) {
        if (entry["name"] == "SNIPER RANGE") {
            EXPECT_EQ(entry["ver"], "1.0.3");
            EXPECT_EQ(entry["book"], true);
        }
    }
    EXPECT_EQ(ShownNames(), (Names{"CLAY SHOOTING", "SNIPER RANGE"}));
    EXPECT_TRUE(commandPost->Items()[1]->bookmark);
}

// A damaged list is kept aside for recovery by hand and the device's report fills a new one.
TEST_F(PackageListTest, ADamagedListIsMovedAsideAndRefilled)
{
    device.Install({"game002_1.1.0.apk"});
    const std::string garbage = "not an encrypted list";
    auto launcher = Start({}, [&](LauncherFixture&) {
        hosttest::WriteFile(ZRFileManager::PackageListPath(), garbage);
    });
    EXPECT_TRUE(launcher->Log().Contains("Output/package.bin Remove Ok"));
    EXPECT_TRUE(launcher->Log().ContainsError("jsonfile formet error"));
    std::filesystem::path aside = ZRFileManager::PackageListPath();
    aside += ".damaged-1";
    EXPECT_EQ(hosttest::ReadFile(aside), garbage);
    // One line says which file, why, and where it was kept.
    EXPECT_TRUE(launcher->Log().ContainsError("The stored document " + ZRFileManager::PackageListPath().string() +
                                              " is damaged (it is not a JSON object"));
    EXPECT_TRUE(launcher->Log().ContainsError("it is kept as " + aside.string()));
    EXPECT_EQ(ShownNames(), Names{"CLAY SHOOTING"});
    const Json stored = contentstest::StoredDocument(ZRFileManager::PackageListPath());
    ASSERT_EQ(stored["qvnd"].size(), 1U);
    EXPECT_EQ(stored["qvnd"][0]["name"], "CLAY SHOOTING");
}

// A folder in the place of the name map or of the install records is moved aside once, with its
// files, and the log names where; the next start finds a document there and says nothing.
TEST_F(PackageListTest, AFolderInPlaceOfTheNameMapOrTheRecordsIsMovedAsideOnce)
{
    device.Install({"game002_1.1.0.apk"});
    for (const auto& place : {&ZRFileManager::NameListPath, &ZRFileManager::ThumbnailRecordsPath}) {
        hosttest::TempDir storage;
        std::filesystem::path file;
        auto launcher = Start(storage.Path(), [&](LauncherFixture&) {
            file = place();
            std::filesystem::create_directories(file);
            hosttest::WriteFile(file / "notes.txt", "kept");
        });
        SCOPED_TRACE(file.filename().string());
        // What the start-up's first state does: read the records, then the names.
        PackageManager::Instance()->OnInstallDataCheck();
        ASSERT_TRUE(contentstest::StepUntil(*launcher, [] { return !PackageManager::Instance()->InstallRecordsLoading(); }));
        std::filesystem::path aside = file;
        aside += ".damaged-1";
        EXPECT_EQ(hosttest::ReadFile(aside / "notes.txt"), "kept");
        EXPECT_TRUE(launcher->Log().ContainsError("kept as " + aside.string()));
        // The records are written at their next change, the name map at once.
        EXPECT_FALSE(std::filesystem::is_directory(file));
        launcher.reset();

        auto again = Start(storage.Path());
        PackageManager::Instance()->OnInstallDataCheck();
        ASSERT_TRUE(contentstest::StepUntil(*again, [] { return !PackageManager::Instance()->InstallRecordsLoading(); }));
        for (const engine::LogLine& line : again->Log().Lines()) {
            EXPECT_FALSE(line.level == engine::LogLevel::Error && line.text.find(file.string()) != std::string::npos)
                << line.text;
        }
        EXPECT_FALSE(std::filesystem::exists(file.string() + ".damaged-2"));
    }
}

// An icon file that does not decode is deleted (the next rebuild fetches it again) and the
// record shows the packaged fallback picture meanwhile.
TEST_F(PackageListTest, AnIconThatDoesNotDecodeIsFetchedAgain)
{
    device.Install({"game001_1.0.2.apk"});
    auto launcher = Start({}, [](LauncherFixture&) {
        hosttest::WriteFile(*ZRFileManager::IconPath("SNIPER RANGE"), "not a picture");
    });
    const std::shared_ptr<engine::Texture> fallback =
        launcher->World().GetResources().LoadImage("Image/ItemBackground/Thumbnail_Empty");
    EXPECT_EQ(LauncherUICommandPost::Instance()->Packages().at(0).texture, fallback);
    EXPECT_TRUE(IconRequests().empty());

    const auto before = PackageManager::Instance()->HandOverCount();
    PackageManager::Instance()->ListRefresh(0, false);
    ASSERT_TRUE(StepUntilListShown(*launcher, before));
    EXPECT_EQ(IconRequests(), Names{"/img/apkicons/SNIPER_RANGE.png"});
    EXPECT_EQ(LauncherUICommandPost::Instance()->Packages().at(0).texture->Width(), 360);
}

// A server that never sends its icons holds the list back for 10 seconds at most: then the
// records get the fallback picture and the list is shown.
TEST_F(PackageListTest, TheIconWaitEndsAgainstAServerThatStalls)
{
    device.Install({"game001_1.0.2.apk", "game010_1.0.0.apk"});
    std::string error;
    server.catalogue.Server().SetFault("/img/apkicons/*", *contentserver::ServerFault::Parse("stall", error));
    double shownAt = 0;
    auto launcher = Start();
    shownAt = launcher->World().Time();
    EXPECT_GE(shownAt, PackageManager::kIconWaitSeconds);
    EXPECT_LT(shownAt, PackageManager::kIconWaitSeconds + 1.0);
    EXPECT_EQ(ShownNames(), (Names{"SKEET DUEL(MASTER)", "SNIPER RANGE"}));
    const std::shared_ptr<engine::Texture> fallback =
        launcher->World().GetResources().LoadImage("Image/ItemBackground/Thumbnail_Empty");
    for (const PackageInformation& record : LauncherUICommandPost::Instance()->Packages()) {
        EXPECT_EQ(record.texture, fallback) << record.name;
    }
    ASSERT_NE(PackageManager::Instance()->GetNetPackage("SKEET DUEL"), std::nullopt);
    EXPECT_NE(PackageManager::Instance()->GetNetPackage("SKEET DUEL")->titlesprite, nullptr);
    EXPECT_TRUE(launcher->Log().ContainsError("SNIPER RANGE: no icon after 10 s, the fallback picture is shown"));
    EXPECT_FALSE(std::filesystem::exists(IconFile("SNIPER RANGE"))) << "nothing half-written";
}

// Names from the device become file names only when they are plain names.
TEST_F(PackageListTest, ANameThatIsNoPlainFileNameGetsNoFile)
{
    contentstest::ScriptedPackagesPlugin scripted;
    scripted.packages.Add("../../escape", "com.kestrion.game900");
    scripted.packages.Add("CLAY SHOOTING", "com.kestrion.game002");
    LauncherFixture::Options options;
    options.plugin = &scripted;
    LauncherFixture launcher(options);
    server.Attach(launcher);
    launcher.Step(1);
    LauncherMainScript::eGAME_STATE = GAME_STATE::WAITING;
    ASSERT_TRUE(StepUntilListShown(launcher, 0));
    EXPECT_EQ(ShownNames(), (Names{"../../escape", "CLAY SHOOTING"}));
    EXPECT_EQ(IconRequests(), Names{"/img/apkicons/CLAY_SHOOTING.png"});
    EXPECT_TRUE(launcher.Log().ContainsError(
        "\"../../escape\" is not a plain file name: no icon file, the fallback picture is shown"));
    const std::vector<std::string> files = hosttest::FilesBelow(launcher.StorageDir());
    EXPECT_EQ(std::count_if(files.begin(), files.end(), [](const std::string& f) { return f.find("escape") != std::string::npos; }),
              0);
}

}  // namespace

namespace {

// On the desktop a content's package is its program's path; the server's short name of the
// content is its folder's name. The update check must find the desktop's contents by that key
// and keep those the server lists for the device, also one it lists as not wanted by default:
// the device's install records want every content installed on it.
TEST(DesktopSyncTest, TheUpdateCheckKeepsTheDesktopsContentsThatTheServerLists)
{
    hosttest::TempDir games;
    contentstest::InstallDesktopSamples(games.Path(), {"game001_1.0.2.apk", "game008_1.0.1.apk"});
    contentstest::ServerLink server;
    host::ProcessRunner runner;
    AppManager::SetDesktop(&runner, games.Path());
    {
        LauncherFixture launcher;
        server.Attach(launcher);
        launcher.Step(1);
        LauncherMainScript::eGAME_STATE = GAME_STATE::WAITING;
        ASSERT_TRUE(StepUntilListShown(launcher, 0));
        ASSERT_EQ(ShownNames(), (Names{"BALLOON POP", "SNIPER RANGE"}));
        ASSERT_TRUE(contentstest::StepUntil(launcher, [] { return !PackageManager::Instance()->InstallRecordsLoading(); }));

        PackageManager* manager = PackageManager::Instance();
        manager->UpdateCheck(true, false);
        ASSERT_TRUE(contentstest::StepUntil(launcher, [&] { return !manager->UpdateCheckRunning(); }, 6000));
        std::set<std::string> kept;
        const Json stored = contentstest::StoredDocument(ZRFileManager::PackageListPath());
        for (const Json& entry : stored["qvnd"]) {
            kept.insert(entry["name"].get<std::string>());
        }
        EXPECT_TRUE(kept.contains("SNIPER RANGE")) << stored.dump();
        EXPECT_TRUE(kept.contains("BALLOON POP")) << "installed, so its record wants it";
        EXPECT_TRUE(std::filesystem::exists(*ZRFileManager::IconPath("SNIPER RANGE"))) << "its icon stays";
    }
    AppManager::SetDesktop(nullptr, {});
}

}  // namespace

namespace {

// A saved name map that does not parse falls back to the packaged default, which is saved again,
// so the map is never left missing (the install records' reload waits for it).
TEST(NameListTest, ADamagedSavedMapFallsBackToThePackagedDefault)
{
    LauncherFixture launcher;  // no content server: the saved map is the source
    hosttest::WriteFile(ZRFileManager::NameListPath(), "garbage, not a stored document");
    launcher.Step(1);
    LauncherMainScript::eGAME_STATE = GAME_STATE::WAITING;
    ASSERT_TRUE(StepUntilListShown(launcher, 0));
    EXPECT_TRUE(launcher.Log().ContainsError("Output/nameList.bin is damaged; the packaged name list is used"));
    EXPECT_TRUE(PackageManager::Instance()->jObjectGameName().is_object());
    const Json saved = contentstest::StoredDocument(ZRFileManager::NameListPath());
    EXPECT_TRUE(saved.is_object()) << "the packaged default was stored in its place";
}

// A fresh device has no saved name map and no install records yet: the records check reads
// neither, so the log holds no read error.
TEST(NameListTest, AFreshDeviceReadsNoMissingDocument)
{
    LauncherFixture launcher;
    launcher.Step(1);
    ASSERT_FALSE(std::filesystem::exists(ZRFileManager::ThumbnailRecordsPath()));
    PackageManager::Instance()->OnInstallDataCheck();
    launcher.RunFor(2.0);
    EXPECT_TRUE(PackageManager::Instance()->jObjectGameName().is_object()) << "the check ran to its names";
    EXPECT_FALSE(launcher.Log().Contains("LibAES256 READ ERROR"));
}

}  // namespace
