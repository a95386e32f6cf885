// The command post on the real main loop with the fixed clock, its list filled by the package
// manager from a device whose installed contents the test writes: tab orders, paging and arrows,
// the tap blockers, the keypad cycle, bookmarks, network titles and their chooser, and running a
// content with its busy overlay; the rows and their icons laid out only near the view.

#include "ContentsTestSupport.h"

#include "ServerFault.h"

#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/World.h"
#include "host/sdl/HeadlessFrontend.h"
#include "packages/PackageNames.h"
#include "pages/LauncherUIMasterCommand.h"
#include "pages/PageInput.h"
#include "pages/PrefabPackageItem.h"
#include "shell/InputDisplay.h"
#include "shell/LauncherMainScript.h"
#include "storage/Config.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>

namespace {

using contentstest::Json;
using contentstest::ScriptedPackagesPlugin;
using contentstest::ShownNames;
using contentstest::StepUntil;
using contentstest::StepUntilListShown;
using Names = std::vector<std::string>;

class CommandPostTest : public ::testing::Test {
protected:
    // Starts the launcher on the device with what the plugin holds, and waits for the boot
    // check's list. The main loop is parked so that the test drives the page itself.
    void Start(const Json& storedList = Json())
    {
        LauncherFixture::Options options;
        options.plugin = &plugin;
        launcher = std::make_unique<LauncherFixture>(options);
        if (beforeBoot) {
            beforeBoot();
        }
        if (!storedList.is_null()) {
            ZRFileManager::Write(ZRFileManager::PackageListPath(), storedList.dump());
        }
        launcher->Step(1);
        LauncherMainScript::eGAME_STATE = GAME_STATE::WAITING;
        ASSERT_TRUE(StepUntilListShown(*launcher, 0));
        commandPost = LauncherUICommandPost::Instance();
        commandPost->StartShow();
        launcher->Step(2);
        launcher->ClearSounds();
    }

    void AddContents(int count)
    {
        for (int i = 0; i < count; ++i) {
            const std::string number = std::to_string(100 + i);
            plugin.packages.Add("CONTENT " + number, "com.kestrion.game" + number);
        }
    }

    void Key(const std::string& keys)
    {
        commandPost->OnKeypadBegan(keys);
        launcher->Step(1);
    }

    // Keys that change the tab re-sort the list; this waits for the new order.
    void KeyAndWaitForList(const std::string& keys)
    {
        const auto before = PackageManager::Instance()->HandOverCount();
        commandPost->OnKeypadBegan(keys);
        ASSERT_TRUE(StepUntilListShown(*launcher, before));
        launcher->Step(2);
    }

    engine::GameObject* Find(std::string_view path) { return launcher->World().FindPath(path); }
    bool Shown(std::string_view path) { return Find(path)->ActiveInHierarchy(); }
    float ListY() { return commandPost->PackageRoot()->LocalPosition().y; }
    PrefabPackageItem* Focused()
    {
        for (PrefabPackageItem* item : commandPost->Items()) {
            if (item->IsShown() && item->Object().Find("Action Image")->ActiveSelf()) {
                return item;
            }
        }
        return nullptr;
    }

    // The row laid out for a list index, if any.
    PrefabPackageItem* RowFor(int index)
    {
        for (PrefabPackageItem* item : commandPost->Items()) {
            if (item->IsShown() && item->index_ == index) {
                return item;
            }
        }
        return nullptr;
    }
    static const engine::Texture* ThumbnailOf(PrefabPackageItem& item)
    {
        return item.Object().Find("Thumbnail Image")->GetComponent<engine::Image>()->sprite.get();
    }

    std::function<void()> beforeBoot;
    ScriptedPackagesPlugin plugin;
    std::unique_ptr<LauncherFixture> launcher;
    LauncherUICommandPost* commandPost = nullptr;
};

// Names collate as a dictionary does (case aside, Latin before Hangul); the Recent tab puts the
// new contents first and Favorites the bookmarked ones, each group keeping that order.
TEST_F(CommandPostTest, EachTabOrdersTheListItsOwnWay)
{
    Json stored = Json::object();
    stored["qvnd"] = Json::array();
    for (const auto& [name, book] : std::vector<std::pair<std::string, bool>>{
             {"Target Zone", false}, {"archery", true}, {"나무 사격", false}, {"다람쥐", true}}) {
        stored["qvnd"].push_back(Json{{"name", name}, {"package", "com.kestrion.game" + std::to_string(name.size())},
                                      {"ver", "1.0"}, {"book", book}, {"new", true}});
    }
    for (const char* name : {"Target Zone", "archery", "나무 사격", "다람쥐", "Balloon", "가방 던지기"}) {
        plugin.packages.Add(name, std::string("com.kestrion.game.") + name);
    }
    Start(stored);

    struct Step {
        const char* keys;
        int tab;
        Names order;
    };
    const std::vector<Step> steps{
        {"R", 2, {"archery", "Balloon", "Target Zone", "가방 던지기", "나무 사격", "다람쥐"}},
        {"R", 0, {"Balloon", "가방 던지기", "archery", "Target Zone", "나무 사격", "다람쥐"}},
        {"L", 2, {"archery", "Balloon", "Target Zone", "가방 던지기", "나무 사격", "다람쥐"}},
        {"L", 1, {"archery", "다람쥐", "Balloon", "Target Zone", "가방 던지기", "나무 사격"}},
    };
    for (const Step& step : steps) {
        KeyAndWaitForList(step.keys);
        EXPECT_EQ(commandPost->nSelectTabIndex, step.tab) << step.keys;
        EXPECT_EQ(ShownNames(), step.order) << "tab " << step.tab;
        EXPECT_EQ(PackageManager::Instance()->sortIndex(), step.tab);
        EXPECT_EQ(commandPost->nSelectItemIndex, 0);
        EXPECT_EQ(Focused(), commandPost->Items()[0]) << "a tab change focuses the first item";
        const std::string tabImages[] = {"Recent Tab Image", "Favorites Tab Image", "A-Z Tab Image"};
        for (int tab = 0; tab < 3; ++tab) {
            const std::string image = "Canvas/CommandPostUIPanel/Tab Background Image/" + tabImages[tab];
            EXPECT_EQ(Shown(image), tab == step.tab) << image;
            EXPECT_EQ(Shown(image + "/On"), tab == step.tab) << image;
        }
    }
    // The previous run's new marks were cleared by the load; the device's new contents are new.
    for (const PackageInformation& record : commandPost->Packages()) {
        EXPECT_EQ(record.newGame, record.name == "Balloon" || record.name == "가방 던지기") << record.name;
    }
}

// The view holds 9 rows and pages by 8; the arrows show where the list goes on.
TEST_F(CommandPostTest, PagingAndArrowsFollowTheFocus)
{
    struct Move {
        const char* keys;
        int focus;
        int firstVisible;
        bool up;
        bool down;
    };
    struct Case {
        int contents;
        std::vector<Move> moves;
    };
    const std::vector<Case> cases{
        {9, {{"D", 0, 0, false, false}, {"D", 1, 0, false, false}}},
        {10, {{"D", 0, 0, false, true}, {"DDDDDDDD", 8, 0, false, true}, {"D", 9, 8, true, false},
              {"U", 8, 0, false, true}}},
        {20, {{"D", 0, 0, false, true}, {"DDDDDDDDD", 9, 8, true, true}, {"DDDDDDDD", 17, 16, true, false},
              {"DD", 19, 16, true, false}, {"UU", 17, 16, true, false}, {"U", 16, 8, true, true},
              {"UUUUUUUU", 8, 0, false, true}}},
    };
    for (const Case& c : cases) {
        plugin = {};
        AddContents(c.contents);
        Start();
        ASSERT_EQ(commandPost->Packages().size(), static_cast<std::size_t>(c.contents));
        EXPECT_EQ(commandPost->nSelectIndex, 0) << "offline, the first entry focuses the banner";
        for (const Move& move : c.moves) {
            for (const char* key = move.keys; *key; ++key) {
                Key(std::string(1, *key));
            }
            launcher->Step(1);
            const std::string where = std::to_string(c.contents) + " contents, focus " + std::to_string(move.focus);
            EXPECT_EQ(commandPost->nSelectItemIndex, move.focus) << where;
            EXPECT_FLOAT_EQ(ListY(), 165.0f * static_cast<float>(move.firstVisible)) << where;
            EXPECT_EQ(Shown("Canvas/CommandPostUIPanel/Up Arrow Background"), move.up) << where;
            EXPECT_EQ(Shown("Canvas/CommandPostUIPanel/Down Arrow Background"), move.down) << where;
            ASSERT_NE(Focused(), nullptr) << where;
            EXPECT_EQ(Focused()->index_, move.focus) << where;
        }
        launcher.reset();
    }
}

// The focus cycles settings -> banner -> list; "U" from the settings lands on the last item,
// in view. "M" toggles the focused item's bookmark and stores it; "SLR" quits from anywhere.
TEST_F(CommandPostTest, KeypadCycleBookmarksAndQuit)
{
    AddContents(12);
    Start();
    const auto settingColor = [this] {
        return Find("Canvas/CommandPostUIPanel/Setting Image")->GetComponent<engine::Image>()->color;
    };
    const auto bannerSelected = [this] { return Shown("Canvas/CommandPostUIPanel/NOTICE_Banner/Notice_SelectImg"); };
    const engine::Color selected = engine::Color::FromRgba8(0xBF, 0xFF, 0x55, 0xFF);

    struct Step {
        const char* keys;
        int area;
        int item;
        bool banner;
        bool settings;
    };
    const std::vector<Step> steps{
        {"U", -1, 0, false, true},   // from the banner up to the settings button
        {"D", 0, 0, true, false},    // settings -> banner
        {"D", 1, 0, false, false},   // banner -> first item
        {"U", 0, 0, true, false},    // first item -> banner
        {"U", -1, 0, false, true},
        {"U", 1, 11, false, false},  // settings -> the last item
        {"D", -1, 11, false, true},  // the last item -> settings
    };
    for (const Step& step : steps) {
        Key(step.keys);
        EXPECT_EQ(commandPost->nSelectIndex, step.area) << step.keys << " to " << step.area;
        EXPECT_EQ(commandPost->nSelectItemIndex, step.item) << step.keys;
        EXPECT_EQ(bannerSelected(), step.banner) << step.keys << " to " << step.area;
        EXPECT_EQ(settingColor() == selected, step.settings) << step.keys << " to " << step.area;
        EXPECT_EQ(Focused() != nullptr, step.area == 1) << "one selection at a time";
        if (step.area == 1) {
            const float y = ListY();
            EXPECT_LE(y, 165.0f * static_cast<float>(step.item)) << "the focused item is in view";
            EXPECT_GE(y + 165.0f * 8, 165.0f * static_cast<float>(step.item));
        }
    }
    EXPECT_EQ(launcher->PlayedClips(), Names(steps.size(), "Move"));

    Key("U");  // settings -> the last item
    const std::string last = commandPost->Packages().back().name;
    Key("M");
    EXPECT_TRUE(Focused()->bookmark);
    const Json stored = contentstest::StoredDocument(ZRFileManager::PackageListPath());
    bool storedBook = false;
    for (const Json& entry : stored["qvnd"]) {
        if (entry["name"] == last) {
            storedBook = entry["book"].get<bool>();
        }
    }
    EXPECT_TRUE(storedBook) << "the bookmark is in package.bin at once";

    for (int area : {1, 0, -1}) {
        while (commandPost->nSelectIndex != area) {
            Key("D");
        }
        commandPost->m_nRet = 0;
        launcher->ClearSounds();
        Key("M");
        EXPECT_EQ(launcher->PlayedClips().empty(), area != 1) << "M only acts in the list";
        Key("SLR");
        EXPECT_EQ(commandPost->m_nRet, 2) << "area " << area;
    }
}

// A tap on an item runs it, unless the same point also lies on a tab, the settings, an arrow or a
// blocker above and below the list (rows scrolled out of sight still have their colliders).
TEST_F(CommandPostTest, TapsRunAnItemOnlyWhereNothingLiesOverIt)
{
    AddContents(20);
    Start();
    const auto at = [this](std::string_view path) { return launcher->ScreenPointOf(path); };
    const std::string row = "Canvas/CommandPostUIPanel/Tab Background Image/Item View/Viewport/Thumbnail Root/";

    const engine::Vector2 third = at(row + "UserPackageGame 002");
    EXPECT_EQ(commandPost->UIOnClick(third.x, third.y), 1);
    ASSERT_EQ(plugin.packages.runs.size(), 1U);
    EXPECT_EQ(plugin.packages.runs[0], commandPost->Packages()[2].package);
    EXPECT_EQ(commandPost->nSelectItemIndex, 2);
    EXPECT_TRUE(commandPost->BusyOverlayShown() || commandPost->bIsCheckRun);
    launcher->World().NotifyFocus(false);
    launcher->World().NotifyFocus(true);
    launcher->RunFor(3.2);
    ASSERT_FALSE(commandPost->BusyOverlayShown());

    // The down arrow lies over the last visible row: the tap scrolls 7 rows and runs nothing.
    const engine::Vector2 arrow = at("Canvas/CommandPostUIPanel/Down Arrow Background/Down Arrow");
    EXPECT_EQ(commandPost->UIOnClick(arrow.x, arrow.y), 1);
    launcher->Step(2);
    EXPECT_FLOAT_EQ(ListY(), 165.0f * 7);
    // Row 6 now sits just above the view, on the screen but under the top blocker: a tap there
    // (between two tab headers) hits both and runs nothing.
    engine::Vector2 hidden = at(row + "UserPackageGame 006");
    hidden.x += 166;
    ASSERT_TRUE(PageInput::OnScreen(hidden.x, hidden.y));
    const auto hits = PageInput::HitObjects(hidden.x, hidden.y);
    ASSERT_EQ(hits.size(), 2U);
    EXPECT_EQ(hits[0], Find("Canvas/CommandPostUIPanel/Dummy Image Top"));
    EXPECT_EQ(hits[1], Find(row + "UserPackageGame 006"));
    launcher->ClearSounds();
    EXPECT_EQ(commandPost->UIOnClick(hidden.x, hidden.y), 0);
    EXPECT_EQ(launcher->PlayedClips(), Names{"MissA1"});
    EXPECT_EQ(plugin.packages.runs.size(), 1U) << "nothing ran";
}

// A shorter list hides the rows it does not need; they are never hit and "S" never runs them.
TEST_F(CommandPostTest, HiddenRowsAndAnEmptyListNeverRun)
{
    Start();
    ASSERT_TRUE(commandPost->Packages().empty());
    EXPECT_TRUE(Shown("Canvas/CommandPostUIPanel/Tab Background Image/Item View/Viewport/Empty List Text"));
    Key("D");  // banner -> list
    Key("S");
    Key("M");
    Key("D");  // an empty list passes the focus on to the settings
    EXPECT_EQ(commandPost->nSelectIndex, -1);
    Key("U");
    EXPECT_EQ(commandPost->nSelectIndex, 1);
    EXPECT_EQ(commandPost->nSelectItemIndex, 0) << "never index -1";
    Key("S");
    EXPECT_TRUE(plugin.packages.runs.empty());
    EXPECT_FALSE(commandPost->BusyOverlayShown());

    // Twelve rows, then a list of three: rows 3 to 11 stay hidden.
    std::vector<PackageInformation> list(12);
    for (std::size_t i = 0; i < list.size(); ++i) {
        list[i].name = "ROW " + std::to_string(i);
        list[i].package = "com.kestrion.game" + std::to_string(i);
    }
    commandPost->ChangePackage(list);
    list.resize(3);
    commandPost->ChangePackage(list);
    launcher->Step(1);
    ASSERT_EQ(commandPost->Items().size(), 12U);
    const engine::Vector2 fifth = launcher->ScreenPointOf(
        "Canvas/CommandPostUIPanel/Tab Background Image/Item View/Viewport/Thumbnail Root/UserPackageGame 004");
    EXPECT_FALSE(commandPost->Items()[4]->Object().ActiveSelf());
    EXPECT_EQ(commandPost->UIOnClick(fifth.x, fifth.y), 0);
    commandPost->nSelectIndex = 1;
    commandPost->nSelectItemIndex = 4;
    Key("S");
    Key("M");
    EXPECT_TRUE(plugin.packages.runs.empty());
    EXPECT_FALSE(commandPost->Items()[4]->bookmark);
    EXPECT_EQ(commandPost->Items()[2]->strName(), "ROW 2");
}

// Rows alternate the two guide pictures, the first row taking the first.
TEST_F(CommandPostTest, RowsAlternateTheGuidePicturesByRowParity)
{
    AddContents(5);
    Start();
    engine::Resources& resources = launcher->World().GetResources();
    const auto first = resources.LoadImage("Image/ItemBackground/Gudie1");
    const auto second = resources.LoadImage("Image/ItemBackground/Gudie2");
    ASSERT_NE(first, second);
    for (std::size_t i = 0; i < 5; ++i) {
        const engine::Image* background = commandPost->Items()[i]->Object().GetComponent<engine::Image>();
        EXPECT_EQ(background->sprite, i % 2 == 0 ? first : second) << "row " << i;
    }
}

// A tap on a tab header: "Button", its hit mark gone 0.2 s later, that tab, the first item, and
// the list sorted for the tab.
TEST_F(CommandPostTest, TabHeaderTapSortsForThatTab)
{
    for (const char* name : {"Zulu", "alpha", "Mike"}) {
        plugin.packages.Add(name, std::string("com.kestrion.game.") + name);
    }
    Start();
    Key("D");
    Key("D");
    ASSERT_EQ(commandPost->nSelectItemIndex, 1);
    launcher->ClearSounds();
    const auto before = PackageManager::Instance()->HandOverCount();
    const engine::Vector2 header = launcher->ScreenPointOf("Canvas/CommandPostUIPanel/Tab Background Image/Tab 2 A-Z");
    EXPECT_EQ(commandPost->UIOnClick(header.x, header.y), 1);
    EXPECT_EQ(launcher->PlayedClips(), Names{"Button"});
    EXPECT_EQ(commandPost->nSelectTabIndex, 2);
    EXPECT_EQ(commandPost->nSelectItemIndex, 0);
    engine::GameObject* mark = InputDisplay::Instance()->Layer()->Child(0);
    launcher->RunFor(0.15);
    EXPECT_TRUE(mark->ActiveSelf());
    launcher->RunFor(0.1);
    EXPECT_FALSE(mark->ActiveSelf()) << "hidden after 0.2 s";
    ASSERT_TRUE(StepUntilListShown(*launcher, before));
    EXPECT_EQ(PackageManager::Instance()->sortIndex(), 2);
    EXPECT_EQ(ShownNames(), (Names{"alpha", "Mike", "Zulu"}));
}

// "S" and a tap choose the same: the banner opens the announcements (3), the settings button the
// settings (1).
TEST_F(CommandPostTest, BannerAndSettingsByKeyAndByTap)
{
    AddContents(2);
    Start();
    ASSERT_EQ(commandPost->nSelectIndex, 0);
    Key("S");
    EXPECT_EQ(commandPost->m_nRet, 3) << "S on the banner";
    commandPost->m_nRet = 0;
    Key("U");
    ASSERT_EQ(commandPost->nSelectIndex, -1);
    Key("S");
    EXPECT_EQ(commandPost->m_nRet, 1) << "S on the settings button";

    for (const auto& [path, code] : std::vector<std::pair<std::string, int>>{
             {"Canvas/CommandPostUIPanel/NOTICE_Banner", 3}, {"Canvas/CommandPostUIPanel/Setting Image", 1}}) {
        commandPost->m_nRet = 0;
        const engine::Vector2 point = launcher->ScreenPointOf(path);
        EXPECT_EQ(commandPost->UIOnClick(point.x, point.y), 1) << path;
        EXPECT_EQ(commandPost->m_nRet, code) << path;
    }
}

// The joystick package only switches the joystick on when installed; neither a tap nor "S" runs it.
TEST_F(CommandPostTest, TheJoystickPackageIsNeverRun)
{
    plugin.packages.Add("JOYSTICK PACKAGE", "com.kestrion.joystick");
    plugin.packages.Add("TARGET", "com.kestrion.target");
    Start();
    ASSERT_EQ(ShownNames(), (Names{"JOYSTICK PACKAGE", "TARGET"}));
    const std::string rows = "Canvas/CommandPostUIPanel/Tab Background Image/Item View/Viewport/Thumbnail Root/";
    const engine::Vector2 joystick = launcher->ScreenPointOf(rows + "UserPackageGame 000");
    EXPECT_EQ(commandPost->UIOnClick(joystick.x, joystick.y), 1);
    launcher->Step(1);
    Key("S");
    EXPECT_TRUE(plugin.packages.runs.empty());
    Key("D");
    Key("S");
    EXPECT_EQ(plugin.packages.runs, Names{"com.kestrion.target"}) << "the next row runs";
}

// A network title is one row (its master record) while both variants are installed, and its
// chooser focuses and skips the variants that are there.
TEST_F(CommandPostTest, NetworkTitleRowAndChooserFocus)
{
    struct Case {
        const char* name;
        Names installed;
        Names shown;
        int firstFocus;
        std::vector<std::pair<const char*, int>> moves;
    };
    const std::vector<Case> cases{
        {"both", {"DUEL(MASTER)", "DUEL(SLAVE)", "ARCHERY"}, {"ARCHERY", "DUEL(MASTER)"}, 0,
         {{"D", 1}, {"D", 2}, {"D", 0}, {"U", 2}, {"U", 1}, {"U", 0}}},
        {"slave only", {"DUEL(SLAVE)", "ARCHERY"}, {"ARCHERY", "DUEL(SLAVE)"}, 1,
         {{"U", 2}, {"U", 1}, {"D", 2}, {"D", 1}}},
        {"master only", {"DUEL(MASTER)", "ARCHERY"}, {"ARCHERY", "DUEL(MASTER)"}, 0,
         {{"D", 2}, {"D", 0}, {"U", 2}, {"U", 0}}},
    };
    for (const Case& c : cases) {
        plugin = {};
        for (const std::string& name : c.installed) {
            plugin.packages.Add(name, "com.kestrion.game." + std::to_string(name.size()) + name.substr(0, 2));
        }
        Start();
        EXPECT_EQ(ShownNames(), c.shown) << c.name;
        PrefabPackageItem* title = commandPost->Items()[1];
        EXPECT_EQ(title->type, 1);
        EXPECT_EQ(title->key, "DUEL");
        ASSERT_NE(PackageManager::Instance()->GetNetPackage("DUEL"), std::nullopt);

        Key("D");
        Key("D");
        Key("S");
        EXPECT_EQ(commandPost->m_nRet, 10) << c.name;
        EXPECT_TRUE(plugin.packages.runs.empty()) << "the chooser opens, nothing runs yet";
        LauncherUIMasterCommand* chooser = LauncherUIMasterCommand::Instance();
        EXPECT_EQ(chooser->nSelectIndex, c.firstFocus) << c.name;
        EXPECT_EQ(Shown("Canvas/Network Packages/NetGame Object/Mater Image"), chooser->bIsMaster);
        EXPECT_EQ(Shown("Canvas/Network Packages/NetGame Object/Slave Image"), chooser->bIsSalve);
        for (const auto& [keys, focus] : c.moves) {
            chooser->OnKeypadBegan(keys);
            EXPECT_EQ(chooser->nSelectIndex, focus) << c.name << " " << keys;
        }
        const int focus = chooser->nSelectIndex;
        chooser->OnKeypadBegan("S");
        ASSERT_EQ(plugin.packages.runs.size(), 1U) << c.name;
        const std::optional<PackageInformation>& run = focus == 0 ? chooser->masterPackage : chooser->slavePackage;
        EXPECT_EQ(plugin.packages.runs[0], run->package);
        chooser->OnKeypadBegan("D");
        EXPECT_EQ(chooser->nSelectIndex, focus) << "while the variant starts, keys are ignored";
        chooser->Close();
        EXPECT_EQ(commandPost->m_nRet, 0);
        launcher.reset();
    }
}

// Only the rows in the view and a page either side are laid out, and only their icons are held:
// a row that comes near shows the packaged empty thumbnail until its icon is decoded (off the
// frame), and an icon whose row went away is dropped and comes back when the row returns.
TEST_F(CommandPostTest, RowsAndIconsAreHeldNearTheViewOnly)
{
    constexpr int kContents = 60;
    AddContents(kContents);
    beforeBoot = [] {
        ZRFileManager::CreateDirectory("Icon");
        for (int i = 0; i < kContents; ++i) {
            const std::vector<std::uint8_t> pixel{static_cast<std::uint8_t>(i * 4), 80, 160, 255};
            std::vector<std::uint8_t> rgba;
            for (int p = 0; p < 360 * 140; ++p) {
                rgba.insert(rgba.end(), pixel.begin(), pixel.end());
            }
            engine::Texture(360, 140, std::move(rgba)).SavePng(*ZRFileManager::IconPath("CONTENT " + std::to_string(100 + i)));
        }
    };
    Start();
    launcher->Frontend().SetRenderEveryFrame(true);
    const auto waiting = launcher->World().GetResources().LoadImage("Image/ItemBackground/Thumbnail_Empty");
    const auto iconOf = [this](int index) { return commandPost->Packages()[static_cast<std::size_t>(index)].sprite; };
    const auto iconsShown = [&](int first, int end) {
        for (int i = first; i < end; ++i) {
            PrefabPackageItem* row = RowFor(i);
            if (!row || ThumbnailOf(*row) != iconOf(i).get()) {
                return false;
            }
        }
        return true;
    };
    ASSERT_TRUE(StepUntil(*launcher, [&] { return iconsShown(0, 17); }, 600));

    // The arrow moves the list by 7 rows: rows 17 to 23 are laid out at once, their icons not
    // decoded yet.
    const engine::Vector2 arrow = launcher->ScreenPointOf("Canvas/CommandPostUIPanel/Down Arrow Background/Down Arrow");
    ASSERT_EQ(commandPost->UIOnClick(arrow.x, arrow.y), 1);
    for (int i = 17; i < 24; ++i) {
        PrefabPackageItem* row = RowFor(i);
        ASSERT_NE(row, nullptr) << "row " << i;
        EXPECT_EQ(ThumbnailOf(*row), waiting.get()) << "row " << i;
        const engine::Vector2 size = row->Object().Find("Thumbnail Image")->Size();
        EXPECT_FLOAT_EQ(size.x, 360) << "in the place its icon will take, row " << i;
        EXPECT_FLOAT_EQ(size.y, 140) << "row " << i;
    }
    ASSERT_TRUE(StepUntil(*launcher, [&] { return iconsShown(0, 24); }, 600));

    // The list's top row -> the rows laid out and the icons held: the view of 9 and 8 more on
    // each side, within the 60 rows.
    struct Case {
        int top;
        int first;
        int end;
    };
    const std::vector<Case> cases{{16, 8, 33}, {40, 32, 57}, {52, 44, 60}, {24, 16, 41}, {0, 0, 17}};
    const engine::PictureCache& pictures = launcher->World().GetResources().Pictures();
    for (const Case& c : cases) {
        commandPost->PackageRoot()->SetLocalPosition({0, 165.0f * static_cast<float>(c.top), 0});
        ASSERT_TRUE(StepUntil(*launcher, [&] { return iconsShown(c.first, c.end); }, 600)) << "top " << c.top;
        launcher->Step(1);
        std::size_t heldBytes = 0;
        for (int i = 0; i < kContents; ++i) {
            const bool near = i >= c.first && i < c.end;
            EXPECT_EQ(RowFor(i) != nullptr, near) << "top " << c.top << ", row " << i;
            EXPECT_EQ(iconOf(i)->IsResident(), near) << "top " << c.top << ", icon " << i;
            heldBytes += iconOf(i)->IsResident() ? 360u * 140u * 4u : 0u;
        }
        EXPECT_LE(heldBytes, pictures.ResidentBytes()) << "the icons held count in the picture budget";
        EXPECT_LE(pictures.ResidentBytes(), pictures.Budget());
    }
    EXPECT_EQ(commandPost->Items().size(), 25U) << "9 rows in view and 8 either side, reused as the list moves";
}

// A list of 5,000 lays out a few dozen rows, yet the keys, the arrows and the paging reach every
// row as they do in a short list.
TEST_F(CommandPostTest, AListOf5000IsLaidOutAsItScrolls)
{
    Start();
    std::vector<PackageInformation> list(5000);
    for (std::size_t i = 0; i < list.size(); ++i) {
        list[i].name = "ROW " + std::to_string(i);
        list[i].package = "com.kestrion.game" + std::to_string(i);
    }
    commandPost->ChangePackage(list);
    launcher->Step(2);
    EXPECT_EQ(commandPost->Items().size(), 17U) << "the view of 9 and the page below it";

    struct Step {
        const char* keys;
        int focus;  // -1: no row focused
        int top;
        bool up;
        bool down;
    };
    // 4999 is on the page that starts at 8 * ((4999 - 9) / 8) + 8 = 4992.
    const std::vector<Step> steps{
        {"U", -1, 0, false, true},     // banner -> settings
        {"U", 4999, 4992, true, false},  // settings -> the last row, in view
        {"D", -1, 0, false, true},     // -> settings, the list back at its top
        {"DD", 0, 0, false, true},     // -> banner -> the first row
        {"DDDDDDDDD", 9, 8, true, true},
        {"UUUUUUUUU", 0, 0, false, true},
    };
    for (const Step& step : steps) {
        for (const char* key = step.keys; *key; ++key) {
            Key(std::string(1, *key));
        }
        launcher->Step(1);
        EXPECT_FLOAT_EQ(ListY(), 165.0f * static_cast<float>(step.top)) << step.keys;
        EXPECT_EQ(Shown("Canvas/CommandPostUIPanel/Up Arrow Background"), step.up) << step.keys;
        EXPECT_EQ(Shown("Canvas/CommandPostUIPanel/Down Arrow Background"), step.down) << step.keys;
        if (step.focus >= 0) {
            ASSERT_NE(Focused(), nullptr) << step.keys;
            EXPECT_EQ(Focused()->index_, step.focus);
            EXPECT_EQ(Focused()->strName(), "ROW " + std::to_string(step.focus));
            EXPECT_EQ(Focused()->Object().Name(), fmt::format("UserPackageGame {:03d}", step.focus));
        }
    }

    // An arrow moves the list 7 rows on without the focus; the focused first row stays laid out
    // (what "S" runs), and a row that came into view takes a tap.
    const engine::Vector2 arrow = launcher->ScreenPointOf("Canvas/CommandPostUIPanel/Down Arrow Background/Down Arrow");
    ASSERT_EQ(commandPost->UIOnClick(arrow.x, arrow.y), 1);
    launcher->Step(2);
    EXPECT_FLOAT_EQ(ListY(), 165.0f * 7);
    ASSERT_NE(Focused(), nullptr);
    EXPECT_EQ(Focused()->index_, 0);
    const engine::Vector2 row = launcher->ScreenPointOf(
        "Canvas/CommandPostUIPanel/Tab Background Image/Item View/Viewport/Thumbnail Root/UserPackageGame 012");
    EXPECT_EQ(commandPost->UIOnClick(row.x, row.y), 1);
    EXPECT_EQ(commandPost->nSelectItemIndex, 12);
    EXPECT_LE(commandPost->Items().size(), 26U) << "a view, a page either side and the focused row";
}

// The page's pictures are decoded while the boot and warning pages show, so that its first frame
// decodes none of them: nothing is drawn here, yet they become ready.
TEST_F(CommandPostTest, ThePagesPicturesAreDecodedBeforeItShows)
{
    LauncherFixture fixture;
    fixture.Step(1);
    std::vector<engine::Image*> images;
    fixture.World().FindPath("Canvas/CommandPostUIPanel")->GetComponentsInChildren<engine::Image>(images, true);
    ASSERT_FALSE(images.empty());
    const auto allReady = [&] {
        return std::all_of(images.begin(), images.end(),
                           [](const engine::Image* image) { return !image->sprite || image->sprite->PixelsReady(); });
    };
    EXPECT_TRUE(StepUntil(fixture, allReady, 1000, std::chrono::milliseconds(5)));
    EXPECT_NE(LauncherMainScript::eGAME_STATE, GAME_STATE::COMMANDPOST) << "decoded before the page showed";
}

// With the skip switch on, a title with one variant installed runs it directly.
TEST_F(CommandPostTest, SkippingTheChooserRunsTheOnlyVariant)
{
    plugin.packages.Add("DUEL(SLAVE)", "com.kestrion.game011");
    Start();
    Config::Instance()->SetObjectValue("masterCmdSkip", true);
    Key("D");
    Key("S");
    EXPECT_EQ(commandPost->m_nRet, 0);
    EXPECT_EQ(plugin.packages.runs, Names{"com.kestrion.game011"});
}

}  // namespace

namespace {

// The banner checks the server every 2 s; the first success fetches the notice, whose lines run
// on one line joined by ten blanks. A server that never answers leaves the disconnect text after
// 15 s, whatever an earlier check left there.
TEST(CommandPostBannerTest, TickerTextFromTheServerOrTheDisconnectText)
{
    const std::string tenBlanks(10, ' ');
    {
        contentstest::ServerLink server;
        hosttest::WriteFile(server.catalogue.Folder() / "vlx/notice/Notice.txt", "FIRST LINE\nSECOND LINE\n");
        LauncherFixture launcher;
        server.Attach(launcher);
        launcher.Step(1);
        LauncherMainScript::eGAME_STATE = GAME_STATE::WAITING;
        LauncherUICommandPost* commandPost = LauncherUICommandPost::Instance();
        commandPost->StartShow();
        const std::string expected = "FIRST LINE" + tenBlanks + "SECOND LINE" + tenBlanks;
        ASSERT_TRUE(StepUntil(launcher, [&] { return commandPost->TickerText() == expected; }, 3000,
                              std::chrono::microseconds(1000)))
            << commandPost->TickerText();
        EXPECT_TRUE(commandPost->notice_Flag);
        engine::GameObject* text = launcher.World().FindPath("Canvas/CommandPostUIPanel/NOTICE_Banner/MASK_Content/TXT_Content");
        const float x = text->LocalPosition().x;
        launcher.RunFor(1.0);
        EXPECT_LT(text->LocalPosition().x, x) << "the ticker runs to the left";
        // The end of the list check starts the banner once more; its answer may take a while on a
        // loaded machine, and it hides the loading picture with the same text.
        const engine::GameObject* loading =
            launcher.World().FindPath("Canvas/CommandPostUIPanel/NOTICE_Banner/MASK_Content/Loading_BackIMG");
        EXPECT_TRUE(StepUntil(launcher, [&] { return !loading->ActiveSelf() && commandPost->TickerText() == expected; },
                              3000, std::chrono::microseconds(1000)));
        commandPost->Close();
        launcher.Step(2);
        EXPECT_FALSE(commandPost->notice_Flag);
    }
    {
        // A server that stalls every check: no answer within 15 s.
        contentstest::ServerLink server;
        std::string error;
        server.catalogue.Server().SetFault("/vlx/core/VLX.Netcheck.php", *contentserver::ServerFault::Parse("stall", error));
        LauncherFixture launcher;
        server.Attach(launcher);
        launcher.Step(1);
        LauncherMainScript::eGAME_STATE = GAME_STATE::WAITING;
        ASSERT_TRUE(StepUntilListShown(launcher, 0));
        LauncherUICommandPost* commandPost = LauncherUICommandPost::Instance();
        commandPost->StartShow();
        launcher.RunFor(14.5);
        EXPECT_FALSE(commandPost->notice_Flag);
        EXPECT_TRUE(launcher.World().FindPath("Canvas/CommandPostUIPanel/NOTICE_Banner/MASK_Content/Loading_BackIMG")
                        ->ActiveSelf());
        launcher.RunFor(1.0);
        EXPECT_EQ(commandPost->TickerText(), "INTERNET CONNECTION IS REQUIRED.          인터넷 연결이 필요합니다.");
        EXPECT_TRUE(commandPost->notice_Flag);
        EXPECT_FALSE(launcher.World().FindPath("Canvas/CommandPostUIPanel/NOTICE_Banner/MASK_Content/Loading_BackIMG")
                         ->ActiveSelf());
    }
}

}  // namespace
