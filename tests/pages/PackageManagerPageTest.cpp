// The package manager page on the real main loop with the fixed clock: its rows come from the
// install records that a test writes before the start, their icons from what the device plugin
// holds. Row order and looks, paging, arrows and keys, the tap blockers, the questions through
// the notice popup (on the marked row, offline, a second choice during the server check), the
// busy mark of a slow server check, the uninstall's outcome, and the way back to the page when an
// install from it fails. The success of
// an install and an uninstall is shown end to end with the real device in UpdateRunTest.

#include "ContentsTestSupport.h"

#include "ServerFault.h"
#include "support/ScriptedHttpClient.h"

#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/Resources.h"
#include "engine/Text.h"
#include "pages/LauncherUINoticePage.h"
#include "pages/LauncherUIPackageManagerPage.h"
#include "pages/LauncherUISettingPage.h"
#include "pages/LauncherUIUpdatePage.h"
#include "pages/PrefabInstallPackageItem.h"
#include "shell/LauncherMainScript.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

namespace {

using contentstest::Json;
using contentstest::ServerLink;
using contentstest::StepUntil;
using Names = std::vector<std::string>;

const std::string kPanel = "Canvas/PackageManagerUIPanel";
const std::string kRows = kPanel + "/Tab Background Image/Item View/Viewport/Thumbnail Root/";
const char* const kNetError = "COULD NOT CONNECT\nTO SERVER.";
const std::string kCheckMark = kPanel + "/Package Check Image";
constexpr double kFrame = 1.0 / 60;

// A content server whose answers the test gives, frame by frame. It is set once the page is up,
// so the start stays offline and only the page's own check reaches it.
struct ScriptedServer {
    ScriptedServer() { AppManager::SetContentServer(&server); }
    ~ScriptedServer() { AppManager::SetContentServer(nullptr); }
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;
    // The newest connectivity check asked of it, or null.
    std::shared_ptr<host::HttpRequest> Netcheck() const
    {
        const auto& requests = http.Requests();
        const auto found = std::find_if(requests.rbegin(), requests.rend(), [](const auto& request) {
            return request->Url().ends_with("/vlx/core/VLX.Netcheck.php");
        });
        return found == requests.rend() ? nullptr : *found;
    }

    ScriptedHttpClient http;
    host::ContentServer server{http, "http://vlx.test", "0", "DEV-0001"};
};

struct Content {
    std::string name;
    std::string key;  // "game008": the application id is "com.kestrion.game008"
    bool installed;   // on the device
    std::optional<bool> wanted = std::nullopt;  // the record's "install"; else what the device holds
};

class PackageManagerPageTest : public ::testing::Test {
protected:
    // Starts the launcher with an install record per content and the installed ones on the device,
    // then enters the page as the settings' code 13 does.
    void Start(const std::vector<Content>& contents)
    {
        Json records{{"item", Json::array()}};
        for (const Content& content : contents) {
            if (content.installed) {
                plugin.packages.Add(content.name, Package(content.key));
            }
            records["item"].push_back(Json{{"name", content.name}, {"package", Package(content.key)},
                                           {"install", content.wanted.value_or(content.installed)},
                                           {"factoryReset", false}});
        }
        LauncherFixture::Options options;
        options.plugin = &plugin;
        launcher = std::make_unique<LauncherFixture>(options);
        if (server) {
            server->Attach(*launcher);
        }
        ZRFileManager::Write(ZRFileManager::ThumbnailRecordsPath(), records.dump());
        ASSERT_TRUE(StepUntil(*launcher, [] { return LauncherMainScript::eGAME_STATE == GAME_STATE::BOOT; }));
        LauncherMainScript::eGAME_STATE = GAME_STATE::WAITING;
        ASSERT_TRUE(StepUntil(*launcher, [] { return !PackageManager::Instance()->InstallRecordsLoading(); }, 20000));
        launcher->OpenInputGate();
        page = LauncherUIPackageManagerPage::Instance();
        LauncherMainScript::eGAME_STATE = GAME_STATE::PACKAGEMANAGER;
        page->StartShow();
        launcher->Step(2);
        launcher->ClearSounds();
    }

    static std::string Package(const std::string& key) { return "com.kestrion." + key; }

    static std::vector<Content> Numbered(int count)
    {
        std::vector<Content> contents;
        for (int i = 0; i < count; ++i) {
            contents.push_back({"CONTENT " + std::to_string(100 + i), "game" + std::to_string(100 + i), i % 2 == 0});
        }
        return contents;
    }

    // Keys through the input routing of the main script, as the keypad delivers them.
    void Key(const std::string& keys)
    {
        launcher->MainScript()->OnKeypadBegan(keys);
        launcher->Step(1);
    }
    void Keys(const char* keys)
    {
        for (const char* key = keys; *key; ++key) {
            Key(std::string(1, *key));
        }
    }
    // A tap through the main loop's mouse input.
    void Tap(const std::string& path)
    {
        launcher->QueueClick(launcher->ScreenPointOf(path));
        launcher->Step(3);
    }

    engine::GameObject* Find(std::string_view path) { return launcher->World().FindPath(path); }
    bool Shown(std::string_view path) { return Find(path)->ActiveInHierarchy(); }
    float ListY() { return Find(kRows.substr(0, kRows.size() - 1))->LocalPosition().y; }
    bool UpArrow() { return Shown(kPanel + "/Up Arrow Background"); }
    bool DownArrow() { return Shown(kPanel + "/Down Arrow Background"); }
    bool BackMarked() { return Shown(kPanel + "/Back Image/Select Image"); }
    // The row whose focus mark is shown; -1 for none, -2 for more than one.
    int MarkedRow()
    {
        int marked = -1;
        for (const PrefabInstallPackageItem* row : page->Items()) {
            if (row->IsShown() && row->Selected()) {
                marked = marked == -1 ? row->index : -2;
            }
        }
        return marked;
    }
    PrefabInstallPackageItem* Row(const std::string& name)
    {
        for (PrefabInstallPackageItem* row : page->Items()) {
            if (row->IsShown() && row->strName() == name) {
                return row;
            }
        }
        ADD_FAILURE() << "no row " << name;
        return nullptr;
    }
    bool ShowsInstalled(const std::string& name)
    {
        const engine::Image* icon = Row(name)->Icon();
        return icon->sprite == launcher->World().GetResources().LoadImage("Image/Install/Uninstall") &&
               icon->color == engine::Color::FromRgba8(0xFF, 0x52, 0x26, 0xFF);
    }
    bool ShowsNotInstalled(const std::string& name)
    {
        const engine::Image* icon = Row(name)->Icon();
        return icon->sprite == launcher->World().GetResources().LoadImage("Image/Install/Install") &&
               icon->color == engine::Color::FromRgba8(0xE3, 0xDD, 0xB7, 0xFF);
    }

    bool PopupShown() { return LauncherMainScript::eGAME_STATE == GAME_STATE::NOTICE; }
    std::string PopupText()
    {
        return Find("Canvas/NoticeUIPanel/Short Notice/Background Image Mask/Short InfoText")
            ->GetComponent<engine::Text>()
            ->text;
    }
    bool PageShown() { return Shown(kPanel); }
    // Its own flag: the mark must not stay switched on under a hidden panel either.
    bool CheckMarkUp() { return Find(kCheckMark)->ActiveSelf(); }

    // What the screen showed while a check ran, frame by frame, until a popup ended it.
    struct Watched {
        std::optional<double> markAfter;  // seconds from the choice to the first frame with the mark
        bool popup = false;
        bool markWithPopup = false;
    };
    // Steps until a popup opens (at most maxFrames); beforeFrame(i) runs before frame i.
    Watched WatchUntilPopup(double chosenAt, int maxFrames, const std::function<void(int)>& beforeFrame = {},
                            std::chrono::microseconds sleep = std::chrono::microseconds(0))
    {
        Watched seen;
        for (int frame = 0; frame < maxFrames && !seen.popup; ++frame) {
            if (beforeFrame) {
                beforeFrame(frame);
            }
            launcher->Step(1);
            std::this_thread::sleep_for(sleep);
            if (CheckMarkUp() && !seen.markAfter) {
                seen.markAfter = launcher->World().Time() - chosenAt;
            }
            seen.popup = PopupShown();
            seen.markWithPopup = seen.markWithPopup || (seen.popup && CheckMarkUp());
        }
        return seen;
    }

    ScriptedPackagesPlugin plugin;
    // The development content server, when set before Start; else the launcher is offline.
    std::unique_ptr<ServerLink> server;
    std::unique_ptr<LauncherFixture> launcher;
    LauncherUIPackageManagerPage* page = nullptr;
};

// Entries named B, A and C become rows in name order on alternating backgrounds; the icon follows
// the device, whatever the record wants.
TEST_F(PackageManagerPageTest, RowsInNameOrderWithTheDevicesInstalledState)
{
    // A wants a content the device does not hold (an install that failed).
    Start({{"B", "game002", true}, {"A", "game001", false, true}, {"C", "game003", false}});
    ASSERT_EQ(page->Packages().size(), 3U);
    Names names;
    for (const PackageInstallInformation& entry : page->Packages()) {
        names.push_back(entry.name);
    }
    EXPECT_EQ(names, (Names{"A", "B", "C"}));
    const std::shared_ptr<engine::Texture> backgrounds[] = {
        launcher->World().GetResources().LoadImage("Image/ItemBackground/Gudie1"),
        launcher->World().GetResources().LoadImage("Image/ItemBackground/Gudie2")};
    for (int i = 0; i < 3; ++i) {
        const std::string object = kRows + "UserInstallPackageGame 00" + std::to_string(i);
        ASSERT_NE(Find(object), nullptr) << object;
        const auto* row = Find(object)->GetComponent<PrefabInstallPackageItem>();
        EXPECT_EQ(row->strName(), names[static_cast<std::size_t>(i)]);
        EXPECT_EQ(row->index, i);
        EXPECT_EQ(Find(object)->GetComponent<engine::Image>()->sprite, backgrounds[i % 2]) << object;
    }
    EXPECT_TRUE(ShowsNotInstalled("A"));
    EXPECT_TRUE(ShowsInstalled("B"));
    EXPECT_TRUE(ShowsNotInstalled("C"));
    EXPECT_EQ(MarkedRow(), 0);
    EXPECT_FALSE(BackMarked());
    EXPECT_FALSE(UpArrow());
    EXPECT_FALSE(DownArrow());
}

// The view holds 9 rows and pages by 8; the focus passes between the list and the back button at
// both ends. Positions and arrows are worked by hand from the paging rule.
TEST_F(PackageManagerPageTest, PagingArrowsAndTheBackButton)
{
    struct Move {
        const char* keys;
        int area;  // 1 the list, 0 the back button
        int item;
        int firstVisible;
        bool up;
        bool down;
    };
    struct Case {
        int contents;
        std::vector<Move> moves;
    };
    const std::vector<Case> cases{
        {9, {{"D", 1, 1, 0, false, false}, {"U", 1, 0, 0, false, false}}},
        {10, {{"", 1, 0, 0, false, true}, {"DDDDDDDDD", 1, 9, 8, true, false}, {"U", 1, 8, 0, false, true}}},
        {20,
         {{"DDDDDDDD", 1, 8, 0, false, true},
          {"D", 1, 9, 8, true, true},
          {"DDDDDDDD", 1, 17, 16, true, false},
          {"DD", 1, 19, 16, true, false},
          {"D", 0, 19, 0, false, true},  // past the last row: back, the last row stays current
          {"D", 1, 0, 0, false, true},   // back -> the first row
          {"U", 0, 0, 0, false, true},   // above the first row: back
          {"U", 1, 19, 16, true, false},  // back -> the last row, in view
          {"UU", 1, 17, 16, true, false},
          {"U", 1, 16, 8, true, true},
          {"UUUUUUUU", 1, 8, 0, false, true}}},
    };
    for (const Case& c : cases) {
        plugin = {};
        Start(Numbered(c.contents));
        ASSERT_EQ(page->Packages().size(), static_cast<std::size_t>(c.contents));
        for (const Move& move : c.moves) {
            Keys(move.keys);
            launcher->Step(1);
            const std::string where = std::to_string(c.contents) + " contents, \"" + move.keys + "\" to " +
                                      std::to_string(move.area) + "/" + std::to_string(move.item);
            EXPECT_EQ(page->nSelectIndex, move.area) << where;
            EXPECT_EQ(page->nSelectItemIndex, move.item) << where;
            EXPECT_EQ(MarkedRow(), move.area == 1 ? move.item : -1) << where;
            EXPECT_EQ(BackMarked(), move.area == 0) << where;
            EXPECT_EQ(Shown(kPanel + "/Tab Background Image/Recent Tab Image/On"), move.area == 1) << where;
            EXPECT_FLOAT_EQ(ListY(), 165.0f * static_cast<float>(move.firstVisible)) << where;
            EXPECT_EQ(UpArrow(), move.up) << where;
            EXPECT_EQ(DownArrow(), move.down) << where;
        }
        EXPECT_EQ(page->Proc(), 0);
        if (page->nSelectIndex == 0) {
            Key("S");
            EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::SETTING) << "\"S\" on back leaves the page";
            EXPECT_FALSE(PageShown());
        }
        launcher.reset();
    }
}

// A long list lays out only the rows near its view (9, and a page of 8 either side), yet the keys
// page through it as through a short one.
TEST_F(PackageManagerPageTest, ALongListIsLaidOutAsItScrolls)
{
    Start(Numbered(300));
    ASSERT_EQ(page->Packages().size(), 300U);
    EXPECT_EQ(page->Items().size(), 17U) << "the view and the page below it";
    struct Move {
        const char* keys;
        int marked;
        int firstVisible;
        bool up;
        bool down;
    };
    // 299 is on the page that starts at 8 * ((299 - 9) / 8) + 8 = 296.
    const std::vector<Move> moves{
        {"U", -1, 0, false, true},      // above the first row: back
        {"U", 299, 296, true, false},   // back -> the last row, in view
        {"DD", 0, 0, false, true},      // back, then the first row
        {"DDDDDDDDD", 9, 8, true, true},
    };
    for (const Move& move : moves) {
        Keys(move.keys);
        launcher->Step(1);
        EXPECT_EQ(MarkedRow(), move.marked) << move.keys;
        EXPECT_FLOAT_EQ(ListY(), 165.0f * static_cast<float>(move.firstVisible)) << move.keys;
        EXPECT_EQ(UpArrow(), move.up) << move.keys;
        EXPECT_EQ(DownArrow(), move.down) << move.keys;
        if (move.marked >= 0) {
            const std::string name = "CONTENT " + std::to_string(100 + move.marked);
            ASSERT_NE(Row(name), nullptr);
            EXPECT_EQ(Row(name)->Object().Name(), fmt::format("UserInstallPackageGame {:03d}", move.marked));
            EXPECT_EQ(ShowsInstalled(name), move.marked % 2 == 0) << "the device holds every other content";
        }
    }
    EXPECT_LE(page->Items().size(), 26U) << "a view, a page either side and the marked row";
}

// "M", "L", "R" and "SLR" only sound; "M" only while the focus is on the list.
TEST_F(PackageManagerPageTest, KeysThatOnlySound)
{
    Start(Numbered(12));
    Keys("DD");
    struct Case {
        const char* keys;
        Names list;
        Names back;
    };
    const std::vector<Case> cases{
        {"M", {"Button"}, {}}, {"L", {"Move"}, {"Move"}}, {"R", {"Move"}, {"Move"}}, {"SLR", {"Button"}, {"Button"}}};
    for (const int area : {1, 0}) {
        if (area == 0) {
            Keys("UUU");
            ASSERT_EQ(page->nSelectIndex, 0);
        }
        const int item = page->nSelectItemIndex;
        for (const Case& c : cases) {
            launcher->ClearSounds();
            Key(c.keys);
            EXPECT_EQ(launcher->PlayedClips(), area == 1 ? c.list : c.back) << c.keys << " in area " << area;
            EXPECT_EQ(page->nSelectIndex, area) << c.keys;
            EXPECT_EQ(page->nSelectItemIndex, item) << c.keys;
            EXPECT_FALSE(PopupShown()) << c.keys;
            EXPECT_EQ(page->Proc(), 0) << c.keys;
        }
    }
}

// A tap on a row asks about it, unless the same point also lies on an arrow, a tab header or a
// blocker (a row scrolled out of sight under the top blocker still has its collider). The down
// arrow moves the list by 8 rows even when fewer follow; Back leaves the page.
TEST_F(PackageManagerPageTest, TapsAskAboutARowOnlyWhereNothingLiesOverIt)
{
    Start(Numbered(10));
    Tap(kRows + "UserInstallPackageGame 002");
    ASSERT_TRUE(PopupShown());
    EXPECT_EQ(PopupText(), "UNINSTALL\nCONTENT 102?");
    EXPECT_EQ(MarkedRow(), 2);
    Key("R");
    Key("S");  // no
    ASSERT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::PACKAGEMANAGER);

    launcher->ClearSounds();
    Tap(kPanel + "/Tab Background Image/Tab 0 Contents");
    EXPECT_FALSE(PopupShown());
    EXPECT_EQ(launcher->PlayedClips(), Names{"Button"});

    // The down arrow lies over the last visible row: the list moves, nothing is asked.
    launcher->ClearSounds();
    Tap(kPanel + "/Down Arrow Background/Down Arrow");
    EXPECT_FALSE(PopupShown());
    EXPECT_EQ(launcher->PlayedClips(), Names{"Move"});
    EXPECT_FLOAT_EQ(ListY(), 165.0f * 8);
    EXPECT_TRUE(UpArrow());
    EXPECT_FALSE(DownArrow());

    launcher->ClearSounds();
    Tap(kRows + "UserInstallPackageGame 006");
    EXPECT_FALSE(PopupShown()) << "row 6 is under the top blocker now";
    EXPECT_EQ(launcher->PlayedClips(), Names{"MissA1"});

    Tap(kPanel + "/Back Image");
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::SETTING);
}

// "S" asks about the row that is marked, also after a tap asked about another one. No leaves the
// row, the device and the records as they were; offline, a content that is not installed gets
// the network message instead of a question, and either popup closes back to the page.
TEST_F(PackageManagerPageTest, SAsksAboutTheMarkedRowAndOfflineNothingIsAskedToInstall)
{
    Start({{"ALPHA", "game001", true}, {"BRAVO", "game002", true}, {"CHARLIE", "game003", false}});
    const Json recordsBefore = contentstest::StoredDocument(ZRFileManager::ThumbnailRecordsPath());
    Tap(kRows + "UserInstallPackageGame 000");
    ASSERT_TRUE(PopupShown());
    EXPECT_EQ(PopupText(), "UNINSTALL\nALPHA?");
    Key("R");
    Key("S");  // no
    Key("D");
    Key("S");
    ASSERT_TRUE(PopupShown());
    EXPECT_EQ(PopupText(), "UNINSTALL\nBRAVO?");
    EXPECT_EQ(page->nAsk, LauncherUIPackageManagerPage::kAskUninstall);
    Key("R");
    Key("S");  // no
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::PACKAGEMANAGER);
    EXPECT_EQ(page->nAsk, LauncherUIPackageManagerPage::kAskNone);
    EXPECT_TRUE(PageShown());
    EXPECT_TRUE(ShowsInstalled("BRAVO"));
    EXPECT_EQ(plugin.packages.installed.size(), 2U);
    EXPECT_EQ(contentstest::StoredDocument(ZRFileManager::ThumbnailRecordsPath()), recordsBefore);

    Key("D");
    Key("S");
    ASSERT_TRUE(PopupShown());
    EXPECT_EQ(PopupText(), kNetError);
    EXPECT_NE(page->nAsk, LauncherUIPackageManagerPage::kAskInstall);
    EXPECT_EQ(LauncherUINoticePage::Instance()->eLastGAME_STATE, GAME_STATE::PACKAGEMANAGER);
    Key("S");
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::PACKAGEMANAGER);
    EXPECT_TRUE(PageShown());
    EXPECT_TRUE(plugin.packages.installs.empty());
    EXPECT_FALSE(LauncherUIUpdatePage::Instance()->GetActive());
    Key("U");
    EXPECT_EQ(MarkedRow(), 1) << "the page takes keys again";
}

// While the server check before an install question runs, a second choice (a key, a tap on
// another, installed row that would be asked about at once) is ignored: the question that follows
// is about the first row, and no other replaces it.
TEST_F(PackageManagerPageTest, ASecondChoiceDuringTheServerCheckIsIgnored)
{
    server = std::make_unique<ServerLink>();
    Start({{"BALLOON POP", "game008", false}, {"SNIPER RANGE", "game001", true}});
    const engine::Vector2 second = launcher->ScreenPointOf(kRows + "UserInstallPackageGame 001");
    launcher->MainScript()->OnKeypadBegan("S");
    ASSERT_TRUE(page->NetCheckRunning());
    // Before any frame: the check cannot have been answered yet.
    launcher->MainScript()->OnKeypadBegan("D");
    launcher->MainScript()->OnKeypadBegan("S");
    EXPECT_EQ(page->UIOnClick(second.x, second.y), 1) << "the tap is taken and dropped";
    EXPECT_EQ(page->nSelectItemIndex, 0);
    EXPECT_EQ(MarkedRow(), 0);
    ASSERT_TRUE(StepUntil(*launcher, [&] { return PopupShown(); }, 20000));
    EXPECT_EQ(PopupText(), "INSTALL\nBALLOON POP?");
    EXPECT_EQ(page->nAsk, LauncherUIPackageManagerPage::kAskInstall);
    launcher->Step(5);
    EXPECT_TRUE(PopupShown()) << "no second question replaces it";
    EXPECT_EQ(PopupText(), "INSTALL\nBALLOON POP?");
}

// Yes to an uninstall: the progress page removes the content; "UNINSTALL COMPLETE." only when the
// device no longer lists it, and the row's icon changes only then. Back on the page either way.
TEST_F(PackageManagerPageTest, TheUninstallSaysWhetherTheDeviceLetGoOfTheContent)
{
    struct Case {
        bool deviceRemoves;
        const char* line;
    };
    for (const Case& c :
         {Case{true, "BALLOON POP\nUNINSTALL COMPLETE."}, Case{false, "BALLOON POP\nUNINSTALL FAILED."}}) {
        SCOPED_TRACE(c.line);
        plugin = {};
        Start({{"BALLOON POP", "game008", true}, {"SNIPER RANGE", "game001", true}});
        Key("S");
        ASSERT_EQ(PopupText(), "UNINSTALL\nBALLOON POP?");
        Key("S");  // yes
        LauncherUIUpdatePage* progress = LauncherUIUpdatePage::Instance();
        EXPECT_FALSE(PageShown());
        EXPECT_TRUE(progress->GetActive());
        EXPECT_EQ(progress->InfoText(), "UNINSTALLING\nBALLOON POP");
        EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::PACKAGEMANAGER);
        if (c.deviceRemoves) {
            plugin.packages.installed.erase(plugin.packages.installed.begin());
        }
        ASSERT_TRUE(StepUntil(*launcher, [&] { return progress->InfoText() == c.line; }, 1200, {}));
        ASSERT_TRUE(StepUntil(*launcher, [&] { return !progress->GetActive(); }, 300, {}));
        EXPECT_TRUE(PageShown());
        EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::PACKAGEMANAGER);
        EXPECT_EQ(c.deviceRemoves ? ShowsNotInstalled("BALLOON POP") : ShowsInstalled("BALLOON POP"), true);
        EXPECT_TRUE(ShowsInstalled("SNIPER RANGE"));
        launcher.reset();
    }
}

// An install from the page that fails on the way (the server's answer for the content, or its
// download) closes the progress page, shows the network message over the page and returns to it.
TEST_F(PackageManagerPageTest, AFailedInstallReturnsToThePageUnderTheNetworkMessage)
{
    struct Case {
        const char* path;
        const char* fault;
    };
    for (const Case& c : {Case{"/vlx/device/VLX.GetInstallItem.php", "status:500"},
                          Case{"/vlx/device/VLX.GetInstallItem.php", "notjson"},
                          Case{"/apk/game008*", "truncate"}, Case{"/apk/game008*", "drop"}}) {
        SCOPED_TRACE(std::string(c.path) + " " + c.fault);
        plugin = {};
        server = std::make_unique<ServerLink>();
        std::string error;
        server->catalogue.Server().SetFault(c.path, *contentserver::ServerFault::Parse(c.fault, error));
        Start({{"BALLOON POP", "game008", false}, {"SNIPER RANGE", "game001", true}});
        Key("S");
        ASSERT_TRUE(StepUntil(*launcher, [&] { return PopupShown(); }, 20000));
        ASSERT_EQ(PopupText(), "INSTALL\nBALLOON POP?");
        Key("S");  // yes
        LauncherUIUpdatePage* progress = LauncherUIUpdatePage::Instance();
        EXPECT_TRUE(progress->GetActive());
        ASSERT_TRUE(StepUntil(*launcher, [&] { return PopupShown(); }, 20000));
        EXPECT_EQ(PopupText(), kNetError);
        EXPECT_FALSE(progress->GetActive());
        EXPECT_FALSE(PackageManager::Instance()->DownloadStartedByPage());
        EXPECT_FALSE(PackageManager::Instance()->UpdateRunning());
        EXPECT_TRUE(PageShown());
        EXPECT_EQ(LauncherUINoticePage::Instance()->eLastGAME_STATE, GAME_STATE::PACKAGEMANAGER);
        EXPECT_TRUE(plugin.packages.installs.empty());
        EXPECT_TRUE(ShowsNotInstalled("BALLOON POP"));
        Key("S");
        EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::PACKAGEMANAGER);
        Key("D");
        EXPECT_EQ(MarkedRow(), 1) << "the page takes keys again";
        launcher.reset();
        server.reset();
    }
}

// The server check before an install question shows its busy mark only when it is still running
// after half a second, and takes it away in the frame its popup opens, whatever the answer. The
// answers are given on chosen frames: 25 frames is a quick check, 120 a slow one, 600 the
// client's 10 s connect time-out.
TEST_F(PackageManagerPageTest, TheBusyMarkShowsOnlyForASlowServerCheckAndGoesWithItsPopup)
{
    struct Case {
        const char* name;
        int answerFrame;
        host::HttpRequest::Outcome outcome;
        const char* popup;
        bool mark;
    };
    using Outcome = host::HttpRequest::Outcome;
    const std::vector<Case> cases{
        {"quick answer", 25, Outcome::Success, "INSTALL\nBALLOON POP?", false},
        {"slow answer", 120, Outcome::Success, "INSTALL\nBALLOON POP?", true},
        {"quick refusal", 5, Outcome::NetworkError, kNetError, false},
        {"time-out", 600, Outcome::NetworkError, kNetError, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plugin = {};
        Start({{"BALLOON POP", "game008", false}, {"SNIPER RANGE", "game001", true}});
        ASSERT_FALSE(CheckMarkUp());
        ScriptedServer scripted;
        const double chosenAt = launcher->World().Time();
        launcher->MainScript()->OnKeypadBegan("S");
        const std::shared_ptr<host::HttpRequest> check = scripted.Netcheck();
        ASSERT_NE(check, nullptr);
        float turnedFrom = 0;
        const Watched seen = WatchUntilPopup(chosenAt, c.answerFrame + 60, [&](int frame) {
            if (frame == 40) {
                turnedFrom = Find(kCheckMark + "/Loding Image")->LocalRotation();
            }
            if (frame == c.answerFrame) {
                check->Finish(c.outcome, c.outcome == Outcome::Success ? 200 : 0, "");
            }
        });
        ASSERT_TRUE(seen.popup);
        EXPECT_EQ(PopupText(), c.popup);
        EXPECT_FALSE(seen.markWithPopup);
        EXPECT_EQ(seen.markAfter.has_value(), c.mark);
        if (c.mark && seen.markAfter) {
            EXPECT_GE(*seen.markAfter, 0.5 - 1e-6);
            EXPECT_LE(*seen.markAfter, 0.5 + 2 * kFrame + 1e-6);
            EXPECT_NE(Find(kCheckMark + "/Loding Image")->LocalRotation(), turnedFrom) << "the picture turns";
        }
        launcher->Step(60);
        EXPECT_FALSE(CheckMarkUp()) << "never left up";
        launcher.reset();
    }
}

// On the development content server through the real HTTP client: an answer that comes late
// and one that never comes (headers, then nothing, until the client's stall time-out) both show
// the mark and take it away with their popup.
TEST_F(PackageManagerPageTest, ASlowOrStalledServerShowsTheBusyMarkUntilItsPopup)
{
    struct Case {
        const char* fault;
        const char* popup;
    };
    host::HttpLimits limits;
    limits.stallTimeoutSeconds = 3;  // the answer delayed by 1.5 s is still within it
    for (const Case& c : {Case{"delay:1500", "INSTALL\nBALLOON POP?"}, Case{"stall", kNetError}}) {
        SCOPED_TRACE(c.fault);
        plugin = {};
        server = std::make_unique<ServerLink>(nullptr, "DEV-0001", limits);
        Start({{"BALLOON POP", "game008", false}, {"SNIPER RANGE", "game001", true}});
        std::string error;
        server->catalogue.Server().SetFault("/vlx/core/VLX.Netcheck.php",
                                            *contentserver::ServerFault::Parse(c.fault, error));
        const double chosenAt = launcher->World().Time();
        launcher->MainScript()->OnKeypadBegan("S");
        ASSERT_TRUE(page->NetCheckRunning());
        // Frames paced to the network: 30000 frames are at least a minute.
        const Watched seen = WatchUntilPopup(chosenAt, 30000, {}, std::chrono::milliseconds(2));
        ASSERT_TRUE(seen.popup);
        EXPECT_EQ(PopupText(), c.popup);
        ASSERT_TRUE(seen.markAfter.has_value());
        EXPECT_GE(*seen.markAfter, 0.5 - 1e-6);
        EXPECT_FALSE(seen.markWithPopup);
        launcher->Step(60);
        EXPECT_FALSE(CheckMarkUp());
        launcher.reset();
        server.reset();
    }
}

// While the mark is up keys stay ignored and Back still leaves the page; the mark goes with the
// page, the check ends unanswered, and the page shown again has no mark and no late question.
TEST_F(PackageManagerPageTest, BackDuringTheServerCheckTakesTheMarkAlong)
{
    Start({{"BALLOON POP", "game008", false}, {"SNIPER RANGE", "game001", true}});
    ScriptedServer scripted;
    launcher->MainScript()->OnKeypadBegan("S");
    const std::shared_ptr<host::HttpRequest> check = scripted.Netcheck();
    ASSERT_NE(check, nullptr);
    ASSERT_TRUE(StepUntil(*launcher, [&] { return CheckMarkUp(); }, 60, {}));
    Keys("DS");
    EXPECT_EQ(page->nSelectItemIndex, 0);
    EXPECT_EQ(MarkedRow(), 0);
    EXPECT_FALSE(PopupShown());
    EXPECT_TRUE(CheckMarkUp());

    Tap(kPanel + "/Back Image");
    EXPECT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::SETTING);
    EXPECT_FALSE(PageShown());
    EXPECT_FALSE(CheckMarkUp());
    EXPECT_FALSE(page->NetCheckRunning());

    LauncherUISettingPage::Instance()->SetProc(13);  // the settings' PACKAGE MANAGER
    launcher->Step(2);
    ASSERT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::PACKAGEMANAGER);
    EXPECT_TRUE(PageShown());
    check->Finish(host::HttpRequest::Outcome::Success, 200, "");
    launcher->Step(60);
    EXPECT_FALSE(CheckMarkUp());
    EXPECT_FALSE(PopupShown()) << "the question of the check that was left behind never opens";
    Key("D");
    EXPECT_EQ(MarkedRow(), 1) << "the page takes keys again";
}

}  // namespace
