// The launcher in a venue, on the real main loop with the fixed clock and a device whose
// installed contents the test writes: every operator page reached with keypad strings alone, the
// row's star toggling its bookmark, the Favorites tab ordered at once, pages going back to the
// command post when nobody touches them, and the attract loop on an idle command post.

#include "ContentsTestSupport.h"

#include "engine/GameObject.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "pages/GameSettingPage.h"
#include "pages/LauncherUIAttractPage.h"
#include "pages/LauncherUINoticePage.h"
#include "pages/LauncherUISettingPage.h"
#include "pages/PrefabPackageItem.h"
#include "shell/IdleWatch.h"
#include "shell/LauncherMainScript.h"
#include "shell/OperatorLock.h"
#include "shell/VenueHours.h"
#include "storage/Config.h"
#include "storage/SecretHash.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace {

using contentstest::Json;
using contentstest::ScriptedPackagesPlugin;
using contentstest::ShownNames;
using contentstest::StepUntilListShown;
using Names = std::vector<std::string>;

const char* StateName(GAME_STATE state)
{
    switch (state) {
    case GAME_STATE::COMMANDPOST:
        return "COMMANDPOST";
    case GAME_STATE::SETTING:
        return "SETTING";
    case GAME_STATE::SENSORCHECK:
        return "SENSORCHECK";
    case GAME_STATE::ACCURACYCHECK:
        return "ACCURACYCHECK";
    case GAME_STATE::PACKAGEMANAGER:
        return "PACKAGEMANAGER";
    case GAME_STATE::USAGE:
        return "USAGE";
    case GAME_STATE::ANNOUNCEMENT:
        return "ANNOUNCEMENT";
    case GAME_STATE::NOTICE:
        return "NOTICE";
    default:
        return "another state";
    }
}

// The venue's times are process-wide settings; each test sets its own and puts the defaults back.
struct VenueTimes {
    VenueTimes(double idleReturn, double attract) { IdleWatch::SetTimes(idleReturn, attract); }
    ~VenueTimes() { IdleWatch::SetTimes(IdleWatch::kDefaultIdleReturnSeconds, IdleWatch::kDefaultAttractSeconds); }
};

// The venue's hours for one test, and the lock's PIN; both are process-wide settings.
struct VenueHoursSet {
    explicit VenueHoursSet(const char* open, const std::string& pin = "")
    {
        std::string error;
        const auto hours = OpeningHours::Parse(open, error);
        EXPECT_TRUE(hours) << error;
        VenueHours::SetHours(hours.value_or(OpeningHours()), "SEE YOU TOMORROW");
        const std::string pinHash = pin.empty() ? "" : SecretHash::Create(pin, SecretHash::kMinIterations)->ToString();
        EXPECT_TRUE(OperatorLock::SetSecrets(pinHash, {}, error)) << error;
    }
    ~VenueHoursSet()
    {
        VenueHours::SetHours(OpeningHours(), "CLOSED");
        std::string error;
        OperatorLock::SetSecrets("", {}, error);
    }
};

int At(int hours, int minutes, int seconds = 0)
{
    return hours * 3600 + minutes * 60 + seconds;
}

int Count(const engine::LogCapture& log, const std::string& part)
{
    int count = 0;
    for (const engine::LogLine& line : log.Lines()) {
        count += line.text.find(part) != std::string::npos ? 1 : 0;
    }
    return count;
}

// A device at its command post with three contents ("BALLOON" bookmarked in the stored list),
// taking keys and taps through the main script as the keypad and the sensor board give them.
class VenueTest : public ::testing::Test {
protected:
    // beforeFirstFrame runs once the launcher exists, before its scene starts.
    void Start(const std::function<void()>& beforeFirstFrame = {})
    {
        for (const char* name : {"ARCHERY", "BALLOON", "CLAY SHOOTING"}) {
            plugin.packages.Add(name, std::string("com.kestrion.") + name);
        }
        LauncherFixture::Options options;
        options.plugin = &plugin;
        options.existingSettings = true;
        launcher = std::make_unique<LauncherFixture>(options);
        Json stored = Json::object();
        stored["qvnd"] = Json::array({Json{{"name", "BALLOON"}, {"package", "com.kestrion.BALLOON"}, {"ver", "1.0.0"},
                                           {"book", true}, {"new", false}}});
        ZRFileManager::Write(ZRFileManager::PackageListPath(), stored.dump());
        if (beforeFirstFrame) {
            beforeFirstFrame();
        }
        launcher->Step(1);
        LauncherMainScript::eGAME_STATE = GAME_STATE::WAITING;
        ASSERT_TRUE(StepUntilListShown(*launcher, 0));
        LauncherMainScript::eGAME_STATE = GAME_STATE::COMMANDPOST;
        LauncherUICommandPost::Instance()->StartShow();
        launcher->OpenInputGate();
        launcher->Step(3);
    }

    void Keys(const std::string& keys)
    {
        launcher->MainScript()->OnKeypadBegan(keys);
        launcher->Step(3);
    }
    void Tap(const std::string& path)
    {
        const engine::Vector2 at = launcher->ScreenPointOf(path);
        launcher->MainScript()->OnTouchesEnded(at.x, at.y);
        launcher->Step(3);
    }
    GAME_STATE State() const { return LauncherMainScript::eGAME_STATE; }
    bool AttractShown() const { return LauncherUIAttractPage::Instance()->GetActive(); }
    PrefabPackageItem* Row(int index) { return LauncherUICommandPost::Instance()->Items()[static_cast<std::size_t>(index)]; }
    std::string RowPath(int index) { return Row(index)->Object().Path(); }
    // What a popup over the page says, for a failure's message.
    std::string PopupShown()
    {
        std::string said;
        for (const char* path : {"Canvas/NoticeUIPanel/Short Notice/Background Image Mask/Short InfoText",
                                 "Canvas/NoticeUIPanel/Long Notice/Scroll View/Viewport/Content/Long Info Text"}) {
            const engine::GameObject* object = launcher->World().FindPath(path);
            if (object && object->ActiveInHierarchy()) {
                said += object->GetComponent<engine::Text>()->text;
            }
        }
        return said;
    }
    bool StoredBookmark(const std::string& name)
    {
        const Json list = contentstest::StoredDocument(ZRFileManager::PackageListPath());
        for (const Json& record : list["qvnd"]) {
            if (record.value("name", "") == name) {
                return record.value("book", false);
            }
        }
        return false;
    }

    ScriptedPackagesPlugin plugin;
    std::unique_ptr<LauncherFixture> launcher;
};

// Every page an operator needs, one after the other, with keypad strings only: each leg starts
// where the previous one ended.
TEST_F(VenueTest, KeypadStringsAloneReachEveryOperatorPage)
{
    VenueTimes times(0, 0);
    Start();
    struct Leg {
        GAME_STATE from;
        Names keys;
        GAME_STATE to;
    };
    const std::vector<Leg> legs{
        {GAME_STATE::COMMANDPOST, {"U", "S"}, GAME_STATE::SETTING},               // banner, gear
        {GAME_STATE::SETTING, {"U", "S"}, GAME_STATE::USAGE},                     // Language up: usage
        {GAME_STATE::USAGE, {"S"}, GAME_STATE::SETTING},
        {GAME_STATE::SETTING, {"D", "D", "D", "D", "S"}, GAME_STATE::PACKAGEMANAGER},  // on to Language, down
        {GAME_STATE::PACKAGEMANAGER, {"U", "S"}, GAME_STATE::SETTING},            // its back button
        // This device has no sensor board: the sensor check opens with its notice, which "S" closes.
        {GAME_STATE::SETTING, {"D", "D", "D", "D", "R", "R", "S", "S"}, GAME_STATE::SENSORCHECK},
        {GAME_STATE::SENSORCHECK, {"SLR"}, GAME_STATE::ACCURACYCHECK},
        {GAME_STATE::ACCURACYCHECK, {"SM", "S"}, GAME_STATE::SENSORCHECK},
        {GAME_STATE::SENSORCHECK, {"SM"}, GAME_STATE::SETTING},
        {GAME_STATE::SETTING, {"D", "S"}, GAME_STATE::COMMANDPOST},               // sensor check row: command post
        {GAME_STATE::COMMANDPOST, {"D", "S"}, GAME_STATE::ANNOUNCEMENT},          // gear, banner
        {GAME_STATE::ANNOUNCEMENT, {"S"}, GAME_STATE::COMMANDPOST},
    };
    for (const Leg& leg : legs) {
        ASSERT_EQ(State(), leg.from) << "expected " << StateName(leg.from) << ", found " << StateName(State());
        std::string trail;
        for (const std::string& keys : leg.keys) {
            Keys(keys);
            trail += keys + " ";
        }
        launcher->Step(3);
        ASSERT_EQ(State(), leg.to) << StateName(leg.from) << " + " << trail << "reached " << StateName(State())
                                   << ", not " << StateName(leg.to);
    }

    // The screen size row: above save, so "U" twice from Language; "R" moves the size and "S"
    // switches it on. These settings are for 27 inch (type 4, the last toggle, which the keys
    // pass over), so "R" wraps to the first toggle, 20 inch (type 2).
    Keys("U");
    Keys("S");
    ASSERT_EQ(State(), GAME_STATE::SETTING);
    GameSettingPage* page = GameSettingPage::Instance();
    page->nSelectIndex = GameSettingRows::Language;
    ASSERT_EQ(page->ScreenType(), 4);
    for (const char* keys : {"U", "U", "R", "S"}) {
        Keys(keys);
    }
    EXPECT_EQ(page->nSelectIndex, GameSettingRows::ScreenSize);
    EXPECT_EQ(page->ScreenType(), 2);
}

// A tap or a shot on a row's star flips that content's bookmark and keeps it stored; the content
// does not start. Favorites, the tab the command post opens on, shows the bookmarked one first.
TEST_F(VenueTest, TheStarTogglesTheBookmarkAndFavoritesStartOrdered)
{
    VenueTimes times(0, 0);
    Start();
    EXPECT_EQ(LauncherUICommandPost::Instance()->nSelectTabIndex, 1);
    EXPECT_EQ(ShownNames(), (Names{"BALLOON", "ARCHERY", "CLAY SHOOTING"}));

    ASSERT_EQ(Row(1)->strName(), "ARCHERY");
    Tap(RowPath(1) + "/Bookmark Image");
    EXPECT_TRUE(Row(1)->bookmark);
    EXPECT_TRUE(StoredBookmark("ARCHERY"));
    Tap(RowPath(0) + "/Bookmark Image");
    EXPECT_FALSE(Row(0)->bookmark);
    EXPECT_FALSE(StoredBookmark("BALLOON"));
    // A shot, as the sensor board reports it (y from the top edge, negated), on the star again.
    const engine::Vector2 star = launcher->ScreenPointOf(RowPath(1) + "/Bookmark Image");
    launcher->MainScript()->OnTouchesEndedPort(star.x, star.y - static_cast<float>(engine::World::kScreenHeight));
    launcher->Step(3);
    EXPECT_FALSE(Row(1)->bookmark);
    EXPECT_FALSE(StoredBookmark("ARCHERY"));
    launcher->RunFor(5);
    EXPECT_TRUE(plugin.packages.runs.empty()) << "a star never starts its content";
    EXPECT_EQ(State(), GAME_STATE::COMMANDPOST);

    // The row beside its star still runs the content.
    Tap(RowPath(2) + "/Thumbnail Image");
    EXPECT_EQ(plugin.packages.runs, (Names{"com.kestrion.CLAY SHOOTING"}));
}

// Every page but the command post goes back to it after 2 minutes without input, a question
// answered with its safe choice; input meanwhile starts the time again, and 0 switches it off.
TEST_F(VenueTest, PagesLeftAloneGoBackToTheCommandPost)
{
    VenueTimes times(120, 0);
    Start();
    struct Case {
        const char* name;
        Names keys;  // from the command post, focus on the banner
        GAME_STATE reached;
    };
    const std::vector<Case> cases{
        {"settings", {"U", "S"}, GAME_STATE::SETTING},
        {"usage", {"U", "S", "U", "S"}, GAME_STATE::USAGE},
        // With the sensor board's notice closed on the way, and again on the way back.
        {"accuracy check", {"U", "S", "U", "U", "U", "U", "R", "S", "S", "SLR"}, GAME_STATE::ACCURACYCHECK},
        {"announcements", {"S"}, GAME_STATE::ANNOUNCEMENT},
        // The setting reset's question: left alone it is answered NO, so nothing is reset.
        {"setting reset question", {"U", "S", "U", "U", "U", "U", "S"}, GAME_STATE::NOTICE},
    };
    Config::Instance()->SetObjectValue("effectvolume", 35);
    for (const Case& c : cases) {
        ASSERT_EQ(State(), GAME_STATE::COMMANDPOST) << c.name;
        LauncherUICommandPost::Instance()->nSelectIndex = 1;
        Keys("U");  // the banner
        for (const std::string& keys : c.keys) {
            Keys(keys);
        }
        ASSERT_EQ(State(), c.reached) << c.name << ": reached " << StateName(State());
        launcher->RunFor(60);
        Keys("L");  // any input starts the two minutes again
        launcher->RunFor(118);
        EXPECT_EQ(State(), c.reached) << c.name << " stays while the two minutes run";
        launcher->RunFor(3);
        EXPECT_EQ(State(), GAME_STATE::COMMANDPOST) << c.name << ": still " << StateName(State());
        EXPECT_TRUE(LauncherUICommandPost::Instance()->GetActive()) << c.name;
    }
    EXPECT_EQ(Config::Instance()->GetValueInt("effectvolume"), 35) << "the reset question was answered NO";
    EXPECT_TRUE(launcher->Log().Contains("Idle: back at the command post after 12"));

    IdleWatch::SetTimes(0, 0);
    LauncherUICommandPost::Instance()->nSelectIndex = 1;
    Keys("U");
    Keys("S");
    ASSERT_EQ(State(), GAME_STATE::ANNOUNCEMENT);
    launcher->RunFor(600);
    EXPECT_EQ(State(), GAME_STATE::ANNOUNCEMENT) << "0 switches the return off";
}

// Five minutes without input on the command post start the attract loop: each content in turn,
// changing every 8 s. Any key, tap or shot ends it and goes no further; nothing starts from it.
TEST_F(VenueTest, TheAttractLoopShowsTheContentsAndTheInputThatEndsItGoesNoFurther)
{
    VenueTimes times(120, 300);
    Start();
    launcher->RunFor(295);
    EXPECT_FALSE(AttractShown());
    launcher->RunFor(6);
    ASSERT_TRUE(AttractShown());
    LauncherUIAttractPage* attract = LauncherUIAttractPage::Instance();
    const auto text = [this](const char* child) {
        return launcher->World().FindPath(std::string("Canvas/AttractUIPanel/") + child)->GetComponent<engine::Text>()->text;
    };
    EXPECT_EQ(attract->ShownName(), "BALLOON");
    EXPECT_EQ(text("Version Text"), "VER 1.0.0");
    EXPECT_EQ(text("Press Text"), "PRESS ANY BUTTON");
    Names seen{attract->ShownName()};
    for (int change = 0; change < 3; ++change) {
        launcher->RunFor(8);
        seen.push_back(attract->ShownName());
    }
    EXPECT_EQ(seen, (Names{"BALLOON", "ARCHERY", "CLAY SHOOTING", "BALLOON"})) << "every 8 s, then round again";

    // The key ends the loop and does not reach the command post (whose "S" would run a content).
    LauncherUICommandPost* commandPost = LauncherUICommandPost::Instance();
    commandPost->nSelectIndex = 1;
    const int focusBefore = commandPost->nSelectItemIndex;
    Keys("S");
    EXPECT_FALSE(AttractShown());
    EXPECT_EQ(commandPost->nSelectItemIndex, focusBefore);
    EXPECT_EQ(commandPost->Proc(), 0);

    // So does a tap on a row, or a shot.
    launcher->RunFor(301);
    ASSERT_TRUE(AttractShown());
    Tap(RowPath(0) + "/Thumbnail Image");
    EXPECT_FALSE(AttractShown());
    launcher->RunFor(301);
    ASSERT_TRUE(AttractShown());
    launcher->MainScript()->OnTouchesEndedPort(540, -960);
    launcher->Step(3);
    EXPECT_FALSE(AttractShown());
    launcher->RunFor(5);
    EXPECT_TRUE(plugin.packages.runs.empty());
    EXPECT_EQ(State(), GAME_STATE::COMMANDPOST);

    // The next input reaches the page again.
    Keys("S");
    EXPECT_EQ(plugin.packages.runs.size(), 1U);
}

// On a fixed local clock: at 22:00 the closed page covers the command post; shots and taps start
// nothing; "S" asks for the operator's PIN and the right one opens the settings; the update check
// runs once, within 30 minutes of closing; at 09:00 the command post is back.
TEST_F(VenueTest, OutsideTheOpeningHoursTheClosedPageKeepsTheCommandPost)
{
    VenueTimes times(120, 0);
    VenueHoursSet venue("09:00-22:00", "4711");
    int clockAtZero = At(21, 59, 30);
    Start([&] {
        // A lock that has been in use: a PIN with no lock document at all is refused once.
        ZRFileManager::Write(ZRFileManager::OutputDir() / "operatorLock.bin", std::string("{\"failures\":0}"));
        VenueHours::Instance()->LocalSecondOfDay = [&] {
            return clockAtZero + static_cast<int>(launcher->World().Time());
        };
    });
    const auto closedPageShown = [this] { return launcher->World().FindPath("Canvas/ClosedUIPanel")->ActiveInHierarchy(); };
    const auto text = [this](const char* child) {
        return launcher->World().FindPath(std::string("Canvas/ClosedUIPanel/") + child)->GetComponent<engine::Text>()->text;
    };
    EXPECT_FALSE(closedPageShown());
    const double closing = At(22, 0) - clockAtZero;
    launcher->RunFor(closing - launcher->World().Time() - 1);
    EXPECT_FALSE(closedPageShown()) << "open until 22:00";
    launcher->RunFor(2);
    ASSERT_TRUE(closedPageShown());
    EXPECT_EQ(text("Closed Text"), "SEE YOU TOMORROW");
    EXPECT_EQ(text("Opens Text"), "OPENS AT 09:00");
    ASSERT_TRUE(VenueHours::Instance()->fUpdateDelay);
    const double delay = *VenueHours::Instance()->fUpdateDelay;
    EXPECT_GE(delay, 0.0);
    EXPECT_LT(delay, 1800.0);

    // Nothing on the command post reacts: a tap on a row, a shot, the select key of a row.
    LauncherUICommandPost::Instance()->nSelectIndex = 1;
    Tap(RowPath(1) + "/Bookmark Image");
    Tap(RowPath(2) + "/Thumbnail Image");
    launcher->MainScript()->OnTouchesEndedPort(540, -960);
    Keys("D");
    launcher->RunFor(3);
    EXPECT_TRUE(plugin.packages.runs.empty());
    EXPECT_FALSE(Row(1)->bookmark);
    EXPECT_EQ(State(), GAME_STATE::COMMANDPOST) << PopupShown();

    // The operator's PIN on the PIN page over the closed page opens the settings.
    Keys("S");
    ASSERT_EQ(State(), GAME_STATE::OPERATORLOCK);
    EXPECT_TRUE(closedPageShown());
    for (const char* key : {"4", "7", "1", "1", "Ok"}) {
        Tap(std::string("Canvas/OperatorLockUIPanel/Pin Pad/Pin Key ") + key);
    }
    for (int frame = 0; frame < 20000 && OperatorLock::Instance()->IsChecking(); ++frame) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        launcher->Step(1);
    }
    launcher->Step(3);
    ASSERT_EQ(State(), GAME_STATE::SETTING);
    EXPECT_FALSE(closedPageShown());
    LauncherUISettingPage::Instance()->SetProc(1);
    launcher->Step(3);
    ASSERT_EQ(State(), GAME_STATE::COMMANDPOST);
    EXPECT_TRUE(closedPageShown());

    // The update check: once, at the delay (or as soon as the device is idle after it).
    const std::string started = "Venue: the update check of the closed hours starts";
    const double checkAt = closing + delay;
    if (launcher->World().Time() < checkAt - 1) {
        launcher->RunFor(checkAt - 1 - launcher->World().Time());
        EXPECT_EQ(Count(launcher->Log(), started), 0);
        launcher->RunFor(2);
    }
    EXPECT_EQ(Count(launcher->Log(), started), 1);
    launcher->RunFor(closing + 1900 - launcher->World().Time());
    EXPECT_EQ(Count(launcher->Log(), started), 1);
    EXPECT_EQ(Count(launcher->Log(), "Update Check!"), 1);

    // The next morning.
    ASSERT_EQ(State(), GAME_STATE::COMMANDPOST) << PopupShown();
    clockAtZero = At(8, 59, 58) - static_cast<int>(launcher->World().Time());
    launcher->Step(3);
    EXPECT_TRUE(closedPageShown());
    launcher->RunFor(3);
    EXPECT_FALSE(closedPageShown());
    EXPECT_TRUE(launcher->Log().Contains("Venue: open at 09:00"));
    Tap(RowPath(2) + "/Thumbnail Image");
    EXPECT_EQ(plugin.packages.runs.size(), 1U);
}

}  // namespace
