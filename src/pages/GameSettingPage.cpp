/*
 * Shows the stored settings on the page's controls, changes them by key or touch, and turns the
 * button rows into saves, resets, checks or result codes for the frame. StartA has to run first:
 * it looks up the scene objects and leaves the page hidden; StartShow then loads the values from
 * Config and opens it. Keys and touches pass AcceptsInput before they reach ChangeValue or
 * SelectAction. Questions go through Ask to the notice popup, whose answer NoticeButtonSelect
 * reads by nAsk. The longer steps are coroutines that share flags with the page, so whoever stops
 * one must also restore its flag and display.
 */
#include "pages/GameSettingPage.h"

#include "device/ZRSerialInterface.h"
#include "device/ZRSerialMsgSensor.h"
#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/Log.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "pages/LauncherUIBootPage.h"
#include "pages/LauncherUINoticePage.h"
#include "pages/LauncherUISettingPage.h"
#include "pages/PageBinder.h"
#include "pages/PageInput.h"
#include "pages/PageObjects.h"
#include "pages/SensorBoardQuery.h"
#include "shell/AudioPlayer.h"
#include "shell/InputDisplay.h"
#include "shell/OperatorLock.h"
#include "solver/NewMath.h"
#include "solver/Warning.h"
#include "storage/Config.h"
#include "storage/ZRLogManager.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

using Row = GameSettingRows::Row;

// Names the Config entry of a slider row for both SetConfig and SaveGameConfig, so loading and
// saving use the same entries. The default stands for BgmVolume, so pass only rows from
// kSliderRows.
const char* SliderSetting(Row row)
{
    switch (row) {
    case Row::ShotSize:
        return "shotpointsize";
    case Row::EffectVolume:
        return "effectvolume";
    default:
        return "bgmvolume";
    }
}

// The settings frame around the page; gone only at shutdown, when nothing reaches the page.
void FrameResult(int code)
{
    if (LauncherUISettingPage* frame = LauncherUISettingPage::Instance()) {
        frame->SetProc(code);
    }
}

void ShowFrame(bool shown, GAME_STATE returnTo)
{
    if (LauncherUISettingPage* frame = LauncherUISettingPage::Instance()) {
        frame->SetActive(shown, returnTo);
    }
}

}  // namespace

// m_controls.Bind must come before the target loops, because RowObject hands out the row objects
// that Bind looks up.
void GameSettingPage::StartA()
{
    PageBinder bind("GameSettingPage");
    m_goGameSettingPanel = bind.Find("GameSettingPanel");
    m_txtHitErrorCount = bind.Get<engine::Text>(bind.Child(m_goGameSettingPanel, "Hit Error Count Text"));
    m_goPackageCheck = bind.Child(m_goGameSettingPanel, "Package Check Image");
    m_goLodingImage = bind.Child(m_goPackageCheck, "Loding Image");
    m_controls.Bind(bind, m_goGameSettingPanel);
    m_targets.clear();
    for (const GameSettingRows::NamedTarget& named : GameSettingRows::kTargets) {
        // A target missing from the scene gets no entry, so a touch can't find it and the other
        // targets still work.
        if (engine::GameObject* target = bind.Child(m_controls.RowObject(named.target.row), named.name)) {
            m_targets[target] = named.target;
        }
    }
    // The stored number is the name's place in kSizeTargets; UIOnClick uses it directly as the
    // toggle position and as nSizeIndex.
    m_sizeTargets.clear();
    engine::GameObject* sizes = m_controls.RowObject(Row::ScreenSize);
    for (std::size_t i = 0; i < GameSettingRows::kSizeTargets.size(); ++i) {
        if (engine::GameObject* size = bind.Child(sizes, GameSettingRows::kSizeTargets[i])) {
            m_sizeTargets[size] = static_cast<int>(i);
        }
    }
    engine::GameObject* save = m_controls.RowObject(Row::Save);
    m_imgSaveProgress = bind.Get<engine::Image>(bind.Child(save, "Save Progress Image"));
    m_goSaveText = bind.Child(save, "Save Progress Image/Save Text");
    m_goSaveBackground = bind.Child(save, "Save Background");
    m_goSavedBackground = bind.Child(save, "Saved Background");
    if (m_imgSaveProgress) {
        m_imgSaveProgress->fillAmount = 0;
    }
    Show(m_goSaveBackground, true);
    Show(m_goSavedBackground, false);
    Show(m_goSaveText, false);
    Show(m_goPackageCheck, false);
    m_controls.ShowHighlight(-1, -1);  // no row
    // Closing last puts the page in its hidden state with the objects above already bound, and
    // leaves no device listener set.
    Close();
}

// Opens the page afresh with Language highlighted. SetConfig comes before ShowHighlight because it
// also sets nSizeIndex, which the highlight draws.
void GameSettingPage::StartShow()
{
    InputDisplay::Instance()->Clear();
    nSelectIndex = Row::Language;
    nAsk = kAskNone;
    StopRoutine(coSaveAction);
    // CoSaveAction clears this flag only on its last line, which a stopped routine doesn't reach.
    // Left true, it would keep AcceptsInput false.
    bIsRunSave = false;
    SetConfig();
    ShowHighlight();
    ResetSaveDisplay();
    SetActive(true);
}

// Switches the panel together with what depends on it: the device's JSON listener, the update
// overlay and the boot page's version display. The listener is set before the count is requested
// at the end, so the board's answer finds it in place.
void GameSettingPage::SetActive(bool bIsActive)
{
    if (ZRSerialInterface* link = ZRSerialInterface::Instance()) {
        if (bIsActive) {
            link->SetCallbackJsonData([this](const nlohmann::ordered_json& json) { SetJsonData(json); });
        } else {
            link->SetCallbackJsonData(nullptr);
        }
    }
    bIsUpdateCheck = false;
    StopRoutine(coUpdateOverlay);
    // A stopped overlay routine doesn't get to hide its own image, so that is done here.
    Show(m_goPackageCheck, false);
    Show(m_goGameSettingPanel, bIsActive);
    if (LauncherUIBootPage* boot = LauncherUIBootPage::Instance()) {
        boot->VerSetActive(bIsActive);
    }
    if (bIsActive) {
        RequestDetectionCount();
    }
}

void GameSettingPage::Close()
{
    // An update check still waiting for the network check must not open its overlay later.
    StopRoutine(coLauncherUpdate);
    StopRoutine(coSaveAction);
    bIsRunSave = false;
    ResetSaveDisplay();
    // With no question open, a confirm that still arrives falls to the default case in
    // NoticeButtonSelect and starts nothing.
    nAsk = kAskNone;
    SetActive(false);
    InputDisplay::Instance()->Clear();
}

bool GameSettingPage::Shown() const
{
    return m_goGameSettingPanel && m_goGameSettingPanel->ActiveInHierarchy();
}

bool GameSettingPage::OverlayShown() const
{
    return m_goPackageCheck && m_goPackageCheck->ActiveInHierarchy();
}

// The common gate for keys and touches: the page must be visible, no update overlay may cover it,
// and no save display may be running.
bool GameSettingPage::AcceptsInput() const
{
    return Shown() && !OverlayShown() && !bIsRunSave;
}

// --- values -------------------------------------------------------------------------------------

void GameSettingPage::SetConfig()
{
    Config& config = *Config::Instance();
    m_controls.SetSensorSwap(config.GetValueBool("SB"));
    // Config holds a screen type, the toggles have positions: type 3 is at position 1 and type 0
    // at position 2 of kPositionType. An unknown type switches no toggle on, and the highlight
    // starts at position 0.
    const auto position = GameSettingRows::PositionOfType(config.GetValueInt("type"));
    m_controls.SwitchOnSize(position);
    nSizeIndex = position.value_or(0);
    for (Row row : GameSettingRows::kSliderRows) {
        m_controls.SetSlider(row, config.GetValueInt(SliderSetting(row)));
    }
    // The volumes are read back from the sliders rather than from Config, so the sound follows the
    // value the page shows.
    ApplyVolume(Row::EffectVolume, SliderValue(Row::EffectVolume));
    ApplyVolume(Row::BgmVolume, SliderValue(Row::BgmVolume));
}

void GameSettingPage::SaveGameConfig()
{
    Config& config = *Config::Instance();
    config.SetObjectValue("SB", m_controls.SensorSwap());
    config.SetObjectValue("type", static_cast<std::int32_t>(ScreenType()));
    for (Row row : GameSettingRows::kSliderRows) {
        config.SetObjectValue(SliderSetting(row), static_cast<std::int32_t>(SliderValue(row)));
    }
}

// Turns a percentage into a factor, so 35 becomes 0.35. Rows without a volume are ignored.
void GameSettingPage::ApplyVolume(Row row, int value)
{
    AudioPlayer* audio = AudioPlayer::Instance();
    if (row == Row::EffectVolume) {
        audio->fEffectVolume = static_cast<float>(value) * 0.01f;
    } else if (row == Row::BgmVolume) {
        audio->SetBGMVolume(static_cast<float>(value) * 0.01f);
    }
}

// --- highlight ----------------------------------------------------------------------------------

void GameSettingPage::ShowHighlight()
{
    m_controls.ShowHighlight(nSelectIndex, nSizeIndex);
}

void GameSettingPage::Highlight(Row row)
{
    nSelectIndex = row;
    ShowHighlight();
}

void GameSettingPage::MoveSizeHighlight(int direction)
{
    // Here last is 3. Stepping right from 3 gives 0 and left from 0 gives 3. A touch can set the
    // fifth position, 4, which the keys don't step to; from there right gives 0 and left gives 3.
    // Only the highlight moves; the toggle changes when "S" reaches SelectAction.
    const int last = GameSettingRows::kKeySizePositions - 1;
    if (direction > 0) {
        nSizeIndex = nSizeIndex >= last ? 0 : nSizeIndex + 1;
    } else {
        nSizeIndex = nSizeIndex <= 0 || nSizeIndex > last ? last : nSizeIndex - 1;
    }
    ShowHighlight();
}

// --- input --------------------------------------------------------------------------------------

void GameSettingPage::OnKeypadBegan(const std::string& keys)
{
    if (!AcceptsInput()) {
        return;
    }
    const auto row = static_cast<Row>(nSelectIndex);
    if (keys == "U" || keys == "D") {
        PageInput::PlayMove();
        Highlight(keys == "U" ? GameSettingRows::Up(row) : GameSettingRows::Down(row));
    } else if (keys == "L" || keys == "R") {
        // "L" and "R" have two meanings. On a button line they move the highlight: "L" on
        // FactoryReset wraps to SensorCheck. On a row outside both lines there is no neighbour, so
        // they change the value: "R" on ShotSize adds one step.
        const auto neighbour = keys == "L" ? GameSettingRows::Left(row) : GameSettingRows::Right(row);
        if (neighbour) {
            PageInput::PlayMove();
            Highlight(*neighbour);
        } else {
            PageInput::PlayButton();
            ChangeValue(row, keys == "L" ? -1 : +1);
        }
    } else if (keys == "S") {
        PageInput::PlayButton();
        SelectAction(row);
    }
}

// Returns true when an accepted touch hit an object, even one that isn't a target, and false for a
// miss or while input is blocked. The detection count is requested before that check, so a blocked
// touch refreshes it too.
bool GameSettingPage::UIOnClick(float x, float y)
{
    RequestDetectionCount();
    if (!AcceptsInput()) {
        return false;
    }
    engine::GameObject* hit = PageInput::FirstHit(x, y);
    InputDisplay* marks = InputDisplay::Instance();
    marks->Display(x, y);
    StartRoutine(marks->HideObjcet(0.2));
    if (!hit) {
        PageInput::PlayMiss();
        return false;
    }
    PageInput::PlayButton();
    if (const auto size = PageInput::Lookup(m_sizeTargets, hit)) {
        // Set before Highlight, which draws the size caption from nSizeIndex. Unlike the keys, a
        // touch highlights the size and switches its toggle in one go.
        nSizeIndex = *size;
        Highlight(Row::ScreenSize);
        m_controls.SwitchOnSize(*size);
    } else if (const auto target = PageInput::Lookup(m_targets, hit)) {
        Highlight(target->row);
        // Only the slider ends carry a step; the other targets have 0 and act like "S" on their
        // row.
        if (target->step != 0) {
            ChangeValue(target->row, target->step);
        } else {
            SelectAction(target->row);
        }
    }
    return true;
}

// Moves a value one step and clamps it to its range. Shot size 99 goes up to 100 rather than 101,
// and 2 goes down to 1; from 100 the next step down is 98. A volume of 98 goes up to 100. Rows
// without a value do nothing.
void GameSettingPage::ChangeValue(Row row, int direction)
{
    switch (row) {
    case Row::ScreenSize:
        MoveSizeHighlight(direction);
        break;
    case Row::ShotSize:
        // A mark of size 0 could not be seen, so the smallest size is 1.
        m_controls.SetSlider(row, std::clamp(SliderValue(row) + direction * kShotSizeStep, 1, 100));
        break;
    case Row::EffectVolume:
    case Row::BgmVolume:
        m_controls.SetSlider(row, std::clamp(SliderValue(row) + direction * kVolumeStep, 0, 100));
        // Applied at once, so the new volume is in effect before anything is saved.
        ApplyVolume(row, SliderValue(row));
        break;
    default:
        break;
    }
}

void GameSettingPage::SelectAction(Row row)
{
    switch (row) {
    case Row::SensorSwap:
        m_controls.SetSensorSwap(!m_controls.SensorSwap());
        break;
    case Row::LauncherUpdate:
        Ask(kAskLauncherUpdate, strUpdateQuestion);
        break;
    case Row::PackageManager:
        // The action is handed to the operator lock as a callback instead of being run here, as
        // with both resets below, so the lock decides whether and when it runs.
        OperatorLock::Instance()->Guard([] { FrameResult(LauncherUISettingPage::kRetPackageManager); });
        break;
    case Row::ScreenSize:
        m_controls.SwitchOnSize(nSizeIndex);
        break;
    case Row::FactoryReset:
        OperatorLock::Instance()->Guard([this] { Ask(kAskFactoryReset, strFactoryResetQuestion); });
        break;
    case Row::SettingReset:
        OperatorLock::Instance()->Guard([this] { Ask(kAskSettingReset, strSettingResetQuestion); });
        break;
    case Row::SensorCheck:
        FrameResult(LauncherUISettingPage::kRetSensorCheck);
        break;
    case Row::Save:
        if (!bIsRunSave) {
            // The handle is kept so that StartShow and Close can stop the display partway.
            coSaveAction = StartRoutine(CoSaveAction());
        }
        break;
    case Row::CommandPost:
        FrameResult(LauncherUISettingPage::kRetCommandPost);
        break;
    case Row::Usage:
        FrameResult(LauncherUISettingPage::kRetUsage);
        break;
    default:
        break;
    }
}

// --- save ---------------------------------------------------------------------------------------

void GameSettingPage::ResetSaveDisplay()
{
    if (m_imgSaveProgress) {
        m_imgSaveProgress->fillAmount = 0;
    }
    Show(m_goSaveText, false);
    Show(m_goSaveBackground, true);
    Show(m_goSavedBackground, false);
}

engine::Routine GameSettingPage::CoSaveAction()
{
    bIsRunSave = true;
    if (LauncherUISettingPage* frame = LauncherUISettingPage::Instance()) {
        // The save is requested before the first wait, so stopping the routine later cuts short
        // only the display. The bar shows elapsed time, not the progress of the save.
        frame->Save();
    }
    Show(m_goSaveText, true);
    for (double elapsed = 0; elapsed < kSaveSeconds;) {
        co_await engine::NextFrame{};
        const double delta = GetWorld().DeltaTime();
        elapsed += delta;
        // Each frame adds its share of kSaveSeconds: 0.03 s of 1.5 s adds 0.02. The last frame can
        // overshoot, hence the limit of 1.
        if (m_imgSaveProgress) {
            m_imgSaveProgress->fillAmount =
                std::min(1.0f, m_imgSaveProgress->fillAmount + static_cast<float>(delta / kSaveSeconds));
        }
    }
    Show(m_goSaveText, false);
    Show(m_goSaveBackground, false);
    Show(m_goSavedBackground, true);
    if (m_imgSaveProgress) {
        m_imgSaveProgress->fillAmount = 0;
    }
    co_await engine::WaitSeconds{kSavedSeconds};
    ResetSaveDisplay();
    // Input is accepted again only here, after the 1.5 s bar and the 1 s saved display.
    bIsRunSave = false;
}

// --- detection count ----------------------------------------------------------------------------

// Boards from firmware 424 on count their own detections and answer "X\n" with "HC".
void GameSettingPage::RequestDetectionCount()
{
    // Older boards are served from the launcher's own log and shown immediately. For newer ones
    // only the request goes out here; the text changes when the answer reaches SetJsonData.
    if (ZRSerialMsgSensor::nDevVer < ZRSerialMsgSensor::kBoardCountsVersion) {
        ShowDetectionCount(ZRLogManager::GetDetection());
    } else {
        SensorBoardQuery::Send("X\n");
    }
}

void GameSettingPage::ShowDetectionCount(long long count)
{
    if (m_txtHitErrorCount) {
        m_txtHitErrorCount->text = fmt::format("DETECTION COUNT\n{}", count);
    }
}

void GameSettingPage::SetJsonData(const nlohmann::ordered_json& json)
{
    // The empty check must precede begin().key(). Testing only the first key works because
    // ordered_json keeps the members in the order they were sent.
    if (!json.is_object() || json.empty() || json.begin().key() != "HC") {
        return;
    }
    const auto& detections = json.begin().value();
    // A second member is optional, but if present it must be an integer, or the whole answer is
    // dropped and the old count stays. The size test comes first so that std::next isn't read past
    // the end.
    const bool errorsReadable = json.size() < 2 || std::next(json.begin()).value().is_number_integer();
    if (!detections.is_number_integer() || !errorsReadable) {
        return;
    }
    ShowDetectionCount(detections.get<long long>());
}

// --- questions ----------------------------------------------------------------------------------

void GameSettingPage::Ask(int question, const std::string& text)
{
    LauncherUINoticePage* notice = LauncherUINoticePage::Instance();
    if (!notice) {
        return;
    }
    // Set only once there is a popup to answer it, so a missing popup leaves no question open.
    nAsk = question;
    notice->SetCallbackRetEnded([this](int select) { NoticeButtonSelect(select); });
    notice->StartShow(false);
    notice->SetNoticeText(text);
    notice->SetNoticeButton(1);
}

// The popup is still the current state while it answers, so the state to return to is named.
void GameSettingPage::ShowFrameAgain()
{
    ShowFrame(true, GAME_STATE::SETTING);
}

void GameSettingPage::NoticeButtonSelect(int select)
{
    if (select == LauncherUINoticePage::kAnswerNo) {
        // Clearing the flag ends the loop in CoUpdateOverlay, which then hides the overlay. nAsk
        // keeps its value after a yes to the update question, so a no to a later popup of the
        // check also lands here.
        if (nAsk == kAskLauncherUpdate) {
            bIsUpdateCheck = false;
        }
        nAsk = kAskNone;
        ShowFrameAgain();
        return;
    }
    if (select != LauncherUINoticePage::kAnswerYes) {
        return;
    }
    LauncherUINoticePage* notice = LauncherUINoticePage::Instance();
    switch (nAsk) {
    case kAskSettingReset:
    case kAskFactoryReset: {
        // Read before nAsk is cleared, since both resets share this path and only the factory
        // reset goes on to remove the contents.
        const bool factory = nAsk == kAskFactoryReset;
        nAsk = kAskNone;
        ResetSettings();
        if (notice) {
            notice->Close();
        }
        ShowFrameAgain();
        if (factory) {
            // Calling an empty std::function throws, so an unconnected operation is logged
            // instead.
            if (RemoveAllPackage) {
                RemoveAllPackage();
            } else {
                engine::Log::Error("GameSettingPage: removing the contents is not available (no package manager)");
            }
        }
        break;
    }
    case kAskLauncherUpdate:
        // The update popup's own update button confirms too; one check at a time.
        if (!bIsUpdateCheck && !IsRoutineRunning(coLauncherUpdate)) {
            // Two tests are needed: the running routine covers the wait for the network check, and
            // bIsUpdateCheck covers the check itself, which goes on after the routine has ended.
            coLauncherUpdate = StartRoutine(CoLauncherUpdate());
        }
        break;
    default:
        break;
    }
}

// Order matters: Config is reset before SetConfig reads it back into the controls, and Warning is
// loaded before its JSON is passed to the solver.
void GameSettingPage::ResetSettings()
{
    Config::Instance()->Reset();
    Warning* warning = Warning::Instance();
    warning->Load();
    if (NewMath* math = NewMath::Instance()) {
        math->SetMathConfig(warning->m_json());
    }
    SetConfig();
    ShowHighlight();
}

// --- launcher update ----------------------------------------------------------------------------

engine::Routine GameSettingPage::CoLauncherUpdate()
{
    LauncherUINoticePage* notice = LauncherUINoticePage::Instance();
    if (!notice) {
        co_return;
    }
    ShowFrameAgain();
    notice->Close();
    LauncherUIBootPage* boot = LauncherUIBootPage::Instance();
    if (boot) {
        co_await boot->CoNetCheck();
    }
    // bIsInternet is read only after the network check has finished. A missing boot page counts as
    // no connection.
    if (!boot || !boot->bIsInternet) {
        notice->SetLastState(GAME_STATE::SETTING);
        notice->ErrorMessage(0, std::nullopt);
        // nAsk is still kAskLauncherUpdate here, so a yes to the error message starts the check
        // again and a no returns to the frame.
        notice->SetCallbackRetEnded([this](int select) { NoticeButtonSelect(select); });
        co_return;
    }
    // Must be true before the overlay routine starts, because its loop runs only while the flag is
    // set.
    bIsUpdateCheck = true;
    StopRoutine(coUpdateOverlay);
    coUpdateOverlay = StartRoutine(CoUpdateOverlay());
    notice->SetCallbackRetEnded([this](int select) { NoticeButtonSelect(select); });
    if (UpdateCheck) {
        UpdateCheck([this] { UpdateCheckEnded(); });
    } else {
        engine::Log::Error("GameSettingPage: the launcher update check is not available (no package manager)");
        // Ends the check just as the callback would; otherwise the overlay would stay up and block
        // input.
        UpdateCheckEnded();
    }
}

// Only the flag is cleared; the overlay routine notices it on its next pass and hides the image
// itself.
void GameSettingPage::UpdateCheckEnded()
{
    bIsUpdateCheck = false;
}

engine::Routine GameSettingPage::CoUpdateOverlay()
{
    Show(m_goPackageCheck, true);
    while (bIsUpdateCheck) {
        if (m_goLodingImage) {
            // The turn follows the frame time, so the speed doesn't depend on the frame rate: at
            // -300 degrees per second a 0.02 s frame turns the image by -6 degrees.
            const float turn = kLoadingDegreesPerSecond * static_cast<float>(GetWorld().DeltaTime());
            m_goLodingImage->SetLocalRotation(m_goLodingImage->LocalRotation() + turn);
        }
        co_await engine::NextFrame{};
    }
    Show(m_goPackageCheck, false);
}
