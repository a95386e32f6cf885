// The operator lock on the whole launcher: with a PIN or a staff card configured, the settings
// button, "SLR" and the settings' resets and package manager first show the PIN page; the PIN is
// entered by taps or by the keypad, a staff card read from the keypad line unlocks, the lock
// closes again at the command post and after 2 minutes without input, and five wrong PINs refuse
// the PIN for 5 minutes across restarts. With nothing configured nothing asks. The checks run
// beside the frame loop, one at a time.

#include "support/LauncherFixture.h"
#include "support/TempDir.h"

#include "DeviceSimulator.h"

#include "device/ZRSerialInterface.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "pages/LauncherUICommandPost.h"
#include "pages/LauncherUINoticePage.h"
#include "pages/LauncherUIOperatorLockPage.h"
#include "pages/LauncherUISettingPage.h"
#include "shell/IdleWatch.h"
#include "shell/LauncherMainScript.h"
#include "shell/OperatorLock.h"
#include "shell/ZRTime.h"
#include "storage/SecretHash.h"
#include "storage/ZRFileManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

namespace {

using devsim::DeviceSimulator;
using devsim::Line;

const std::string kPin = "4711";
const std::string kCard = "04A3B2C1D5";  // what the keypad line sends after "!"
const std::string kSettingRows = "Canvas/Setting Panel/GameSettingPanel/";
const std::string kPinPage = "Canvas/OperatorLockUIPanel/";
const std::string kNoticeBack = "Canvas/NoticeUIPanel/Short Notice/Background Image Mask/Button GameObjects/Back Button";

// The lock's secrets are process-wide, as the deployment settings are; each test sets its own
// and leaves the lock off for the next. The fewest iterations keep the checks quick.
class Secrets {
public:
    Secrets(bool pin, bool card)
        : Secrets(pin ? SecretHash::Create(kPin, SecretHash::kMinIterations)->ToString() : "", card)
    {
    }
    Secrets(const std::string& pinHash, bool card)
    {
        std::string error;
        std::vector<std::string> cards;
        if (card) {
            cards.push_back(SecretHash::Create(kCard, SecretHash::kMinIterations)->ToString());
        }
        EXPECT_TRUE(OperatorLock::SetSecrets(pinHash, cards, error)) << error;
    }
    ~Secrets()
    {
        std::string error;
        OperatorLock::SetSecrets("", {}, error);
    }
    Secrets(const Secrets&) = delete;
    Secrets& operator=(const Secrets&) = delete;
};

// The venue's idle return and attract loop off for one test (they are process-wide settings).
struct IdleOff {
    IdleOff() { IdleWatch::SetTimes(0, 0); }
    ~IdleOff() { IdleWatch::SetTimes(IdleWatch::kDefaultIdleReturnSeconds, IdleWatch::kDefaultAttractSeconds); }
};

// The lock's own log lines (other lines hold random folder names).
std::vector<std::string> LockLines(LauncherFixture& launcher)
{
    std::vector<std::string> lines;
    for (const engine::LogLine& line : launcher.Log().Lines()) {
        if (line.text.starts_with("Operator lock:")) {
            lines.push_back(line.text);
        }
    }
    EXPECT_FALSE(lines.empty());
    return lines;
}

LauncherFixture::Options AtStorage(const std::filesystem::path& storage)
{
    LauncherFixture::Options options;
    options.existingSettings = true;
    options.storage = storage;
    return options;
}

std::filesystem::path LockDocument()
{
    return ZRFileManager::OutputDir() / "operatorLock.bin";
}

// A launcher at its command post, taking taps and keys through the main script. Unless told
// otherwise it is a device whose lock has been used before (it has its lock document), as the
// lock refuses the PIN once on a device where the document is missing.
class LockedLauncher {
public:
    explicit LockedLauncher(LauncherFixture::Options options, bool lockUsedBefore = true)
        : launcher(std::move(options))
    {
        if (lockUsedBefore && !std::filesystem::exists(LockDocument())) {
            EXPECT_TRUE(ZRFileManager::Write(LockDocument(), "{\"failures\":0}"));
        }
        launcher.Step(1);
        LauncherMainScript::eGAME_STATE = GAME_STATE::COMMANDPOST;
        LauncherUICommandPost::Instance()->StartShow();
        launcher.OpenInputGate();
    }

    LauncherMainScript& Script() { return *launcher.MainScript(); }
    void Tap(const std::string& path)
    {
        const engine::Vector2 at = launcher.ScreenPointOf(path);
        Script().OnTouchesEnded(at.x, at.y);
        launcher.Step(2);
    }
    void Keys(const std::string& keys)
    {
        Script().OnKeypadBegan(keys);
        launcher.Step(1);
    }
    // A check runs on the lock's worker: frames go on until its result is in. The pause before
    // each frame leaves the worker the processor on a busy machine; the limit is far beyond any
    // check of these tests, so only a check that never ends reaches it.
    void AwaitCheck()
    {
        for (int frame = 0; frame < 20000 && OperatorLock::Instance()->IsChecking(); ++frame) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            launcher.Step(1);
        }
        ASSERT_FALSE(OperatorLock::Instance()->IsChecking()) << "the check never ended";
    }
    void TapPin(const std::string& pin)
    {
        for (char digit : pin) {
            Tap(kPinPage + "Pin Pad/Pin Key " + digit);
        }
        Tap(kPinPage + "Pin Pad/Pin Key Ok");
        AwaitCheck();
    }
    void TapSettingsButton() { Tap("Canvas/CommandPostUIPanel/Setting Image"); }
    bool PinPageShown() { return LauncherUIOperatorLockPage::Instance()->GetActive(); }
    std::string Message() { return launcher.World().FindPath(kPinPage + "Message Text")->GetComponent<engine::Text>()->text; }
    std::string LockOutText()
    {
        return launcher.World().FindPath(kPinPage + "Lock Out Plate/Lock Out Text")->GetComponent<engine::Text>()->text;
    }
    bool LockOutShown() { return launcher.World().FindPath(kPinPage + "Lock Out Plate")->ActiveSelf(); }
    GAME_STATE State() const { return LauncherMainScript::eGAME_STATE; }
    void BackToCommandPost()
    {
        LauncherUISettingPage::Instance()->SetProc(1);
        launcher.Step(2);
        ASSERT_EQ(State(), GAME_STATE::COMMANDPOST);
    }

    LauncherFixture launcher;
};

TEST(OperatorLockTest, TheSettingsButtonAsksAndOnlyTheRightPinOpensTheSettings)
{
    Secrets secrets(true, false);
    TempDir storage;
    LockedLauncher device(AtStorage(storage.Path()));

    device.TapSettingsButton();
    ASSERT_TRUE(device.PinPageShown());
    EXPECT_EQ(device.State(), GAME_STATE::OPERATORLOCK);
    EXPECT_EQ(device.Message(), "ENTER THE OPERATOR PIN\nOR PRESENT A STAFF CARD");

    device.TapPin("1234");
    device.launcher.Step(5);
    EXPECT_TRUE(device.PinPageShown());
    EXPECT_EQ(device.State(), GAME_STATE::OPERATORLOCK) << "the settings stay closed";
    EXPECT_EQ(device.Message(), "WRONG PIN  (1 OF 5)");

    device.TapPin(kPin);
    EXPECT_FALSE(device.PinPageShown());
    EXPECT_EQ(device.State(), GAME_STATE::SETTING);
    EXPECT_TRUE(device.launcher.World().FindByName("Setting Panel")->ActiveSelf());

    // Back at the command post the lock is closed again; this time the keypad enters the PIN:
    // up four times gives 4, right adds a digit, and so on; "S" confirms.
    device.BackToCommandPost();
    device.TapSettingsButton();
    ASSERT_TRUE(device.PinPageShown());
    for (const char* key : {"U", "U", "U", "U", "R", "D", "D", "D", "R", "U", "R", "U", "S"}) {
        device.Keys(key);
    }
    device.AwaitCheck();
    EXPECT_EQ(device.State(), GAME_STATE::SETTING);

    // Times are logged, the secrets never.
    EXPECT_TRUE(device.launcher.Log().Contains("Operator lock: wrong PIN (1 of 5) at "));
    EXPECT_TRUE(device.launcher.Log().Contains("Operator lock: unlocked with the PIN at "));
    EXPECT_TRUE(device.launcher.Log().Contains("Operator lock: locked again (back at the command post) at "));
    for (const std::string& line : LockLines(device.launcher)) {
        EXPECT_EQ(line.find(kPin), std::string::npos) << line;
        EXPECT_EQ(line.find("1234"), std::string::npos) << line;
    }
}

TEST(OperatorLockTest, SlrAsksAndBackLeavesTheLauncherRunning)
{
    Secrets secrets(true, false);
    TempDir storage;
    LockedLauncher device(AtStorage(storage.Path()));

    device.Keys("SLR");
    ASSERT_TRUE(device.PinPageShown());
    device.Keys("SM");
    EXPECT_FALSE(device.PinPageShown());
    EXPECT_EQ(device.State(), GAME_STATE::COMMANDPOST);
    EXPECT_FALSE(device.launcher.World().QuitRequested());

    device.Keys("SLR");
    device.TapPin(kPin);
    device.launcher.Step(2);
    EXPECT_TRUE(device.launcher.World().QuitRequested());
}

// Inside the settings the resets and the package manager need the lock open: it stays open while
// the operator works and closes after 2 minutes without a tap or key.
TEST(OperatorLockTest, TwoMinutesWithoutInputCloseTheLock)
{
    Secrets secrets(true, false);
    TempDir storage;
    LockedLauncher device(AtStorage(storage.Path()));
    device.TapSettingsButton();
    device.TapPin(kPin);
    ASSERT_EQ(device.State(), GAME_STATE::SETTING);

    device.launcher.RunFor(100);
    device.Tap(kSettingRows + "Shot Size/Shot Slider Up");
    device.launcher.RunFor(100);
    device.Tap(kSettingRows + "Factory Reset/Factory Btn");
    EXPECT_FALSE(device.PinPageShown()) << "the tap 100 s ago kept the lock open";
    EXPECT_EQ(device.State(), GAME_STATE::NOTICE);
    device.launcher.RunFor(1);  // the question's popup grows in
    device.Tap(kNoticeBack);
    ASSERT_EQ(device.State(), GAME_STATE::SETTING);

    device.launcher.RunFor(121);
    EXPECT_TRUE(device.launcher.Log().Contains("Operator lock: locked again (2 minutes without input) at "));
    EXPECT_EQ(device.State(), GAME_STATE::COMMANDPOST) << "settings left alone close with the lock";
    EXPECT_FALSE(device.launcher.World().FindByName("Setting Panel")->ActiveSelf());
    device.TapSettingsButton();
    EXPECT_TRUE(device.PinPageShown());
}

// With the venue's idle return off, a page reached from the settings stays while the operator is
// on it; coming back to the settings after the lock has closed leads to the command post.
TEST(OperatorLockTest, BackFromThePackageManagerAfterTheLockClosedLeadsToTheCommandPost)
{
    Secrets secrets(true, false);
    IdleOff idleOff;
    TempDir storage;
    LockedLauncher device(AtStorage(storage.Path()));
    device.TapSettingsButton();
    device.TapPin(kPin);
    device.Tap(kSettingRows + "Package Manager/Package");
    ASSERT_EQ(device.State(), GAME_STATE::PACKAGEMANAGER) << "the lock is open: nothing asks";

    device.launcher.RunFor(121);
    EXPECT_EQ(device.State(), GAME_STATE::PACKAGEMANAGER);
    device.Tap("Canvas/PackageManagerUIPanel/Back Image");
    device.launcher.Step(3);
    EXPECT_EQ(device.State(), GAME_STATE::COMMANDPOST);
}

TEST(OperatorLockTest, FiveWrongPinsLockThePinOutForFiveMinutesAcrossRestarts)
{
    Secrets secrets(true, false);
    IdleOff idleOff;  // the PIN page waits out the lock-out
    TempDir storage;
    {
        LockedLauncher device(AtStorage(storage.Path()));
        device.TapSettingsButton();
        for (int i = 0; i < 3; ++i) {
            device.TapPin("0000");
        }
        EXPECT_EQ(device.Message(), "WRONG PIN  (3 OF 5)");
    }
    {
        LockedLauncher device(AtStorage(storage.Path()));
        device.TapSettingsButton();
        device.TapPin("0000");
        EXPECT_EQ(device.Message(), "WRONG PIN  (4 OF 5)") << "the count survived the restart";
        device.TapPin("0000");
        EXPECT_TRUE(device.LockOutShown());
        EXPECT_EQ(device.LockOutText(), "TOO MANY WRONG PINS\nTRY AGAIN IN 5:00");
        EXPECT_EQ(device.Message(), "PRESENT A STAFF CARD");
        EXPECT_TRUE(device.launcher.Log().Contains("Operator lock: locked out for 5 minutes after 5 wrong PINs or unknown cards at "));
        EXPECT_FALSE(device.launcher.World().FindPath(kPinPage + "Digits")->ActiveSelf());
        EXPECT_FALSE(device.launcher.World().FindPath(kPinPage + "Pin Pad")->ActiveSelf());
    }
    LockedLauncher device(AtStorage(storage.Path()));
    device.TapSettingsButton();
    ASSERT_TRUE(device.PinPageShown());
    EXPECT_TRUE(device.LockOutShown());
    EXPECT_EQ(device.LockOutText().rfind("TOO MANY WRONG PINS\nTRY AGAIN IN ", 0), 0U) << device.LockOutText();
    device.Keys("S");
    device.TapPin(kPin);
    EXPECT_EQ(device.State(), GAME_STATE::OPERATORLOCK) << "even the right PIN is refused";

    device.launcher.RunFor(301);
    EXPECT_FALSE(device.LockOutShown());
    EXPECT_EQ(device.Message(), "ENTER THE OPERATOR PIN\nOR PRESENT A STAFF CARD");
    device.TapPin(kPin);
    EXPECT_EQ(device.State(), GAME_STATE::SETTING);
}

// Each lock-out in a row is twice the one before, up to an hour; an unlock starts again at 5 minutes.
TEST(OperatorLockTest, EachLockOutIsTwiceTheLastUpToAnHour)
{
    Secrets secrets(true, false);
    IdleOff idleOff;  // the PIN page waits out the lock-outs
    const auto lockOut = [](LockedLauncher& device) {
        for (int i = 0; i < OperatorLock::kMaxFailures; ++i) {
            device.TapPin("0000");
        }
        device.launcher.Step(1);
        return device.LockOutText();
    };
    {
        TempDir storage;
        LockedLauncher device(AtStorage(storage.Path()));
        device.TapSettingsButton();
        EXPECT_EQ(lockOut(device), "TOO MANY WRONG PINS\nTRY AGAIN IN 5:00");
        device.launcher.RunFor(301);
        EXPECT_EQ(lockOut(device), "TOO MANY WRONG PINS\nTRY AGAIN IN 10:00");
        device.launcher.RunFor(598);
        EXPECT_TRUE(device.LockOutShown()) << "10 minutes, not 5";
        device.launcher.RunFor(3);
        device.TapPin(kPin);
        ASSERT_EQ(device.State(), GAME_STATE::SETTING);
        device.BackToCommandPost();
        device.TapSettingsButton();
        EXPECT_EQ(lockOut(device), "TOO MANY WRONG PINS\nTRY AGAIN IN 5:00") << "the unlock started again";
    }
    // The lock-outs so far are kept with the count, so a restart does not shorten the next one.
    const struct {
        const char* lockOuts;
        const char* next;
    } stored[] = {{"0", "5:00"},  {"1", "10:00"}, {"2", "20:00"}, {"3", "40:00"},
                  {"4", "60:00"}, {"5", "60:00"}, {"99", "60:00"}};
    for (const auto& row : stored) {
        SCOPED_TRACE(row.lockOuts);
        TempDir storage;
        LauncherFixture::Options options = AtStorage(storage.Path());
        {
            LauncherFixture writer(options);
            ASSERT_TRUE(ZRFileManager::Write(LockDocument(), std::string("{\"failures\":0,\"lockOuts\":") +
                                                                 row.lockOuts + ",\"lockedUntil\":null}"));
        }
        LockedLauncher device(options);
        device.TapSettingsButton();
        EXPECT_EQ(lockOut(device), std::string("TOO MANY WRONG PINS\nTRY AGAIN IN ") + row.next);
    }
}

// Unknown cards are tried like PINs: they count towards the same lock-out.
TEST(OperatorLockTest, UnknownCardsCountLikeWrongPins)
{
    Secrets secrets(true, true);
    TempDir storage;
    LockedLauncher device(AtStorage(storage.Path()));
    device.TapSettingsButton();
    device.TapPin("0000");
    device.TapPin("0000");
    for (int card = 1; card <= 3; ++card) {
        OperatorLock::Instance()->StartCardCheck("UNKNOWN" + std::to_string(card), [](OperatorLock::Result) {});
        device.AwaitCheck();
    }
    device.launcher.Step(1);
    EXPECT_TRUE(device.LockOutShown());
    EXPECT_EQ(device.LockOutText(), "TOO MANY WRONG PINS\nTRY AGAIN IN 5:00");
    EXPECT_TRUE(device.launcher.Log().Contains("Operator lock: unknown card (3 of 5) at "));
    EXPECT_TRUE(device.launcher.Log().Contains("Operator lock: unknown card (5 of 5) at "));
    device.TapPin(kPin);
    EXPECT_EQ(device.State(), GAME_STATE::OPERATORLOCK) << "the right PIN waits for the lock-out's end";
}

// A lock document that is damaged or gone during a lock-out never lets the right PIN in at the
// next start: damaged, the longest lock-out holds; gone, the PIN is refused once and the next
// lock-out is the longest.
TEST(OperatorLockTest, ADamagedOrDeletedLockDocumentKeepsThePinRefused)
{
    IdleOff idleOff;  // the PIN page waits out the lock-out
    const struct {
        const char* name;
        std::function<void()> harm;
        const char* shown;
        int wait;                 // until the lock-out has ended; 0: not waited for
        const char* nextLockOut;  // after the wait
    } cases[] = {
        {"damaged", [] { ASSERT_TRUE(ZRFileManager::Write(LockDocument(), "not a document at all")); }, "60:00", 0, ""},
        {"deleted",
         [] {
             // After the lock-out's own save has reached the disk.
             ZRFileManager::FinishWrites();
             std::filesystem::remove(LockDocument());
         },
         "5:00", 301, "60:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Secrets secrets(true, false);
        TempDir storage;
        {
            LockedLauncher device(AtStorage(storage.Path()));
            device.TapSettingsButton();
            for (int i = 0; i < OperatorLock::kMaxFailures; ++i) {
                device.TapPin("0000");
            }
            ASSERT_TRUE(device.LockOutShown());
            c.harm();
        }
        LockedLauncher device(AtStorage(storage.Path()), false);
        device.TapSettingsButton();
        ASSERT_TRUE(device.PinPageShown());
        EXPECT_TRUE(device.LockOutShown());
        EXPECT_EQ(device.LockOutText(), std::string("TOO MANY WRONG PINS\nTRY AGAIN IN ") + c.shown);
        device.TapPin(kPin);
        EXPECT_EQ(device.State(), GAME_STATE::OPERATORLOCK);
        if (c.wait == 0) {
            continue;
        }
        device.launcher.RunFor(c.wait);
        ASSERT_FALSE(device.LockOutShown());
        for (int i = 0; i < OperatorLock::kMaxFailures; ++i) {
            device.TapPin("0000");
        }
        device.launcher.Step(1);
        EXPECT_EQ(device.LockOutText(), std::string("TOO MANY WRONG PINS\nTRY AGAIN IN ") + c.nextLockOut);
    }
}

// The lock's document as another program or a hand edit may leave it: every stored number is
// brought within the lock's rules before it is counted with or turned into a time.
TEST(OperatorLockTest, StoredNumbersOutsideTheLocksRulesAreBroughtWithinThem)
{
    Secrets secrets(true, false);
    struct Case {
        std::string failures;
        std::string lockedUntil;  // "now+N" is N seconds from the lock's clock
        int expectedFailures;
        std::int64_t expectedSeconds;
    };
    const Case cases[] = {
        {"0", "9223372036854775807", 0, 300},   // the far future: locked, for at most 5 minutes
        {"0", "18446744073709551615", 0, 300},  // beyond any 64-bit signed number
        {"0", "-9223372036854775808", 0, 0},    // the far past: not locked
        {"0", "1e300", 0, 0},                   // not a whole number: not read
        {"0", "now+10", 0, 10},
        {"9223372036854775807", "null", 4, 0},  // one wrong PIN short of the lock-out
        {"18446744073709551615", "null", 4, 0},
        {"-2147483649", "null", 0, 0},
    };
    for (const Case& c : cases) {
        TempDir storage;
        LauncherFixture launcher(AtStorage(storage.Path()));
        launcher.Step(1);
        std::string until = c.lockedUntil;
        if (until.starts_with("now+")) {
            const auto now = std::chrono::floor<std::chrono::seconds>(ZRTime::Instance()->GetTime());
            until = std::to_string(now.time_since_epoch().count() + std::stoll(until.substr(4)));
        }
        ASSERT_TRUE(ZRFileManager::Write(ZRFileManager::OutputDir() / "operatorLock.bin",
                                         "{\"failures\":" + c.failures + ",\"lockedUntil\":" + until + "}"));
        OperatorLock& lock = *OperatorLock::Instance();
        EXPECT_EQ(lock.Failures(), c.expectedFailures) << c.failures;
        const std::int64_t remaining = lock.LockOutRemaining().count();
        // The stored end is a whole second, the clock is not: a lock-out ends within its second.
        EXPECT_LE(remaining, c.expectedSeconds) << c.lockedUntil;
        EXPECT_GE(remaining, std::max<std::int64_t>(0, c.expectedSeconds - 1)) << c.lockedUntil;
    }
}

// The keypad's card reader on the device simulator's keypad line, found by the port scan.
TEST(OperatorLockTest, AStaffCardOnTheKeypadLineUnlocksEvenDuringALockOut)
{
    Secrets secrets(true, true);
    TempDir links;
    DeviceSimulator::Options simOptions;
    simOptions.linkDir = links.Path();
    simOptions.profileDir = std::filesystem::path(VLX_SOURCE_DIR) / "resources/Config";
    DeviceSimulator sim(simOptions);
    std::string error;
    ASSERT_TRUE(sim.Start(error)) << error;
    TempDir storage;
    LauncherFixture::Options options = AtStorage(storage.Path());
    options.serialPorts = {sim.LinkPath(Line::Sensor).string(), sim.LinkPath(Line::Keypad).string()};
    LockedLauncher device(options);
    const auto runUntil = [&](const std::function<bool()>& condition) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition() && std::chrono::steady_clock::now() < end) {
            device.launcher.Step(1);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        return condition();
    };
    ASSERT_TRUE(runUntil([] { return ZRSerialInterface::Instance()->bIsConnectKeypad.load(); }));

    device.TapSettingsButton();
    for (int i = 0; i < OperatorLock::kMaxFailures; ++i) {
        device.TapPin("9999");
    }
    ASSERT_TRUE(device.LockOutShown());

    ASSERT_TRUE(sim.Card("0000000001"));
    ASSERT_TRUE(runUntil([&] { return device.Message() == "THIS CARD IS NOT A STAFF CARD"; })) << device.Message();
    device.launcher.Step(30);
    EXPECT_EQ(device.Message(), "THIS CARD IS NOT A STAFF CARD") << "the count-down does not hide it";
    EXPECT_EQ(device.State(), GAME_STATE::OPERATORLOCK);

    ASSERT_TRUE(sim.Card(kCard));
    ASSERT_TRUE(runUntil([&] { return device.State() == GAME_STATE::SETTING; }));
    EXPECT_FALSE(device.PinPageShown());
    EXPECT_TRUE(device.launcher.Log().Contains("Operator lock: unknown card at "));
    EXPECT_TRUE(device.launcher.Log().Contains("Operator lock: unlocked with a staff card at "));
    for (const std::string& line : LockLines(device.launcher)) {
        EXPECT_EQ(line.find(kCard), std::string::npos) << line;
    }
}

engine::Routine CountFrames(int& frames)
{
    for (;;) {
        co_await engine::NextFrame{};
        ++frames;
    }
}

// The hash of a PIN runs beside the frame loop: frames and routines go on between the confirm and
// the result, and the page says it is checking. What arrives meanwhile (another confirm, digits,
// a staff card, "back") starts no second check and cannot drop the first before it is counted.
TEST(OperatorLockTest, TheFrameLoopGoesOnWhileAPinIsChecked)
{
    // Five times the device's iterations keep the check running for many frames; written by hand,
    // as no PIN gives this hash, so the test does not pay for making it.
    Secrets secrets("pbkdf2-sha256$1000000$00112233445566778899AABBCCDDEEFF$" + std::string(64, 'A'), true);
    TempDir storage;
    LockedLauncher device(AtStorage(storage.Path()));
    device.TapSettingsButton();
    for (char digit : std::string("1234")) {
        device.Tap(kPinPage + "Pin Pad/Pin Key " + digit);
    }
    // A routine of the page's own, running from a frame before the confirm.
    int frames = 0;
    LauncherUIOperatorLockPage* page = LauncherUIOperatorLockPage::Instance();
    const engine::RoutineHandle counter = page->StartRoutine(CountFrames(frames));
    device.launcher.Step(2);
    const engine::Vector2 ok = device.launcher.ScreenPointOf(kPinPage + "Pin Pad/Pin Key Ok");
    const engine::Vector2 back = device.launcher.ScreenPointOf(kPinPage + "Pin Back Button");
    device.Script().OnTouchesEnded(ok.x, ok.y);
    ASSERT_TRUE(OperatorLock::Instance()->IsChecking());
    EXPECT_EQ(device.Message(), "CHECKING THE PIN ...");

    frames = 0;
    const std::uint64_t confirmedAt = device.launcher.World().FrameCount();
    const engine::Vector2 five = device.launcher.ScreenPointOf(kPinPage + "Pin Pad/Pin Key 5");
    for (const std::string& keys : {std::string("S"), "!" + kCard, std::string("SM"), std::string("U")}) {
        device.Script().OnTouchesEnded(five.x, five.y);
        device.Script().OnTouchesEnded(ok.x, ok.y);
        device.Script().OnTouchesEnded(back.x, back.y);
        device.Script().OnKeypadBegan(keys);
        device.launcher.Step(1);
        EXPECT_TRUE(OperatorLock::Instance()->IsChecking());
    }
    EXPECT_EQ(device.launcher.World().FrameCount(), confirmedAt + 4);
    EXPECT_EQ(frames, 4) << "routines ran on every frame of the check";
    EXPECT_EQ(device.Message(), "CHECKING THE PIN ...");
    EXPECT_TRUE(device.PinPageShown());

    device.AwaitCheck();
    page->StopRoutine(counter);
    EXPECT_EQ(device.State(), GAME_STATE::OPERATORLOCK) << "the card during the check was not read";
    EXPECT_EQ(device.Message(), "WRONG PIN  (1 OF 5)");
    EXPECT_EQ(OperatorLock::Instance()->Failures(), 1);
    const std::vector<std::string> lines = LockLines(device.launcher);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("wrong PIN") != std::string::npos; }),
              1);

    // Input is taken again once the result is in: the card now opens the settings.
    device.Keys("!" + kCard);
    device.AwaitCheck();
    EXPECT_EQ(device.State(), GAME_STATE::SETTING);
}

// The launcher stops on settings that hold something other than hashes, naming the setting and
// not the value; the secrets in force stay as they were.
TEST(OperatorLockTest, TextsThatAreNotHashesAreRefused)
{
    Secrets secrets(true, false);
    const std::string good = SecretHash::Create(kCard, SecretHash::kMinIterations)->ToString();
    std::string error;
    EXPECT_FALSE(OperatorLock::SetSecrets("4711", {}, error));
    EXPECT_EQ(error.rfind("[operator] pin_hash: ", 0), 0U) << error;
    EXPECT_EQ(error.find("4711"), std::string::npos) << error;
    EXPECT_FALSE(OperatorLock::SetSecrets("", {good, "04A3B2C1D5"}, error));
    EXPECT_EQ(error.rfind("[operator] card_hashes, entry 2: ", 0), 0U) << error;
    EXPECT_EQ(error.find("04A3B2C1D5"), std::string::npos) << error;
    EXPECT_TRUE(OperatorLock::Configured()) << "the PIN set before is still in force";
}

// With nothing configured every guarded path goes where it always went, and no PIN page shows.
struct OpenPath {
    const char* name;
    std::function<void(LockedLauncher&)> act;
    GAME_STATE state;
};

class UnconfiguredLockTest : public ::testing::TestWithParam<OpenPath> {};

TEST_P(UnconfiguredLockTest, NothingAsks)
{
    ASSERT_FALSE(OperatorLock::Configured());
    TempDir storage;
    LockedLauncher device(AtStorage(storage.Path()));
    GetParam().act(device);
    EXPECT_FALSE(device.PinPageShown());
    EXPECT_EQ(device.State(), GetParam().state);
}

const auto kInSettings = [](LockedLauncher& device, const std::string& row) {
    device.TapSettingsButton();
    device.Tap(kSettingRows + row);
};

INSTANTIATE_TEST_SUITE_P(
    Paths, UnconfiguredLockTest,
    ::testing::Values(
        OpenPath{"SettingsButton", [](LockedLauncher& d) { d.TapSettingsButton(); }, GAME_STATE::SETTING},
        OpenPath{"SettingsByKeypad",
                 [](LockedLauncher& d) {
                     LauncherUICommandPost::Instance()->nSelectIndex = 0;  // the banner; up is the settings
                     d.Keys("U");
                     d.Keys("S");
                     d.launcher.Step(1);
                 },
                 GAME_STATE::SETTING},
        OpenPath{"Slr", [](LockedLauncher& d) { d.Keys("SLR"); d.launcher.Step(2); }, GAME_STATE::WAITING},
        OpenPath{"FactoryReset", [](LockedLauncher& d) { kInSettings(d, "Factory Reset/Factory Btn"); },
                 GAME_STATE::NOTICE},
        OpenPath{"SettingReset", [](LockedLauncher& d) { kInSettings(d, "Setting Reset/Setting Btn"); },
                 GAME_STATE::NOTICE},
        OpenPath{"PackageManager", [](LockedLauncher& d) { kInSettings(d, "Package Manager/Package"); },
                 GAME_STATE::PACKAGEMANAGER}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
