// Installs and removals on the desktop, on the real main loop against the development content
// server: the same signed bundles as the device's, unpacked into the games folder (checked first,
// put in place whole, the previous version kept until then), with the result through the same
// install result path, and removals that take the content's folder away for good.

#include "UpdateRunFixture.h"

#include "host/ContentBundle.h"
#include "packages/DesktopGames.h"
#include "storage/Config.h"

#include <map>

namespace {

using namespace updaterun;

const char* const kSample = "game001_1.0.2.apk";

// Signs a changed copy of a sample content with the development key: its files with `change`
// applied, as version ver, written to the catalogue's apk folder.
void MakeBundle(const std::filesystem::path& catalogue, const std::string& output, const std::string& ver,
                const std::function<void(std::vector<host::BundleFile>&)>& change)
{
    hosttest::TempDir unpacked;
    std::string error;
    const std::string publicKey = hosttest::ReadFile(catalogue / "keys/development-public.pem");
    auto manifest = host::ContentBundle::Unpack(catalogue / "apk" / kSample, publicKey, unpacked.Path() / "c", error);
    ASSERT_TRUE(manifest) << error;
    std::filesystem::remove(unpacked.Path() / "c" / host::ContentBundle::kManifestName);
    auto files = host::ContentBundle::FilesOf(unpacked.Path() / "c", error);
    ASSERT_TRUE(files) << error;
    change(*files);
    manifest->ver = ver;
    manifest->unpackedSize.reset();
    ASSERT_TRUE(host::ContentBundle::Create(*manifest, *files,
                                            hosttest::ReadFile(catalogue / "keys/development-private.pem"),
                                            catalogue / "apk" / output, error))
        << error;
}

// The server offers SNIPER RANGE (game001) in version 1.1.0 from this bundle, and nothing else.
std::function<void(const std::filesystem::path&)> OfferVersion110(
    const std::function<void(const std::filesystem::path&)>& makeBundle)
{
    return [makeBundle](const std::filesystem::path& folder) {
        makeBundle(folder);
        EditCatalogue([](Json& catalogue) {
            CatalogueContent(catalogue, "game001")["ver"] = "1.1.0";
            CatalogueContent(catalogue, "game001")["file"] = "apk/game001_1.1.0.apk";
            catalogue["devices"]["DEV-0002"] = Json{"game001"};
        })(folder);
    };
}

class DesktopInstallTest : public UpdateRunFixture {
protected:
    DesktopInstallTest() { desktop = true; }

    std::filesystem::path Game(const std::string& key) const { return games.Path() / key; }

    // The whole content of every file below the games folder, hidden work folders included.
    std::map<std::string, std::string> GamesFolder() const
    {
        std::map<std::string, std::string> files;
        for (const std::string& file : ContentFiles()) {
            files[file] = hosttest::ReadFile(games.Path() / file);
        }
        return files;
    }

    static std::string PackageOf(const std::string& name)
    {
        for (const PackageInformation& record : PackageManager::Instance()->listPackageInformation()) {
            if (record.name == name) {
                return record.package;
            }
        }
        return {};
    }
};

// A fresh desktop is offered its contents and ends with each one's files in its folder, listed,
// recorded as wanted; the joystick package switches the joystick on; the next check offers nothing.
TEST_F(DesktopInstallTest, AFreshDesktopInstallsItsContentsIntoTheGamesFolder)
{
    Serve({}, "DEV-0002");
    ASSERT_NO_FATAL_FAILURE(OpenUpdatePopup());
    EXPECT_EQ(PopupText(),
              std::string(kTitle) + "SNIPER RANGE VER 1.0.2\nTARGET PRACTICE VER 1.2.10\nJOYSTICK PACKAGE VER 1.0.0\n");
    UpdateAndWait();
    EXPECT_EQ(PopupText(), kComplete);
    EXPECT_EQ(InstalledIds(), (Names{"game001", "game005", "game012"}));

    // Each folder holds exactly what the bundle's own unpack gives, and no work folder is left.
    hosttest::TempDir reference;
    contentstest::InstallDesktopSamples(reference.Path(),
                                        {"game001_1.0.2.apk", "game005_1.2.10.apk", "game012_1.0.0.apk"});
    EXPECT_EQ(ContentFiles(), hosttest::FilesBelow(reference.Path()));
    for (const std::string& file : hosttest::FilesBelow(reference.Path())) {
        EXPECT_EQ(hosttest::ReadFile(games.Path() / file), hosttest::ReadFile(reference.Path() / file)) << file;
    }

    const Names names{"JOYSTICK PACKAGE", "SNIPER RANGE", "TARGET PRACTICE"};
    EXPECT_EQ(StoredListNames(), names);
    EXPECT_EQ(RecordNames(), names);
    const Json records = StoredRecords();
    for (const Json& record : records["item"]) {
        EXPECT_EQ(record["install"], true) << record.dump();
    }
    EXPECT_TRUE(Config::Instance()->GetValueBool("joystick"));

    Key("S");
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::COMMANDPOST);
    EnterCommandPost();
    ASSERT_TRUE(StepUntil(*launcher, [] { return !PackageManager::Instance()->UpdateRunning(); }));
    launcher->Step(2);
    EXPECT_FALSE(PopupShown()) << "everything is up to date";
}

// A newer version takes the old one's place whole: its new file is there, a file only the old
// version had is gone, and the list shows the new version.
TEST_F(DesktopInstallTest, ANewerVersionReplacesTheOldFolderWhole)
{
    contentstest::InstallDesktopSamples(games.Path(), {kSample});
    hosttest::WriteFile(Game("game001") / "old-only.txt", "of 1.0.2");
    Serve(OfferVersion110([](const std::filesystem::path& folder) {
              MakeBundle(folder, "game001_1.1.0.apk", "1.1.0",
                         [](auto& files) { files.push_back({"new-in-1.1.0.txt", "new", {}, false}); });
          }),
          "DEV-0002");
    ASSERT_NO_FATAL_FAILURE(OpenUpdatePopup());
    EXPECT_EQ(PopupText(), std::string(kTitle) + "SNIPER RANGE VER 1.1.0\n");
    UpdateAndWait();
    EXPECT_EQ(PopupText(), kComplete);
    EXPECT_EQ(hosttest::ReadFile(Game("game001") / "new-in-1.1.0.txt"), "new");
    EXPECT_FALSE(std::filesystem::exists(Game("game001") / "old-only.txt"));
    const Json manifest = Json::parse(hosttest::ReadFile(Game("game001") / host::ContentBundle::kManifestName));
    EXPECT_EQ(manifest["ver"], "1.1.0");
    EXPECT_EQ(InstalledIds(), Names{"game001"});
    for (const std::string& file : ContentFiles()) {
        EXPECT_EQ(file.rfind("game001/", 0), 0U) << "a work folder is left: " << file;
    }
    const Json stored = contentstest::StoredDocument(ZRFileManager::PackageListPath());
    ASSERT_EQ(stored["qvnd"].size(), 1U);
    EXPECT_EQ(stored["qvnd"][0]["ver"], "1.1.0");
}

// A bundle that fails its check (a changed byte, an entry that would land outside the content's
// folder) is refused before anything is unpacked: the installed version stays byte for byte, the
// run names the content in its closing popup, and the launcher takes input again.
TEST_F(DesktopInstallTest, ABundleThatFailsItsCheckLeavesTheInstalledVersionAsItWas)
{
    const std::vector<std::pair<const char*, std::function<void(const std::filesystem::path&)>>> cases{
        {"a changed byte",
         [](const std::filesystem::path& folder) {
             std::string bundle = hosttest::ReadFile(folder / "apk" / kSample);
             bundle[bundle.size() / 2] = static_cast<char>(bundle[bundle.size() / 2] ^ 0x5a);
             hosttest::WriteFile(folder / "apk/game001_1.1.0.apk", bundle);
         }},
        {"an entry outside its folder",
         [](const std::filesystem::path& folder) {
             MakeBundle(folder, "game001_1.1.0.apk", "1.1.0",
                        [](auto& files) { files.push_back({"../escaped.txt", "outside", {}, false}); });
         }},
        {"another content's signed bundle at the entry's address",
         [](const std::filesystem::path& folder) {
             std::filesystem::copy_file(folder / "apk/game005_1.2.10.apk", folder / "apk/game001_1.1.0.apk");
         }},
    };
    for (const auto& [name, makeBundle] : cases) {
        SCOPED_TRACE(name);
        std::filesystem::remove_all(games.Path());
        contentstest::InstallDesktopSamples(games.Path(), {kSample});
        const auto before = GamesFolder();
        Serve(OfferVersion110(makeBundle), "DEV-0002");
        ASSERT_NO_FATAL_FAILURE(OpenUpdatePopup());
        UpdateAndWait();
        EXPECT_EQ(PopupText(), "SOME CONTENTS\nCOULD NOT BE INSTALLED.\nSNIPER RANGE");
        EXPECT_TRUE(launcher->Log().ContainsError("install of")) << "the refusal is logged";
        EXPECT_EQ(GamesFolder(), before);
        EXPECT_FALSE(std::filesystem::exists(games.Path().parent_path() / "escaped.txt"));
        EXPECT_EQ(StoredListNames(), Names{"SNIPER RANGE"});
        EXPECT_EQ(RecordNames(), Names{"SNIPER RANGE"});
        Key("S");
        EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::COMMANDPOST);
        launcher.reset();
        installer.reset();
        server.reset();
    }
}

// A content the server no longer lists for the device loses its folder in the synchronisation
// (the joystick goes off with the joystick package), and a restart does not bring it back. One
// it lists as not wanted by default stays: the device's records want what is installed on it.
TEST_F(DesktopInstallTest, AContentTheServerDropsLosesItsFolderAndStaysAway)
{
    Serve(EditCatalogue([](Json& catalogue) {
        Json& list = catalogue["devices"]["default"];
        list.erase(std::find_if(list.begin(), list.end(), [](const Json& entry) {
            return entry.is_object() && entry["name"] == "game012";
        }));
    }));
    contentstest::InstallDesktopSamples(games.Path(), {kSample, "game008_1.0.1.apk", "game012_1.0.0.apk"});
    ASSERT_NO_FATAL_FAILURE(Start());
    Config::Instance()->CheckUsingJoystick(true);
    ASSERT_EQ(contentstest::ShownNames().size(), 3U);
    EnterCommandPost();
    ASSERT_TRUE(StepUntil(*launcher, [&] { return PopupShown(); }, 6000));
    const Names kept{"BALLOON POP", "SNIPER RANGE"};
    EXPECT_EQ(InstalledIds(), (Names{"game001", "game008"}));
    EXPECT_FALSE(Config::Instance()->GetValueBool("joystick"));
    EXPECT_EQ(StoredListNames(), kept);
    Key("R");
    Key("S");
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::COMMANDPOST);
    ASSERT_TRUE(StepUntil(*launcher, [] { return !PackageManager::Instance()->UpdateRunning(); }));

    ASSERT_NO_FATAL_FAILURE(Restart());
    EXPECT_EQ(Sorted(contentstest::ShownNames()), kept);
    EXPECT_EQ(StoredListNames(), kept);
    EXPECT_EQ(InstalledIds(), (Names{"game001", "game008"}));
}

// An uninstall from the package manager page removes the content's folder, so that the page can
// say it is complete and the next start does not list it again.
TEST_F(DesktopInstallTest, AnUninstallFromThePackageManagerPageRemovesTheFolder)
{
    contentstest::InstallDesktopSamples(games.Path(), {kSample, "game008_1.0.1.apk"});
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string package = PackageOf("BALLOON POP");
    ASSERT_TRUE(DesktopGames::Contains(Game("game008"), package)) << package;
    LauncherUIUpdatePage* page = LauncherUIUpdatePage::Instance();
    LauncherMainScript::eGAME_STATE = GAME_STATE::PACKAGEMANAGER;
    page->InstallPackageItem("BALLOON POP", package, false, false);
    ASSERT_TRUE(StepUntil(*launcher, [&] { return page->InfoText() == "BALLOON POP\nUNINSTALL COMPLETE."; }, 3000));
    EXPECT_EQ(InstalledIds(), Names{"game001"});

    ASSERT_NO_FATAL_FAILURE(Restart());
    EXPECT_EQ(contentstest::ShownNames(), Names{"SNIPER RANGE"});
    for (const std::string& file : ContentFiles()) {
        EXPECT_EQ(file.rfind("game001/", 0), 0U) << file;
    }
}

}  // namespace

namespace {

using updaterun::Names;

// What a launcher killed in the middle of an install or a removal leaves, and what the next
// start makes of it: a previous version caught between the two renames is put back, the new one
// it was making way for is dropped, and no work folder stays.
TEST(DesktopInstallerRecovery, AStartAfterAKillPutsBackThePreviousVersionAndClearsWorkFolders)
{
    hosttest::TempDir games;
    const std::filesystem::path root = games.Path();
    // Killed between the renames: the old version is in the work folder, its place is empty.
    hosttest::WriteFile(root / ".install-game001-Ab12Cd/old/manifest.json", "1.0.2");
    hosttest::WriteFile(root / ".install-game001-Ab12Cd/content/manifest.json", "1.1.0");
    // Killed while unpacking: the installed version is still in place.
    hosttest::WriteFile(root / "game005/manifest.json", "1.2.10");
    hosttest::WriteFile(root / ".install-game005-Ef34Gh/content/half.bin", "half");
    // Killed while deleting a removed content.
    hosttest::WriteFile(root / ".remove-Ij56Kl/content/manifest.json", "1.0.1");
    {
        DesktopInstaller installer(root, hosttest::SourceCatalogue() / "keys/development-public.pem");
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (installer.IsBusy() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_FALSE(installer.IsBusy());
    }
    EXPECT_EQ(hosttest::FilesBelow(root), (Names{"game001/manifest.json", "game005/manifest.json"}));
    EXPECT_EQ(hosttest::ReadFile(root / "game001/manifest.json"), "1.0.2");
    EXPECT_EQ(hosttest::ReadFile(root / "game005/manifest.json"), "1.2.10");
}

}  // namespace
