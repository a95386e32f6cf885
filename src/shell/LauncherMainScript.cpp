#include "shell/LauncherMainScript.h"

#include "device/NativeInternaluart.h"
#include "device/Nativeuart.h"
#include "device/ZRSerialInterface.h"
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "host/DevicePlugin.h"
#include "packages/PackageManager.h"
#include "pages/GameSettingPage.h"
#include "pages/LauncherUIAccuracyPage.h"
#include "pages/LauncherUIAnnouncementPage.h"
#include "pages/LauncherUIAttractPage.h"
#include "pages/LauncherUIClosedPage.h"
#include "pages/LauncherUIBootPage.h"
#include "pages/LauncherUICommandPost.h"
#include "pages/LauncherUIMasterCommand.h"
#include "pages/LauncherUINoticePage.h"
#include "pages/LauncherUIOperatorLockPage.h"
#include "pages/LauncherUIPackageManagerPage.h"
#include "pages/LauncherUISensorPage.h"
#include "pages/LauncherUISettingPage.h"
#include "pages/LauncherUIUpdatePage.h"
#include "pages/LauncherUIUsagePage.h"
#include "pages/LauncherUIWarningPage.h"
#include "shell/AppManager.h"
#include "shell/AudioPlayer.h"
#include "shell/BoardWatch.h"
#include "shell/FleetStatus.h"
#include "shell/IdleWatch.h"
#include "shell/InputDisplay.h"
#include "shell/MainLoopTransitions.h"
#include "shell/OperatorLock.h"
#include "shell/UpdateRunHooks.h"
#include "shell/VenueHours.h"
#include "shell/ZRTime.h"
#include "storage/Config.h"
#include "storage/StoredDocuments.h"
#include "storage/ZRFileManager.h"
#include "storage/ZRLogManager.h"

#include <type_traits>

namespace {

// Calls f with the scene singleton when it exists (a destroyed one is gone for good).
template <typename T, typename F>
void WithInstance(F&& f)
{
    // A missing instance is skipped silently. In Step this means the state can change even though
    // the page's Close or StartShow did not run.
    if (T* instance = T::Instance()) {
        f(*instance);
    }
}

// The page that gets taps and keys in the current state. Nothing reaches the boot page, and while
// the notice popup is open only the popup gets input.
template <typename Deliver>
void RouteByState(Deliver&& deliver)
{
    // The callable is a generic lambda, compiled once for each page type named here, so a page
    // added to this switch must offer UIOnClick and OnKeypadBegan with the same arguments.
    switch (LauncherMainScript::eGAME_STATE) {
    case GAME_STATE::WARNING:
        WithInstance<LauncherUIWarningPage>(deliver);
        break;
    case GAME_STATE::COMMANDPOST:
        WithInstance<LauncherUICommandPost>(deliver);
        break;
    case GAME_STATE::ANNOUNCEMENT:
        WithInstance<LauncherUIAnnouncementPage>(deliver);
        break;
    case GAME_STATE::SETTING:
        // Only while the settings frame shows the game setting page.
        if (const LauncherUISettingPage* frame = LauncherUISettingPage::Instance(); frame && frame->_nPage == 0) {
            // The input goes to the inner page, not to the frame. With the frame missing or
            // another page number showing, it is dropped.
            WithInstance<GameSettingPage>(deliver);
        }
        break;
    case GAME_STATE::SENSORCHECK:
        WithInstance<LauncherUISensorPage>(deliver);
        break;
    case GAME_STATE::NOTICE:
        WithInstance<LauncherUINoticePage>(deliver);
        break;
    case GAME_STATE::MASTERCOMMAND:
        WithInstance<LauncherUIMasterCommand>(deliver);
        break;
    case GAME_STATE::PACKAGEMANAGER:
        WithInstance<LauncherUIPackageManagerPage>(deliver);
        break;
    case GAME_STATE::ACCURACYCHECK:
        WithInstance<LauncherUIAccuracyPage>(deliver);
        break;
    case GAME_STATE::OPERATORLOCK:
        WithInstance<LauncherUIOperatorLockPage>(deliver);
        break;
    case GAME_STATE::USAGE:
        WithInstance<LauncherUIUsagePage>(deliver);
        break;
    // Start-up, shutdown and waiting states end here, and their input is dropped.
    default:
        break;
    }
}

template <typename F>
void WithPage(MainLoopPage page, F&& f)
{
    switch (page) {
    case MainLoopPage::Boot: WithInstance<LauncherUIBootPage>(f); break;
    case MainLoopPage::Warning: WithInstance<LauncherUIWarningPage>(f); break;
    case MainLoopPage::CommandPost: WithInstance<LauncherUICommandPost>(f); break;
    case MainLoopPage::Announcement: WithInstance<LauncherUIAnnouncementPage>(f); break;
    case MainLoopPage::Setting: WithInstance<LauncherUISettingPage>(f); break;
    case MainLoopPage::SensorCheck: WithInstance<LauncherUISensorPage>(f); break;
    case MainLoopPage::AccuracyCheck: WithInstance<LauncherUIAccuracyPage>(f); break;
    case MainLoopPage::MasterCommand: WithInstance<LauncherUIMasterCommand>(f); break;
    case MainLoopPage::PackageManager: WithInstance<LauncherUIPackageManagerPage>(f); break;
    case MainLoopPage::Usage: WithInstance<LauncherUIUsagePage>(f); break;
    case MainLoopPage::None: break;
    }
}

int CodeOf(MainLoopPage page)
{
    int code = 0;
    WithPage(page, [&code](const auto& p) { code = p.Proc(); });
    return code;
}

// The settings come back with their game setting page; other pages only show or hide their panel.
void ShowPage(MainLoopPage page, PageEntry entry)
{
    WithPage(page, [entry](auto& p) {
        using Page = std::decay_t<decltype(p)>;
        switch (entry) {
        case PageEntry::StartShow:
            p.StartShow();
            break;
        case PageEntry::Resume:
        case PageEntry::Hide:
            if constexpr (std::is_same_v<Page, LauncherUISettingPage>) {
                p.SetActive(entry == PageEntry::Resume, GAME_STATE::NONE);
                if (entry == PageEntry::Resume) {
                    WithInstance<GameSettingPage>([](auto& g) { g.SetActive(true); });
                }
            } else if constexpr (requires { p.SetActive(true); }) {
                p.SetActive(entry == PageEntry::Resume);
            }
            break;
        case PageEntry::None:
            break;
        }
    });
}

}  // namespace

// Resolution, full screen, never sleeping and not running in the background are the front end's
// (the window is made that way); what remains here is the OS tag of the server requests.
void LauncherMainScript::Awake()
{
    strOS = "0";
}

// The start-up sequence. The package manager joins it after the UART ports: it reads the
// installed package list and starts the boot check, whose list reaches the command post.
void LauncherMainScript::Start()
{
    engine::World& world = GetWorld();

    // The system cursor is the front end's; the cursor picture shows while the mouse moves.
    cursorObj = world.FindByName("Cursor");
    if (cursorObj) {
        cursorObj->SetActive(false);
    } else {
        engine::Log::Error("LauncherMainScript: no scene object \"Cursor\"");
    }

    // The plugin UART transports; without a device plugin they do nothing.
    WithInstance<Nativeuart>([](auto& t) { t.StartA(); });
    WithInstance<NativeInternaluart>([](auto& t) { t.StartA(); });

    // The settings document, loaded or restored from its packaged default, and the detection
    // and error counters; first whether the storage key opens the stored documents at all.
    StoredDocuments::CheckKey();
    Config::Instance();
    ZRLogManager::LoadLog();

    InitPages();
    SetOperatorLockHooks();
    // The announcements ask whether the command post's banner reached the server.
    WithInstance<LauncherUIAnnouncementPage>([](auto& p) {
        p.CommandPostOnline = [] {
            const LauncherUICommandPost* commandPost = LauncherUICommandPost::Instance();
            return commandPost && commandPost->b_Internet_Check;
        };
    });
    ZRTime::Instance()->StartA();
    AudioPlayer* audio = AudioPlayer::Instance();
    for (const char* group : {"Etc", "MissA", "BGM"}) {
        audio->Load(group);
    }
    WithInstance<Nativeuart>([](auto& t) { t.ComPortInit(); });
    WithInstance<NativeInternaluart>([](auto& t) { t.ComPortInit(); });
    StartPackageManager();
    ClosePages();

    if (ZRSerialInterface* link = ZRSerialInterface::Instance()) {
        link->StartA();
        link->SetCallbackTouchEnded([this](float x, float y) { OnTouchesEndedPort(x, y); });
        link->SetCallbackKeypadBegan([this](const std::string& keys) { OnKeypadBegan(keys); });
    }
    BoardWatch::Instance()->StartA();
    FleetStatus::Instance()->StartA();
    audio->SetBGMVolume(static_cast<float>(Config::Instance()->GetValueInt("bgmvolume")) * 0.01f);
    eGAME_STATE = GAME_STATE::PORTOPEN;
    statesUnderOverlays.clear();
    WithInstance<LauncherUIBootPage>([](auto& p) { p.SetCallbackJsonData(); });
    StartRoutine(CoProc());
    StartRoutine(FullScreenCheck());
    IdleWatch::Instance();
    VenueHours::Instance();
    world.GetResources().UnloadUnused();
    bIsRunLauncher = true;
    DropCaches();
}

// The package manager sits below the pages and the device link; what it tells them goes
// through these hooks.
void LauncherMainScript::StartPackageManager()
{
    PackageManager* manager = PackageManager::Instance();
    manager->SetOutside({AppManager::GetDevicePlugin(), AppManager::GetContentServer(), AppManager::GetProcessRunner(),
                         AppManager::GetGamesDir(), VLX_VERSION, {}, AppManager::GetDesktopInstaller()});
    // The page, line and device link hooks look their target up when they are called and do
    // nothing if it is missing, so no pointer to a page or transport is kept in them.
    PackageManager::Hooks hooks;
    hooks.ChangePackage = [](const std::vector<PackageInformation>& list) {
        WithInstance<LauncherUICommandPost>([&list](auto& p) { p.ChangePackage(list); });
    };
    hooks.BootPackageCheck = [](bool start) { WithInstance<LauncherUIWarningPage>([start](auto& p) { p.PackageCheck(start); }); };
    hooks.RunPackageCheck = [](bool start) {
        WithInstance<LauncherUICommandPost>([start](auto& p) { p.PackageCheck(start, std::nullopt); });
    };
    hooks.DisconnectLines = [] {
        // The internal line is released first here and taken back first in ConnectLines.
        WithInstance<NativeInternaluart>([](auto& t) { t.Disconnect(); });
        WithInstance<Nativeuart>([](auto& t) { t.Disconnect(); });
    };
    hooks.ConnectLines = [] {
        WithInstance<NativeInternaluart>([](auto& t) { t.Connect(); });
        WithInstance<Nativeuart>([](auto& t) { t.Connect(); });
    };
    hooks.SetDeviceLinkActive = [](bool active) { WithInstance<ZRSerialInterface>([active](auto& l) { l.SetActive(active); }); };
    // This has to come before the move in the next statement, which leaves the local hooks without
    // usable contents.
    UpdateRunHooks::Add(hooks);
    manager->SetHooks(std::move(hooks));
    // The settings' update command: the page's overlay waits until the check has ended, whichever
    // way (its popup shown, an error, a check already under way). The factory reset of contents
    // follows the settings' own reset.
    WithInstance<GameSettingPage>([this, manager](auto& page) {
        page.UpdateCheck = [this, manager](std::function<void()> ended) {
            // The check is started before the routine, because the routine takes "not running" as
            // the end. If no check is running when it first looks, the callback is called without
            // waiting a frame.
            manager->UpdateCheck(true, false);
            StartRoutine(CoWhenUpdateCheckEnds(std::move(ended)));
        };
        page.RemoveAllPackage = [manager] { manager->RemoveAllPackage(); };
    });
    // Comes last, so that the outside services, the hooks and the settings page's commands are in
    // place before the manager begins its work.
    manager->StartA();
}

// Polls the manager once a frame and then calls the callback once. The callback is taken by value
// so that it lives in the coroutine across the waits; a reference could outlive the caller's
// object.
engine::Routine LauncherMainScript::CoWhenUpdateCheckEnds(std::function<void()> ended)
{
    const PackageManager* manager = PackageManager::Instance();
    while (manager->UpdateCheckRunning()) {
        co_await engine::NextFrame{};
    }
    ended();
}

// The lock asks through the PIN page. Once it has closed, settings still shown go back to the
// command post, as their own button does (a save under way finishes first).
void LauncherMainScript::SetOperatorLockHooks()
{
    OperatorLock::Hooks hooks;
    hooks.AskPin = [](std::function<void()> action) {
        WithInstance<LauncherUIOperatorLockPage>([&action](auto& p) { p.Ask(std::move(action)); });
    };
    hooks.WhileLocked = [] {
        if (eGAME_STATE != GAME_STATE::SETTING) {
            return;
        }
        const GameSettingPage* page = GameSettingPage::Instance();
        LauncherUISettingPage* frame = LauncherUISettingPage::Instance();
        if (frame && !(page && page->bIsRunSave)) {
            frame->SetProc(LauncherUISettingPage::kRetCommandPost);
        }
    };
    WithInstance<OperatorLock>([&hooks](auto& l) { l.SetHooks(std::move(hooks)); });
}

void LauncherMainScript::InitPages()
{
    WithInstance<LauncherUIBootPage>([](auto& p) { p.StartA(); });
    WithInstance<LauncherUIWarningPage>([](auto& p) { p.StartA(); });
    WithInstance<LauncherUIMasterCommand>([](auto& p) { p.StartA(); });
    WithInstance<LauncherUICommandPost>([](auto& p) { p.StartA(); });
    WithInstance<LauncherUIAnnouncementPage>([](auto& p) { p.StartA(); });
    WithInstance<LauncherUISettingPage>([](auto& p) { p.StartA(); });  // also the game setting page
    WithInstance<LauncherUISensorPage>([](auto& p) { p.StartA(); });
    WithInstance<LauncherUIAccuracyPage>([](auto& p) { p.StartA(); });
    WithInstance<LauncherUIUpdatePage>([](auto& p) { p.StartA(); });
    WithInstance<LauncherUINoticePage>([](auto& p) { p.StartA(); });
    WithInstance<LauncherUIPackageManagerPage>([](auto& p) { p.StartA(); });
    WithInstance<LauncherUIOperatorLockPage>([](auto& p) { p.StartA(); });
    WithInstance<LauncherUIUsagePage>([](auto& p) { p.StartA(); });
    WithInstance<LauncherUIAttractPage>([](auto& p) { p.StartA(); });
    WithInstance<LauncherUIClosedPage>([](auto& p) { p.StartA(); });
}

void LauncherMainScript::ClosePages()
{
    WithInstance<LauncherUIBootPage>([](auto& p) { p.Close(); });
    WithInstance<LauncherUISettingPage>([](auto& p) { p.Close(); });
    WithInstance<LauncherUISensorPage>([](auto& p) { p.Close(); });
    WithInstance<LauncherUIAccuracyPage>([](auto& p) { p.Close(); });
    WithInstance<LauncherUIWarningPage>([](auto& p) { p.Close(); });
    WithInstance<LauncherUIMasterCommand>([](auto& p) { p.Close(); });
    WithInstance<LauncherUICommandPost>([](auto& p) { p.Close(); });
    WithInstance<LauncherUIAnnouncementPage>([](auto& p) { p.Close(); });
    WithInstance<LauncherUIUpdatePage>([](auto& p) { p.Close(); });
    WithInstance<LauncherUINoticePage>([](auto& p) { p.Close(); });
    WithInstance<LauncherUIPackageManagerPage>([](auto& p) { p.Close(); });
    WithInstance<LauncherUIOperatorLockPage>([](auto& p) { p.Close(); });
    WithInstance<LauncherUIUsagePage>([](auto& p) { p.Close(); });
    WithInstance<LauncherUIAttractPage>([](auto& p) { p.Close(); });
    WithInstance<LauncherUIClosedPage>([](auto& p) { p.Close(); });
}

engine::Routine LauncherMainScript::CoProc()
{
    co_await engine::NextFrame{};
    for (;;) {
        // Awaiting the step holds this loop during the waits inside it, so two steps do not
        // overlap.
        co_await Step();
        co_await engine::NextFrame{};
    }
}

// At most one action per frame. The two that wait a second do nothing else meanwhile, so a
// second return code read during that second has no effect. Start-up and quitting act without a
// code; every other state looks its page's code up in the transition table.
engine::Routine LauncherMainScript::Step()
{
    switch (eGAME_STATE) {
    case GAME_STATE::PORTOPEN:
        WithInstance<LauncherUIBootPage>([this](auto& p) {
            p.SetActive(true);
            StartRoutine(p.CoNetCheck());
        });
        WithInstance<PackageManager>([](auto& m) { m.OnInstallDataCheck(); });
        WithInstance<LauncherUIBootPage>([](auto& p) { p.SetVerText(); });
        co_await engine::WaitSeconds{1};
        WithInstance<LauncherUIBootPage>([](auto& p) { p.CheckSensorType(); });
        eGAME_STATE = GAME_STATE::BOOT;
        WithInstance<LauncherUIBootPage>([](auto& p) { p.StartShow(); });
        co_return;
    case GAME_STATE::END:
        eGAME_STATE = GAME_STATE::WAITING;
        AppManager::Quit();
        co_return;
    case GAME_STATE::RUNAPP:
        eGAME_STATE = GAME_STATE::WAITING;
        co_return;
    default:
        break;
    }
    const GAME_STATE state = eGAME_STATE;
    const Transition* row = mainloop::FindTransition(state, CodeOf(mainloop::PageOfState(state)));
    if (!row) {
        co_return;
    }
    if (row->waitSeconds > 0) {
        co_await engine::WaitSeconds{row->waitSeconds};
    }
    eGAME_STATE = row->next;
    // The lock opened for the settings closes again once the operator is back at the command post.
    if (row->state == GAME_STATE::SETTING && row->next == GAME_STATE::COMMANDPOST) {
        WithInstance<OperatorLock>([](auto& l) { l.Relock(); });
    }
    WithPage(row->closed, [](auto& p) { p.Close(); });
    ShowPage(row->shown, row->entry);
}

void LauncherMainScript::EnterOverlay(GAME_STATE overlay)
{
    // Opened again over itself (the popup reused for the next message) it still covers the same page.
    if (eGAME_STATE != overlay) {
        statesUnderOverlays[overlay] = eGAME_STATE;
    }
    eGAME_STATE = overlay;
}

void LauncherMainScript::LeaveOverlay(GAME_STATE overlay, std::optional<GAME_STATE> returnTo)
{
    if (returnTo) {
        eGAME_STATE = *returnTo;
    } else if (const auto covered = statesUnderOverlays.find(overlay); covered != statesUnderOverlays.end()) {
        eGAME_STATE = covered->second;
    }
}

std::optional<GAME_STATE> LauncherMainScript::StateUnder(GAME_STATE overlay)
{
    const auto covered = statesUnderOverlays.find(overlay);
    return covered == statesUnderOverlays.end() ? std::nullopt : std::optional(covered->second);
}

engine::Routine LauncherMainScript::FullScreenCheck()
{
    co_await engine::WaitSeconds{kGateSeconds};
    // While this is false, InputAccepted refuses taps and keys from every source. Only a first run
    // waits between here and the line that sets it true again; on other runs the gate opens again
    // without a pause.
    bIsInstallBootCheck = false;
    // A first run (the settings were just made from their defaults) answers the system's
    // full-screen prompt and clears the marks that the operator's taps on it left.
    if (ZRFileManager::CreateFile()) {
        WithInstance<NativeInternaluart>([](auto& t) { t.FullScreenCheck(); });
        co_await engine::WaitSeconds{kFullScreenConfirmSeconds};
        InputDisplay::Instance()->Clear();
    }
    bIsInstallBootCheck = true;
}

void LauncherMainScript::Update()
{
    const double deltaTime = GetWorld().DeltaTime();
    const engine::Input& input = GetWorld().GetInput();

    // The cursor and the cache timer come before the focus test, so both go on while a content has
    // the screen.
    UpdateCursor(deltaTime);

    // The time is tested before the frame's share is added, so the caches are dropped in the frame
    // after the interval has been reached. Start has already dropped them once.
    if (cleanTime >= kMemoryCleanInterval) {
        cleanTime = 0;
        DropCaches();
    }
    cleanTime += static_cast<float>(deltaTime);

    // While a content has the screen its players' input is its own: nothing is polled for the
    // launcher's pages.
    if (!bHasFocus) {
        return;
    }
    if (input.GetMouseButtonUp(0)) {
        const engine::Vector2 pointer = input.MousePosition();
        OnTouchesEnded(pointer.x, pointer.y);
    }
    if (const std::string keys = PollKeys(input, deltaTime); !keys.empty()) {
        OnKeypadBegan(keys);
    }
}

// Shows the cursor picture when the pointer moves and hides it after a rest. Each movement
// restarts the full countdown.
void LauncherMainScript::UpdateCursor(double deltaTime)
{
    const engine::Vector2 pointer = GetWorld().GetInput().MousePosition();
    const engine::Vector3 position{pointer.x, pointer.y, 0};
    if (!(position == vector3MousePosition)) {
        if (cursorObj) {
            cursorObj->SetActive(true);
            if (const engine::Camera* camera = GetWorld().MainCamera()) {
                const engine::Vector3 world = camera->ScreenToWorldPoint(position);
                cursorObj->SetWorldPosition({world.x, world.y});
            }
        }
        // Remembered even without a cursor object or camera; otherwise the same position would
        // count as a movement in each frame.
        vector3MousePosition = position;
        cursorVisibleTime = kCursorVisibleSeconds;
        return;
    }
    // The test lets the hiding happen once: with 0.02 seconds left and a frame of 0.03 the timer
    // falls to -0.01, the picture is hidden, and later frames skip this block until the pointer
    // moves.
    if (cursorVisibleTime > 0) {
        cursorVisibleTime -= static_cast<float>(deltaTime);
        if (cursorVisibleTime <= 0 && cursorObj) {
            cursorObj->SetActive(false);
        }
    }
}

// Returns the letters for this frame, or an empty string for no input. The setting is read each
// frame, so switching it takes effect at once, and with the joystick chosen the keyboard is not
// read at all.
std::string LauncherMainScript::PollKeys(const engine::Input& input, double deltaTime)
{
    bIsUsingJoystick = Config::Instance()->bIsUsingJoystick();
    if (!bIsUsingJoystick) {
        return KeyboardKeys(input);
    }
    // Plugging a joystick in or out costs the frame that notices it.
    const bool connected = !input.GetJoystickNames().empty();
    if (!bIsJoystickConnected) {
        bIsJoystickConnected = connected;
        return {};
    }
    if (!connected) {
        bIsJoystickConnected = false;
        return {};
    }
    return PollJoystick(input, deltaTime);
}

// A report blocks new input until the repeat delay has run out, so a held input repeats a
// little more slowly than every 0.3 seconds.
std::string LauncherMainScript::PollJoystick(const engine::Input& input, double deltaTime)
{
    // With the limit at 0.3 seconds and frames of 0.125, the delay grows to 0.125, 0.25 and 0.375.
    // The third frame clears the flags but still returns nothing, so the fourth frame reads the
    // stick again, 0.5 seconds after the last report.
    if (bIsJoystickKeyDown) {
        fKeyDelay += static_cast<float>(deltaTime);
        if (fKeyDelay > fKeyMaxDelay) {
            bIsCheckKeyArray.fill(false);
            bIsJoystickKeyDown = false;
            fKeyDelay = 0;
        }
        return {};
    }
    // These values index bIsCheckKeyArray, and the loop below pairs the same index with
    // strCharArray, so their order must match that array's letters.
    enum Letter { S, L, U, R, D, M };
    const auto flag = [this](Letter letter) {
        bIsCheckKeyArray[letter] = true;
        bIsJoystickKeyDown = true;
    };
    const float vertical = input.GetAxis("Vertical");
    const float horizontal = input.GetAxis("Horizontal");
    // Any deflection counts, however small. The two directions of an axis exclude each other, but
    // both axes and the buttons can add letters to the same report.
    if (vertical < 0) {
        flag(D);
    } else if (vertical > 0) {
        flag(U);
    }
    if (horizontal < 0) {
        flag(L);
    } else if (horizontal > 0) {
        flag(R);
    }
    if (input.GetButton("Fire2")) {
        flag(M);
    }
    if (input.GetButton("Fire3")) {
        flag(S);
    }
    std::string keys;
    // The letters come out in array order, not in the order of the tests: left and up together
    // give "LU", although the vertical axis was read first.
    for (std::size_t i = 0; i < strCharArray.size(); ++i) {
        if (bIsCheckKeyArray[i]) {
            keys += strCharArray[i];
        }
    }
    return keys;
}

std::string LauncherMainScript::KeyboardKeys(const engine::Input& input)
{
    using engine::Key;
    // Left Alt stands for the select button held in a chord, as in Left Alt + Left Control (SM).
    if (input.GetKeyDown(Key::UpArrow)) {
        return input.GetKey(Key::LeftAlt) ? "SU" : "U";
    }
    if (input.GetKeyDown(Key::DownArrow)) {
        return "D";
    }
    if (input.GetKeyDown(Key::LeftArrow)) {
        return "L";
    }
    if (input.GetKeyDown(Key::RightArrow)) {
        return "R";
    }
    if (input.GetKeyDown(Key::Return)) {
        return "S";
    }
    if (!input.GetKeyDown(Key::LeftControl)) {
        return {};
    }
    if (input.GetKey(Key::LeftAlt)) {
        return input.GetKey(Key::LeftShift) ? "SLR" : "SM";
    }
    return "M";
}

// The link counts y from the top edge, with negative values downwards, while the pages expect it
// from the bottom: 0 becomes the screen height and -100 a point 100 pixels below the top.
void LauncherMainScript::OnTouchesEndedPort(float x, float y)
{
    OnTouchesEnded(x, static_cast<float>(engine::World::kScreenHeight) + y);
}

// The one gate for input from all sources. The focus test matters for the device link, whose
// callbacks do not pass through Update and its own focus test.
bool LauncherMainScript::InputAccepted() const
{
    if (!bIsInstallBootCheck || !bHasFocus) {
        return false;
    }
    const LauncherUIUpdatePage* progress = LauncherUIUpdatePage::Instance();
    // A missing update page counts as closed and does not block input.
    return !(progress && progress->GetActive());
}

void LauncherMainScript::OnTouchesEnded(float x, float y)
{
    if (InputAccepted() && IdleWatch::Instance()->NoteInput() && VenueHours::Instance()->PassTap()) {
        WithInstance<OperatorLock>([](auto& l) { l.NoteInput(); });
        RouteByState([x, y](auto& page) { page.UIOnClick(x, y); });
    }
}

void LauncherMainScript::OnKeypadBegan(const std::string& keys)
{
    if (InputAccepted() && IdleWatch::Instance()->NoteInput() && VenueHours::Instance()->PassKeys(keys)) {
        WithInstance<OperatorLock>([](auto& l) { l.NoteInput(); });
        RouteByState([&keys](auto& page) { page.OnKeypadBegan(keys); });
    }
}

void LauncherMainScript::OnApplicationFocus(bool focused)
{
    if (!bIsRunLauncher) {
        return;
    }
    bHasFocus = focused;
    WithInstance<IdleWatch>([focused](auto& w) { w.SetLauncherShown(focused); });
    if (!focused) {
        // A content took the screen: it gets both serial lines, the internal one first, and the
        // detection log as it stands now (saves wait for their interval otherwise).
        WithInstance<PackageManager>([](auto& m) {
            m.SerialDisconnect();
            m.OnFocusLost();
        });
        ZRLogManager::SaveLog();
        return;
    }
    WithInstance<PackageManager>([](auto& m) {
        m.SerialConnect();
        m.OnFocusRegained();
    });
    InputDisplay::Instance()->Clear();
    WithInstance<LauncherUICommandPost>([](auto& p) { p.DelayPackageCheck(0, std::nullopt); });
    if (eGAME_STATE == GAME_STATE::MASTERCOMMAND) {
        WithInstance<LauncherUIMasterCommand>([](auto& p) { p.FocusClose(); });
    }
    // A content may have counted shots in the same log meanwhile.
    ZRLogManager::LoadLog();
}

void LauncherMainScript::OnApplicationQuit()
{
    ZRLogManager::Release();
    // A launcher update is applied after the quit: every save asked for must be on the disk first.
    ZRFileManager::FinishWrites();
}

// Called at the end of Start and then at intervals from Update. Without a package manager it does
// nothing.
void LauncherMainScript::DropCaches()
{
    if (PackageManager* manager = PackageManager::Instance()) {
        manager->AndroidDropCaches();
    }
}
