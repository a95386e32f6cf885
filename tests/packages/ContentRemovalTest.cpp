// Removing contents: the package manager page's uninstall with its check 10 s later, the
// synchronisation's and the factory reset's removals, dropping a record, and which contents the
// device still holds.

#include "PackagePartsFixture.h"

#include <fstream>

namespace {

using Texts = std::vector<std::string>;

class ContentRemovalTest : public PackagePartsFixture {
protected:
    ContentRemovalTest()
    {
        hooks.RemoveFinished = [this](const std::string& name, const std::string& package) {
            finished.push_back(name + " " + package);
        };
    }

    // Start-up with the device's list and the install records reloaded against a name map that
    // names every content here.
    void Start(const Json& records)
    {
        StoreInstallRecords(records);
        Build();
        Records().LoadThisPackageList(true);
        ASSERT_TRUE(StepUntil([this] { return !handedOver.empty(); }));
        Update().Records().OnInstallDataCheck();
        ASSERT_TRUE(StepUntil([this] { return Pending("VLX.GetPackages.php") != nullptr; }));
        Answer("VLX.GetPackages.php", R"({"appName":{"game001":"ALPHA","game002":"BRAVO"}})");
        ASSERT_TRUE(StepUntil([this] { return !Update().Records().Loading(); }));
    }

    // The device lets the content go, as its plugin would in the background.
    void DeviceDrops(const std::string& package)
    {
        std::erase_if(plugin.packages.installed,
                      [&](const Json& info) { return info.value("package", "") == package; });
    }

    Texts finished;
};

TEST_F(ContentRemovalTest, ThePagesUninstallIsCheckedAfterTenSeconds)
{
    plugin.packages.Add("ALPHA", "com.kestrion.game001");
    plugin.packages.Add("BRAVO", "com.kestrion.game002");
    Start(Json::array({Json{{"name", "ALPHA"}, {"install", true}}, Json{{"name", "BRAVO"}, {"install", true}}}));
    handedOver.clear();

    Update().Removal().RemoveItem("BRAVO", "com.kestrion.game002", false);
    DeviceDrops("com.kestrion.game002");
    EXPECT_EQ(plugin.packages.deletes, Texts{"com.kestrion.game002"});
    ASSERT_GE(StoredInstallRecords().size(), 2u);
    EXPECT_EQ(StoredInstallRecords()[1]["install"], false) << "the operator no longer wants it";
    EXPECT_FALSE(Records().Stored().Contains("BRAVO"));
    ASSERT_TRUE(StepUntil([this] { return !handedOver.empty(); }));
    EXPECT_EQ(Names(handedOver.back()), Texts{"ALPHA"}) << "the command post's list loses it at once";

    RunFor(9.9);
    EXPECT_TRUE(finished.empty());
    RunFor(0.3);
    EXPECT_EQ(finished, Texts{"BRAVO com.kestrion.game002"});
}

TEST_F(ContentRemovalTest, OnlyThePagesRemovalIsReportedToItsProgressPage)
{
    const struct {
        const char* what;
        bool refresh;
        bool factoryReset;
        bool reported;
    } cases[] = {
        {"the package manager page's", false, false, true},
        {"the factory reset's", false, true, false},
        {"the synchronisation's", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDownParts();
        finished.clear();
        plugin.packages.installed.clear();
        plugin.packages.deletes.clear();
        plugin.packages.Add("ALPHA", "com.kestrion.game001");
        Start(Json::array());
        Update().Installs().SetFactoryReset(c.factoryReset);
        Update().Removal().RemovePackage({"ALPHA", "com.kestrion.game001"}, c.refresh);
        EXPECT_EQ(plugin.packages.deletes, Texts{"com.kestrion.game001"});
        RunFor(11.0);
        EXPECT_EQ(finished.size(), c.reported ? 1u : 0u);
    }
}

// The synchronisation takes the content off the stored list first and lets the device remove it
// in the background; the command post's list is rebuilt from the device's list 10 s later.
TEST_F(ContentRemovalTest, TheSynchronisationsRemovalRefreshesTheListTenSecondsLater)
{
    plugin.packages.Add("ALPHA", "com.kestrion.game001");
    plugin.packages.Add("BRAVO", "com.kestrion.game002");
    Start(Json::array());
    handedOver.clear();
    Records().Stored().Erase("package", "com.kestrion.game002");
    Update().Removal().RemovePackage({"BRAVO", "com.kestrion.game002"}, true);
    DeviceDrops("com.kestrion.game002");
    RunFor(9.9);
    EXPECT_TRUE(handedOver.empty());
    ASSERT_TRUE(StepUntil([this] { return !handedOver.empty(); }, 60));
    EXPECT_EQ(Names(handedOver.back()), Texts{"ALPHA"});
    EXPECT_EQ(StoredList().size(), 1u) << "the refresh saves the device's list";
}

TEST_F(ContentRemovalTest, ADroppedRecordIsTheLastOfItsName)
{
    Start(Json::array({Json{{"name", "ALPHA"}, {"install", true}}, Json{{"name", "BRAVO"}, {"install", true}},
                       Json{{"name", "ALPHA"}, {"install", false}}}));
    Update().Removal().RemoveItem("ALPHA", "", true);
    const Json stored = StoredInstallRecords();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0]["name"], "ALPHA");
    EXPECT_EQ(stored[0]["install"], true);
    EXPECT_EQ(stored[1]["name"], "BRAVO");
}

TEST_F(ContentRemovalTest, TheDeviceSaysWhichContentsItStillHolds)
{
    plugin.packages.Add("ALPHA", "com.kestrion.game001");
    Start(Json::array());
    EXPECT_EQ(Update().Removal().InstalledAmong({"com.kestrion.game001", "com.kestrion.game002", ""}),
              (std::set<std::string>{"com.kestrion.game001"}));

    // On the desktop a content's program counts while it exists.
    TearDownParts();
    outside.plugin = nullptr;
    const std::filesystem::path program = ZRFileManager::DownloadDir() / "game001" / "game001.exe";
    std::filesystem::create_directories(program.parent_path());
    std::ofstream(program) << "program";
    Build();
    const std::string missing = (program.parent_path() / "gone.exe").string();
    EXPECT_EQ(Update().Removal().InstalledAmong({program.string(), missing, ""}),
              (std::set<std::string>{program.string()}));
}

}  // namespace
