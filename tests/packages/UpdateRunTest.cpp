// The update run's parts against a scripted server and device: what the synchronisation decides
// on a content list, the launcher check's icon address, the install records' report and pruning,
// the download and install queue with its waits and time-out, and the factory reset's fix-up.

#include "PackagePartsFixture.h"

#include <algorithm>
#include <fstream>

namespace {

using Json = nlohmann::ordered_json;

// The popup texts, as the content server's operators read them.
constexpr const char* kUpdateTitle =
    "THERE ARE UPDATES.\nPLEASE REFER TO THE HOMEPAGE FOR PATCH CONTENTS.\nWANT TO UPDATE?\n\n"
    "<color=\"#FF0000\">UPDATE LIST</color>";
constexpr const char* kNothingToUpdate = "THERE IS NO LIST OF UPDATES.";

// Content list entries of the server.
Json Offered(const std::string& key, const std::string& fullname, const std::string& ver,
                                  bool install)
{
    return {{"name", key}, {"fullname", fullname}, {"ver", ver},
            {"uri", "http://content.test/apk/" + key + ".apk"}, {"install", install}};
}

Json Record(const std::string& name, bool install, std::optional<bool> factoryReset = {})
{
    Json record{{"name", name}, {"install", install}};
    if (factoryReset) {
        record["factoryReset"] = *factoryReset;
    }
    return record;
}

class UpdateRunTest : public PackagePartsFixture {
protected:
    // The start-up: the list with the device's report, and the install records reloaded against a
    // name map of the server that names every content of these tests.
    void Start(const Json& records = Json::array())
    {
        StoreInstallRecords(records);
        Build();
        Records().LoadThisPackageList(true);
        ASSERT_TRUE(StepUntil([this] { return !handedOver.empty(); }));
        Update().Records().OnInstallDataCheck();
        ASSERT_TRUE(StepUntil([this] { return Pending("VLX.GetPackages.php") != nullptr; }));
        Answer("VLX.GetPackages.php", kNameMap);
        ASSERT_TRUE(StepUntil([this] { return !Update().Records().Loading(); }));
    }

    // An update check from the settings (a popup either way) against these answers.
    void Check(const Json& offered, const std::string& launcher = R"({"ver":"1.0.0"})")
    {
        popups.clear();
        Update().UpdateCheck(true, false);
        ASSERT_TRUE(Answer("VLX.LauncherCheck.php", launcher));
        ASSERT_TRUE(StepUntil([this] { return Pending("VLX.BaseCheck.php") != nullptr; }));
        ASSERT_TRUE(Answer("VLX.BaseCheck.php", Json{{"package", offered}}.dump()));
        ASSERT_TRUE(StepUntil([this] { return !Update().UpdateCheckRunning(); }));
    }

    // The installer download under way for key, answered as complete.
    bool FinishDownload(const std::string& key)
    {
        return Answer("/apk/" + key, "");
    }

    static constexpr const char* kNameMap =
        R"json({"appName":{"game001":"ALPHA","game002":"BRAVO","game003":"CHARLIE","game004":"DUEL(MASTER)"}})json";
};

TEST_F(UpdateRunTest, TheSynchronisationDecidesOnTheContentList)
{
    const struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> device;  // name, version
        Json records;
        Json offered;
        std::string popup;  // the lines under the update title, or the no-update text
        std::vector<std::string> removed;
    } cases[] = {
        {"a missing content is offered", {}, Json::array(), Json::array({Offered("game001", "ALPHA", "1.0.0", true)}),
         "ALPHA VER 1.0.0\n", {}},
        {"an installed content of the offered version is left alone", {{"ALPHA", "1.0.0"}}, Json::array(),
         Json::array({Offered("game001", "ALPHA", "1.0.0", true)}), "", {}},
        {"a newer version is offered, compared as a number", {{"ALPHA", "1.2.9"}}, Json::array(),
         Json::array({Offered("game001", "ALPHA", "1.2.10", true)}), "ALPHA VER 1.2.10\n", {}},
        {"a content the list no longer names is removed", {{"ALPHA", "1.0.0"}, {"BRAVO", "1.0.0"}}, Json::array(),
         Json::array({Offered("game001", "ALPHA", "1.0.0", true)}), "", {"com.kestrion.game002"}},
        {"an operator's uninstall keeps a content from being offered", {},
         Json::array({Record("ALPHA", false, false)}), Json::array({Offered("game001", "ALPHA", "1.0.0", true)}), "",
         {}},
        {"a content dropped by a factory reset is offered again", {},
         Json::array({Record("ALPHA", false, true)}), Json::array({Offered("game001", "ALPHA", "1.0.0", false)}),
         "ALPHA VER 1.0.0\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case is a device of its own.
        TearDownParts();
        plugin.packages.installed.clear();
        plugin.packages.deletes.clear();
        for (const auto& [name, ver] : c.device) {
            plugin.packages.Add(name, name == "ALPHA" ? "com.kestrion.game001" : "com.kestrion.game002", ver);
        }
        Start(c.records);
        Check(c.offered);
        ASSERT_EQ(popups.size(), 1u);
        if (c.popup.empty()) {
            EXPECT_EQ(popups[0].text, std::string(kNothingToUpdate) + "\n");
            EXPECT_FALSE(popups[0].isLong);
        } else {
            EXPECT_EQ(popups[0].text, std::string(kUpdateTitle) + "\n" + c.popup);
            EXPECT_TRUE(popups[0].isLong);
        }
        EXPECT_EQ(plugin.packages.deletes, c.removed);
    }
}

TEST_F(UpdateRunTest, AnIconAddressInTheLauncherAnswerIsWhereIconsComeFromNext)
{
    const struct {
        const char* launcher;
        const char* iconBase;
    } cases[] = {
        {R"({"ver":"1.0.0","icon":"http://icons.test"})", "http://icons.test/img/apkicons/"},
        {R"({"ver":"1.0.0"})", "http://content.test/img/apkicons/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.launcher);
        TearDownParts();
        plugin.packages.installed.clear();
        plugin.packages.Add("ALPHA", "com.kestrion.game001", "1.0.0");
        Start();
        Icons().SetBaseAddress("http://content.test");
        Check(Json::array({Offered("game001", "ALPHA", "1.0.0", true)}), c.launcher);
        const int before = RequestsTo(c.iconBase);
        Records().SetPackageStruct();  // asks the server for the icon again: there is no file of it
        EXPECT_EQ(RequestsTo(c.iconBase), before + 1);
    }
}

TEST_F(UpdateRunTest, TheRecordsAreReportedOnlyAfterASuccessfulNetworkCheck)
{
    for (const bool online : {false, true}) {
        SCOPED_TRACE(online ? "online" : "offline");
        TearDownParts();
        internet = online;
        Start(Json::array({Record("ALPHA", true, false)}));
        EXPECT_EQ(RequestsTo("VLX.InstallCheck.php") > 0, online);
    }
}

TEST_F(UpdateRunTest, ARecordTheNameMapNoLongerNamesIsRemoved)
{
    Start(Json::array({Record("ALPHA", true, false), Record("ZULU", true, false), Record("BRAVO", false, false)}));

    Json expected = Json::array({Record("ALPHA", true, false), Record("BRAVO", false, false)});
    EXPECT_EQ(StoredInstallRecords(), expected);
    std::vector<std::string> listed;
    for (const PackageInstallInformation& info : Update().Records().List()) {
        listed.push_back(info.name);
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"ALPHA", "BRAVO"}));
}

// Launcher first, then two contents: each wait of the queue, the data move, the memory clean-up
// after a result, and an install that never answers.
TEST_F(UpdateRunTest, TheQueueWaitsBetweenItsJobsAndGoesOnAfterAnInstallTimeOut)
{
    Start();
    // Only the first content brings a data folder with it.
    std::filesystem::create_directories(ZRFileManager::DownloadDir() / "com.kestrion.game001");
    Check(Json::array({Offered("game001", "ALPHA", "1.0.0", true), Offered("game002", "BRAVO", "1.0.0", true)}),
          R"({"ver":"1.0.1","uri":"http://content.test/apk/launcher_1.0.1.apk"})");
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].text,
              std::string(kUpdateTitle) + "\nLAUNCHER VER 1.0.1\nALPHA VER 1.0.0\nBRAVO VER 1.0.0\n");

    Update().UpdateStart();
    ASSERT_TRUE(FinishDownload("launcher"));
    // The contents wait 3 s after the launcher's download.
    RunFor(2.9);
    EXPECT_EQ(RequestsTo("/apk/game001"), 0);
    RunFor(0.2);
    ASSERT_TRUE(FinishDownload("game001"));
    ASSERT_TRUE(StepUntil([this] { return !plugin.packages.installs.empty(); }, 10));
    ASSERT_EQ(plugin.packages.installs, (std::vector<std::string>{(ZRFileManager::DownloadDir() / "game001.apk").string()}));
    EXPECT_EQ(plugin.packages.moves, (std::vector<std::string>{"001"}));

    const int cleanRams = plugin.packages.cleanRams;
    Update().Installs().GetInstallSuccess("Success");
    Step();
    EXPECT_EQ(plugin.packages.cleanRams, cleanRams + 1);
    // 5 s between an install result and the next download.
    RunFor(4.9);
    EXPECT_EQ(RequestsTo("/apk/game002"), 0);
    RunFor(0.2);
    ASSERT_TRUE(FinishDownload("game002"));
    ASSERT_TRUE(StepUntil([this] { return plugin.packages.installs.size() == 2; }, 10));
    EXPECT_EQ(plugin.packages.installs.size(), 2u);
    EXPECT_EQ(plugin.packages.moves, (std::vector<std::string>{"001"})) << "the second has no data folder";

    // The second install never answers: after 200 s it counts as failed and the run ends.
    RunFor(199.0);
    EXPECT_TRUE(Update().Installs().FailedInstalls().empty());
    EXPECT_TRUE(Update().UpdateRunning());
    RunFor(1.5);
    EXPECT_EQ(Update().Installs().FailedInstalls(), (std::vector<std::string>{"BRAVO"}));
    EXPECT_EQ(delayCloses, (std::vector<bool>{false}));
    EXPECT_FALSE(Update().UpdateRunning());
}

TEST_F(UpdateRunTest, AnUpdatedContentsOldIconsAreDeletedAfterItsInstall)
{
    plugin.packages.Add("DUEL(MASTER)", "com.kestrion.game004", "1.0.0");
    Start();
    ZRFileManager::CreateDirectory("Icon");
    const std::vector<std::string> outdated{"DUEL(MASTER) NET", "DUEL Title", "DUEL Network"};
    const auto picture = std::make_shared<engine::Texture>(2, 2, std::vector<std::uint8_t>(16, 200));
    for (const std::string& icon : outdated) {
        ASSERT_TRUE(picture->SavePng(*ZRFileManager::IconPath(icon)));
    }
    ASSERT_TRUE(picture->SavePng(*ZRFileManager::IconPath("OTHER")));
    Check(Json::array({Offered("game004", "DUEL(MASTER)", "1.0.1", true)}));
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].text, std::string(kUpdateTitle) + "\nDUEL(MASTER) VER 1.0.1\n");
    Update().UpdateStart();
    ASSERT_TRUE(FinishDownload("game004"));
    ASSERT_TRUE(StepUntil([this] { return !plugin.packages.installs.empty(); }));
    for (const std::string& icon : outdated) {
        EXPECT_TRUE(std::filesystem::exists(*ZRFileManager::IconPath(icon))) << icon << " goes only after the install";
    }
    Update().Installs().GetInstallSuccess("Success");
    Step();
    for (const std::string& icon : outdated) {
        EXPECT_FALSE(std::filesystem::exists(*ZRFileManager::IconPath(icon))) << icon;
    }
    EXPECT_TRUE(std::filesystem::exists(*ZRFileManager::IconPath("OTHER")));
}

TEST_F(UpdateRunTest, AFactoryResetMarksWhatItDroppedForTheNextCheck)
{
    plugin.packages.Add("ALPHA", "com.kestrion.game001", "1.0.0");
    Start(Json::array({Record("ALPHA", true, false), Record("BRAVO", false, false)}));
    std::filesystem::create_directories(ZRFileManager::FactoryPackageDir());
    std::ofstream(ZRFileManager::FactoryPackageDir() / "game003.apk") << "installer";

    Update().RemoveAllPackage();
    ASSERT_TRUE(StepUntil([this] { return !plugin.packages.installs.empty(); }));
    EXPECT_EQ(plugin.packages.deletes, (std::vector<std::string>{"com.kestrion.game001"}));
    // The factory set is what the device holds now.
    plugin.packages.installed.clear();
    plugin.packages.Add("CHARLIE", "com.kestrion.game003", "1.0.0");
    Update().Installs().GetInstallSuccess("Success");
    ASSERT_TRUE(StepUntil([this] { return !delayCloses.empty(); }));
    EXPECT_EQ(delayCloses, (std::vector<bool>{true}));

    // The records are fixed up only more than 5 s after the list was reloaded.
    const auto flags = [] {
        std::vector<std::pair<bool, bool>> installAndReset;
        for (const Json& record : StoredInstallRecords()) {
            installAndReset.emplace_back(record.value("install", false), record.value("factoryReset", false));
        }
        return installAndReset;
    };
    using Flags = std::vector<std::pair<bool, bool>>;
    RunFor(4.9);
    EXPECT_EQ(flags(), (Flags{{true, false}, {false, false}}));
    RunFor(0.3);
    // ALPHA was wanted and is not among the factory set; BRAVO the operator had uninstalled.
    EXPECT_EQ(flags(), (Flags{{false, true}, {false, false}}));
    EXPECT_FALSE(Update().FactoryResetRunning());

    // The next check offers the dropped content again, though the server does not install it.
    Check(Json::array({Offered("game001", "ALPHA", "1.0.0", false)}));
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].text, std::string(kUpdateTitle) + "\nALPHA VER 1.0.0\n");
}

}  // namespace
