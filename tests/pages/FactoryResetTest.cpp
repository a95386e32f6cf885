// The factory reset of contents end to end on the real main loop: the settings' factory reset
// question answered with "S", then every content removed through the real Linux device plugin,
// the factory icons restored, the factory bundles on the shared storage copied and installed one
// after the other, the progress page's reset texts, the closing popup back to the settings, and
// the install records fixed up on the device and on the server. Also the ways the factory set can
// be missing or fail, each of which must still end with the completion texts.

#include "ContentsTestSupport.h"

#include "engine/GameObject.h"
#include "engine/Text.h"
#include "pages/GameSettingPage.h"
#include "pages/LauncherUIBootPage.h"
#include "pages/LauncherUISettingPage.h"
#include "pages/LauncherUIUpdatePage.h"
#include "shell/LauncherMainScript.h"
#include "storage/Config.h"
#include "support/ScreenshotFolder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using contentstest::Json;
using contentstest::RealDevice;
using contentstest::ServerLink;
using contentstest::StepUntil;
using Names = std::vector<std::string>;

const char* const kComplete = "FACTORY RESET COMPLETE.";
const char* const kProgressing = "FACTORY RESET PROGRESSING.";
const char* const kInstallBasic = "INSTALL BASIC CONTENT.\nDO NOT TURN OFF THE POWER.";

std::filesystem::path SampleBundle(const std::string& name)
{
    return hosttest::SourceCatalogue() / "apk" / name;
}

// A record of the stored install records, or null.
Json StoredRecord(const std::string& name)
{
    const Json records = contentstest::StoredDocument(ZRFileManager::ThumbnailRecordsPath());
    for (const Json& record : records["item"]) {
        if (record["name"] == name) {
            return record;
        }
    }
    return Json();
}

class FactoryResetTest : public ::testing::Test {
protected:
    // Starts the launcher online on a device holding the given contents, with install records
    // that say BALLOON POP was uninstalled by the operator and SPACE DEFENDER, dropped by an
    // earlier reset, still waits to be brought back; then opens the settings.
    void Start(const std::vector<std::string>& installed)
    {
        launcher.reset();
        device = std::make_unique<RealDevice>();
        storage = std::make_unique<hosttest::TempDir>();
        device->Install(installed);
        LauncherFixture::Options options;
        options.plugin = device->plugin.get();
        options.storage = storage->Path();
        launcher = std::make_unique<LauncherFixture>(options);
        device->Attach(*launcher);
        server.Attach(*launcher);
        ZRFileManager::CreateDirectory("thumbnail");
        ZRFileManager::Write(ZRFileManager::ThumbnailRecordsPath(),
                             R"({"item":[{"name":"BALLOON POP","package":"com.kestrion.game008","install":false,)"
                             R"("factoryReset":false},{"name":"SPACE DEFENDER","package":"com.kestrion.game009",)"
                             R"("install":false,"factoryReset":true}]})");
        ASSERT_TRUE(StepUntil(*launcher, [] { return LauncherMainScript::eGAME_STATE == GAME_STATE::BOOT; }));
        LauncherMainScript::eGAME_STATE = GAME_STATE::WAITING;
        ASSERT_TRUE(StepUntil(*launcher, [] { return LauncherUIBootPage::Instance()->bIsInternet; }));
        ASSERT_TRUE(StepUntil(*launcher, [] { return PackageManager::Instance()->HandOverCount() > 0; }));
        ASSERT_TRUE(StepUntil(*launcher, [] { return !PackageManager::Instance()->InstallRecordsLoading(); }));
        ASSERT_TRUE(StepUntil(*launcher, [&] { return launcher->MainScript()->bIsInstallBootCheck; }));
        LauncherMainScript::eGAME_STATE = GAME_STATE::SETTING;
        LauncherUISettingPage::Instance()->StartShow();
    }

    // The factory reset question answered with "S" on its focused YES.
    void ConfirmFactoryReset()
    {
        GameSettingPage::Instance()->nSelectIndex = GameSettingRows::Row::FactoryReset;
        Key("S");
        launcher->Step(3);
        ASSERT_EQ(PopupText(), GameSettingPage::strFactoryResetQuestion);
        Key("S");
    }

    // Until the reset's closing popup is shown and its records are fixed up.
    void WaitForTheEnd()
    {
        ASSERT_TRUE(StepUntil(*launcher, [&] { return PopupShown() && !Page()->GetActive(); }, 6000));
        ASSERT_TRUE(StepUntil(*launcher, [] { return !PackageManager::Instance()->FactoryResetRunning(); }, 1000));
        hosttest::PollUntilIdle(server.http);
    }

    void Key(const std::string& keys) { launcher->MainScript()->OnKeypadBegan(keys); }
    static LauncherUIUpdatePage* Page() { return LauncherUIUpdatePage::Instance(); }
    static bool PopupShown() { return LauncherMainScript::eGAME_STATE == GAME_STATE::NOTICE; }
    std::string PopupText()
    {
        const bool isLong = launcher->World().FindPath("Canvas/NoticeUIPanel/Long Notice")->ActiveSelf();
        const char* path = isLong ? "Canvas/NoticeUIPanel/Long Notice/Scroll View/Viewport/Content/Long Info Text"
                                  : "Canvas/NoticeUIPanel/Short Notice/Background Image Mask/Short InfoText";
        return launcher->World().FindPath(path)->GetComponent<engine::Text>()->text;
    }

    Names InstalledIds() const
    {
        Names ids;
        for (const auto& entry : std::filesystem::directory_iterator(device->settings.contentsDir)) {
            if (entry.path().filename().string().front() != '.') {
                ids.push_back(entry.path().filename().string());
            }
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    static Names StoredListNames()
    {
        Names names;
        const Json stored = contentstest::StoredDocument(ZRFileManager::PackageListPath());
        for (const Json& entry : stored["qvnd"]) {
            names.push_back(entry["name"]);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::unique_ptr<RealDevice> device;
    std::unique_ptr<hosttest::TempDir> storage;
    ServerLink server;
    std::unique_ptr<LauncherFixture> launcher;
};

// Two contents on the device, two factory bundles on the shared storage: the old ones go, the
// factory set arrives, the icons are the factory's, and the records say which formerly wanted
// content the next update check must bring back.
TEST_F(FactoryResetTest, TwoFactoryBundlesAreReinstalledAndTheRecordsFixedUp)
{
    ASSERT_NO_FATAL_FAILURE(Start({"game001_1.0.2.apk", "game002_1.1.0.apk"}));
    const std::filesystem::path clayIcon = *ZRFileManager::IconPath("CLAY SHOOTING");
    ASSERT_TRUE(StepUntil(*launcher, [&] { return std::filesystem::exists(clayIcon); }));
    EXPECT_FALSE(Config::Instance()->GetValueBool("joystick"));
    ASSERT_EQ(StoredRecord("CLAY SHOOTING")["install"], true);

    std::filesystem::create_directories(ZRFileManager::FactoryPackageDir());
    for (const char* bundle : {"game001_1.0.2.apk", "game012_1.0.0.apk"}) {
        std::filesystem::copy_file(SampleBundle(bundle), ZRFileManager::FactoryPackageDir() / bundle);
    }
    // The factory's own icon of SNIPER RANGE is another picture than the server's.
    const std::filesystem::path factoryIcon = ZRFileManager::FactoryIconDir() / "SNIPER RANGE.png";
    std::filesystem::create_directories(ZRFileManager::FactoryIconDir());
    std::filesystem::copy_file(hosttest::SourceCatalogue() / "img/apkicons/QUICK_DRAW.png", factoryIcon);

    ASSERT_NO_FATAL_FAILURE(ConfirmFactoryReset());
    ASSERT_TRUE(StepUntil(*launcher, [&] { return Page()->GetActive(); }, 10));
    EXPECT_EQ(Page()->InfoText(), kProgressing);
    ASSERT_TRUE(StepUntil(*launcher, [&] { return InstalledIds().empty(); }, 1000)) << "every content removed";

    ASSERT_TRUE(StepUntil(*launcher, [&] { return Page()->InfoText() == kInstallBasic; }, 1000));
    EXPECT_FALSE(std::filesystem::exists(clayIcon)) << "the icons are the factory's";
    EXPECT_EQ(hosttest::ReadFile(*ZRFileManager::IconPath("SNIPER RANGE")), hosttest::ReadFile(factoryIcon));
    ASSERT_TRUE(StepUntil(*launcher, [&] { return InstalledIds().size() == 1; }, 2000));
    EXPECT_EQ(Page()->InfoText(), kInstallBasic) << "no line per content during the reset";
    // Not compared: the turning circles stand where the copy worker's timing left them.
    ScreenshotFolder(*launcher).Shoot("factory-reset.png");

    WaitForTheEnd();
    EXPECT_EQ(PopupText(), kComplete);
    EXPECT_EQ(InstalledIds(), (Names{"com.kestrion.game001", "com.kestrion.game012"}));
    EXPECT_EQ(StoredListNames(), (Names{"JOYSTICK PACKAGE", "SNIPER RANGE"}));
    EXPECT_TRUE(Config::Instance()->GetValueBool("joystick")) << "the joystick package is installed";
    EXPECT_EQ(hosttest::ReadFile(*ZRFileManager::IconPath("SNIPER RANGE")), hosttest::ReadFile(factoryIcon));

    // Hand-worked: SNIPER RANGE is back; CLAY SHOOTING was wanted and is not among the factory
    // set, so the next update check brings it back; BALLOON POP was not wanted and stays away;
    // SPACE DEFENDER still waits from the earlier reset and keeps waiting.
    const Json sniper = StoredRecord("SNIPER RANGE");
    EXPECT_EQ(sniper["install"], true) << sniper.dump();
    EXPECT_EQ(sniper["factoryReset"], false) << sniper.dump();
    const Json clay = StoredRecord("CLAY SHOOTING");
    EXPECT_EQ(clay["install"], false) << clay.dump();
    EXPECT_EQ(clay["factoryReset"], true) << clay.dump();
    const Json balloon = StoredRecord("BALLOON POP");
    EXPECT_EQ(balloon["install"], false) << balloon.dump();
    EXPECT_EQ(balloon["factoryReset"], false) << balloon.dump();
    const Json space = StoredRecord("SPACE DEFENDER");
    EXPECT_EQ(space["install"], false) << space.dump();
    EXPECT_EQ(space["factoryReset"], true) << space.dump();
    const std::optional<std::string> reported = server.catalogue.Server().InstallRecords("DEV-0001");
    ASSERT_TRUE(reported);
    const Json reportedRecords = Json::parse(*reported);
    const auto clayReported = std::find_if(reportedRecords["item"].begin(), reportedRecords["item"].end(),
                                           [](const Json& record) { return record["name"] == "CLAYSHOOTING"; });
    ASSERT_NE(clayReported, reportedRecords["item"].end()) << *reported;
    EXPECT_EQ((*clayReported)["factoryReset"], true);

    // The popup closes back to the settings, which take keys again.
    Key("S");
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::SETTING);
    EXPECT_TRUE(LauncherUISettingPage::Instance()->GetActive());
    Key("U");
    EXPECT_NE(GameSettingPage::Instance()->nSelectIndex, GameSettingRows::Row::FactoryReset);
}

// However the factory set is missing or fails, the reset ends with its completion texts and a line
// for what failed, the records are fixed up all the same, and the joystick switch follows whether
// the joystick package is installed afterwards.
TEST_F(FactoryResetTest, AMissingOrFailingFactorySetStillEndsTheReset)
{
    struct Case {
        const char* label;
        std::function<void()> prepare;
        std::string popup;
        Names installed;
        bool joystick;
        const char* screenshot = nullptr;
    };
    const auto factoryBundles = [](std::vector<std::string> bundles) {
        std::filesystem::create_directories(ZRFileManager::FactoryPackageDir());
        for (const std::string& bundle : bundles) {
            std::filesystem::copy_file(SampleBundle(bundle), ZRFileManager::FactoryPackageDir() / bundle);
        }
    };
    const std::vector<Case> cases{
        {"no factory folder",
         [] {},
         std::string(kComplete) + "\n\nTHE BASIC CONTENTS\nWERE NOT FOUND.",
         {},
         false,
         "factory-reset-not-found.png"},
        {"an empty factory folder", [&] { factoryBundles({}); }, kComplete, {}, false},
        {"the copy fails",
         [&] {
             factoryBundles({"game001_1.0.2.apk", "game012_1.0.0.apk"});
             // A file where the copies go: no copy can be made.
             hosttest::WriteFile(ZRFileManager::FactoryResetTempDir(), "not a folder");
         },
         std::string(kComplete) + "\n\nTHE BASIC CONTENTS\nCOULD NOT BE COPIED.",
         {},
         false},
        {"a broken bundle",
         [&] {
             factoryBundles({"game012_1.0.0.apk"});
             std::string bundle = hosttest::ReadFile(SampleBundle("game005_1.2.10.apk"));
             bundle[bundle.size() / 2] = static_cast<char>(bundle[bundle.size() / 2] ^ 0x5a);
             hosttest::WriteFile(ZRFileManager::FactoryPackageDir() / "game005_1.2.10.apk", bundle);
         },
         std::string(kComplete) + "\n\nSOME CONTENTS\nCOULD NOT BE INSTALLED.\ngame005_1.2.10.apk",
         {"com.kestrion.game012"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_NO_FATAL_FAILURE(Start({"game001_1.0.2.apk"}));
        Config::Instance()->CheckUsingJoystick(!c.joystick);
        c.prepare();
        ASSERT_NO_FATAL_FAILURE(ConfirmFactoryReset());
        WaitForTheEnd();
        EXPECT_EQ(PopupText(), c.popup);
        if (c.screenshot) {
            launcher->Step(3);  // the popup lays its text out
            ScreenshotFolder(*launcher).Shoot(c.screenshot);
        }
        EXPECT_EQ(InstalledIds(), c.installed);
        EXPECT_EQ(Config::Instance()->GetValueBool("joystick"), c.joystick);
        const Json sniper = StoredRecord("SNIPER RANGE");
        EXPECT_EQ(sniper["install"], false) << sniper.dump();
        EXPECT_EQ(sniper["factoryReset"], true) << sniper.dump();
        Key("S");
        EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::SETTING);
    }
}

}  // namespace
