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
        CheckAnswered(Json{{"package", offered}}.dump(), launcher);
    }

    // The same with the content list's body as the server sends it.
    void CheckAnswered(const std::string& body, const std::string& launcher = R"({"ver":"1.0.0"})")
    {
        popups.clear();
        errors.clear();
        Update().UpdateCheck(true, false);
        ASSERT_TRUE(Answer("VLX.LauncherCheck.php", launcher));
        ASSERT_TRUE(StepUntil([this] { return Pending("VLX.BaseCheck.php") != nullptr; }));
        ASSERT_TRUE(Answer("VLX.BaseCheck.php", body));
        ASSERT_TRUE(StepUntil([this] { return !Update().Sync().Running(); }));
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
        std::string body{};  // the content list's body as sent, when not `offered` as JSON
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
        {"an empty content list removes nothing", {{"ALPHA", "1.0.0"}, {"BRAVO", "1.0.0"}}, Json::array(),
         Json::array(), "", {}},
        {"an empty content list after a byte-order mark removes nothing", {{"ALPHA", "1.0.0"}, {"BRAVO", "1.0.0"}},
         Json::array(), Json::array(), "", {}, "\xEF\xBB\xBF{\"package\": []}"},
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
        CheckAnswered(c.body.empty() ? Json{{"package", c.offered}}.dump() : c.body);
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

// 200,000 brackets inside each other: 400 KB, under the answers' size cap.
std::string DeeplyNested()
{
    return std::string(200000, '[') + std::string(200000, ']');
}

TEST_F(UpdateRunTest, AnAnswerNestedTooDeepIsAFailedAnswerAndChangesNothing)
{
    const struct {
        const char* what;
        std::string launcher;
        std::string contentList;
    } cases[] = {
        {"the content list", R"({"ver":"1.0.0"})", R"({"package": )" + DeeplyNested() + "}"},
        {"the launcher check", R"({"ver":"1.0.0","icon":)" + DeeplyNested() + "}", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDownParts();
        plugin.packages.installed.clear();
        plugin.packages.deletes.clear();
        plugin.packages.Add("ALPHA", "com.kestrion.game001", "1.0.0");
        Start();
        errors.clear();
        Update().UpdateCheck(true, false);
        ASSERT_TRUE(Answer("VLX.LauncherCheck.php", c.launcher));
        if (!c.contentList.empty()) {
            ASSERT_TRUE(StepUntil([this] { return Pending("VLX.BaseCheck.php") != nullptr; }));
            ASSERT_TRUE(Answer("VLX.BaseCheck.php", c.contentList));
        }
        ASSERT_TRUE(StepUntil([this] { return !Update().Sync().Running(); }));
        EXPECT_EQ(errors, (std::vector<std::string>{"network error"}));
        EXPECT_TRUE(popups.empty());
        EXPECT_TRUE(plugin.packages.deletes.empty());
        ASSERT_EQ(StoredList().size(), 1u);
        EXPECT_EQ(StoredList()[0]["name"], "ALPHA");
    }
}

TEST_F(UpdateRunTest, AnInstallItemAnswerNestedTooDeepDownloadsNothing)
{
    Start(Json::array({Record("ALPHA", false, false)}));
    errors.clear();
    Update().InstallItem("ALPHA");
    ASSERT_TRUE(StepUntil([this] { return Pending("VLX.GetInstallItem.php") != nullptr; }));
    ASSERT_TRUE(Answer("VLX.GetInstallItem.php",
                       R"({"uri":"http://content.test/apk/game001.apk","fullname":)" + DeeplyNested() + "}"));
    ASSERT_TRUE(StepUntil([this] { return !errors.empty(); }));
    EXPECT_EQ(errors, (std::vector<std::string>{"network error"}));
    EXPECT_EQ(RequestsTo("/apk/"), 0);
    EXPECT_TRUE(plugin.packages.installs.empty());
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
    EXPECT_TRUE(Update().Failed().Names().empty());
    EXPECT_TRUE(Update().UpdateRunning());
    RunFor(1.5);
    EXPECT_EQ(Update().Failed().Names(), (std::vector<std::string>{"BRAVO"}));
    EXPECT_EQ(delayCloses, (std::vector<bool>{false}));
    EXPECT_FALSE(Update().UpdateRunning());
}

// A kept installer once took the space the next update needed: each goes once its result is in,
// a failure's as well, and one that timed out only when its late result comes.
TEST_F(UpdateRunTest, AnInstallerIsDeletedOnceItsResultIsIn)
{
    Start();
    Check(Json::array({Offered("game001", "ALPHA", "1.0.0", true), Offered("game002", "BRAVO", "1.0.0", true)}));
    const std::filesystem::path first = ZRFileManager::DownloadDir() / "game001.apk";
    const std::filesystem::path second = ZRFileManager::DownloadDir() / "game002.apk";
    const auto arrive = [](const std::filesystem::path& installer) {
        std::filesystem::create_directories(installer.parent_path());
        std::ofstream(installer) << "installer";
    };

    Update().UpdateStart();
    arrive(first);
    ASSERT_TRUE(FinishDownload("game001"));
    ASSERT_TRUE(StepUntil([this] { return plugin.packages.installs.size() == 1; }));
    EXPECT_TRUE(std::filesystem::exists(first)) << "kept while it installs";
    Update().Installs().GetInstallSuccess("Failure: no space left");
    Step();
    EXPECT_FALSE(std::filesystem::exists(first));

    ASSERT_TRUE(StepUntil([this] { return Pending("/apk/game002") != nullptr; }, 400));
    arrive(second);
    ASSERT_TRUE(FinishDownload("game002"));
    ASSERT_TRUE(StepUntil([this] { return plugin.packages.installs.size() == 2; }));
    RunFor(201.0);
    ASSERT_FALSE(Update().UpdateRunning()) << "the install timed out";
    EXPECT_TRUE(std::filesystem::exists(second)) << "the device may still be reading it";
    Update().Installs().GetInstallSuccess("Success");
    EXPECT_FALSE(std::filesystem::exists(second));
}

// The entry an installer was fetched for is what its bundle must hold, whatever its address names:
// BALLOON POP's entry with SNIPER RANGE's address expects BALLOON POP (game008).
TEST_F(UpdateRunTest, EachInstallExpectsTheContentOfItsEntry)
{
    Start();
    Json wrongAddress = Offered("game008", "BALLOON POP", "1.0.0", true);
    wrongAddress["uri"] = "http://content.test/apk/game001_1.0.2.apk";
    Check(Json::array({wrongAddress, Offered("game002", "BRAVO", "1.0.0", true)}));
    Update().UpdateStart();
    ASSERT_TRUE(FinishDownload("game001"));
    ASSERT_TRUE(StepUntil([this] { return plugin.packages.installs.size() == 1; }));
    Update().Installs().GetInstallSuccess("Failure: the bundle holds SNIPER RANGE, not BALLOON POP");
    ASSERT_TRUE(StepUntil([this] { return Pending("/apk/game002") != nullptr; }, 400));
    ASSERT_TRUE(FinishDownload("game002"));
    ASSERT_TRUE(StepUntil([this] { return plugin.packages.installs.size() == 2; }));
    using Expected = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(plugin.packages.expectedContents, (Expected{{"BALLOON POP", "game008"}, {"BRAVO", "game002"}}));
    Update().Installs().GetInstallSuccess("Success");
    ASSERT_TRUE(StepUntil([this] { return !Update().UpdateRunning(); }, 600));
    EXPECT_EQ(Update().Failed().Names(), (std::vector<std::string>{"BALLOON POP"}));
}

// The package manager page's install: the server's answer must be for the content asked for.
TEST_F(UpdateRunTest, APageInstallAnsweredForAnotherContentInstallsNothing)
{
    for (const bool sameName : {false, true}) {
        SCOPED_TRACE(sameName ? "answered for CHARLIE" : "answered for ALPHA");
        TearDownParts();
        plugin.packages.installs.clear();
        plugin.packages.expectedContents.clear();
        Start(Json::array({Record("CHARLIE", false, false)}));
        errors.clear();
        Update().InstallItem("CHARLIE");
        ASSERT_TRUE(StepUntil([this] { return Pending("VLX.GetInstallItem.php") != nullptr; }));
        ASSERT_TRUE(Answer("VLX.GetInstallItem.php",
                           Json{{"uri", "http://content.test/apk/game003.apk"},
                                {"fullname", sameName ? "CHARLIE" : "ALPHA"}}.dump()));
        if (!sameName) {
            ASSERT_TRUE(StepUntil([this] { return !errors.empty(); }));
            EXPECT_EQ(RequestsTo("/apk/"), 0);
            EXPECT_TRUE(plugin.packages.installs.empty());
            continue;
        }
        ASSERT_TRUE(StepUntil([this] { return Pending("/apk/game003") != nullptr; }));
        ASSERT_TRUE(FinishDownload("game003"));
        ASSERT_TRUE(StepUntil([this] { return plugin.packages.installs.size() == 1; }));
        EXPECT_EQ(plugin.packages.expectedContents,
                  (std::vector<std::pair<std::string, std::string>>{{"CHARLIE", ""}}));
    }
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
    EXPECT_FALSE(Update().Reset().Running());

    // The next check offers the dropped content again, though the server does not install it.
    Check(Json::array({Offered("game001", "ALPHA", "1.0.0", false)}));
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].text, std::string(kUpdateTitle) + "\nALPHA VER 1.0.0\n");
}

}  // namespace
