#include "pages/GameSettingPage.h"

#include "device/ZRSerialInterface.h"
#include "device/ZRSerialMsgSensor.h"
#include "engine/Controls.h"
#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/Log.h"
#include "engine/RichText.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "pages/LauncherUIBootPage.h"
#include "pages/LauncherUINoticePage.h"
#include "pages/LauncherUISettingPage.h"
#include "pages/PageBinder.h"
#include "pages/PageInput.h"
#include "pages/SensorBoardQuery.h"
#include "shell/AudioPlayer.h"
#include "shell/InputDisplay.h"
#include "solver/NewMath.h"
#include "solver/Warning.h"
#include "storage/Config.h"
#include "storage/ZRLogManager.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace {

using Row = GameSettingRows::Row;

void Show(engine::GameObject* object, bool shown)
{
    if (object) {
        object->SetActive(shown);
    }
}

engine::Color SelectColor()
{
    return engine::ParseColor("#" + GameSettingPage::strSelectColor).value_or(engine::Color::White());
}

// The slider rows in the order of the page's slider views.
constexpr std::array<Row, 3> kSliderRows{Row::ShotSize, Row::EffectVolume, Row::BgmVolume};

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

LauncherUISettingPage* Frame()
{
    return LauncherUISettingPage::Instance();
}

}  // namespace

void GameSettingPage::StartA()
{
    Bind();
    if (m_imgSaveProgress) {
        m_imgSaveProgress->fillAmount = 0;
    }
    Show(m_goSaveBackground, true);
    Show(m_goSavedBackground, false);
    Show(m_goSaveText, false);
    Show(m_goPackageCheck, false);
    for (RowView& view : m_rows) {
        Show(view.select, false);
    }
    Close();
}

void GameSettingPage::Bind()
{
    PageBinder bind("GameSettingPage");
    m_goGameSettingPanel = bind.Find("GameSettingPanel");
    m_txtHitErrorCount = bind.Get<engine::Text>(bind.Child(m_goGameSettingPanel, "Hit Error Count Text"));
    m_goShotImage = bind.Child(m_goGameSettingPanel, "Shot Image");
    m_goPackageCheck = bind.Child(m_goGameSettingPanel, "Package Check Image");
    m_goLodingImage = bind.Child(m_goPackageCheck, "Loding Image");

    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        RowView& view = m_rows[i];
        view.row = bind.ChildAt(m_goGameSettingPanel, i);
        view.label = bind.Get<engine::Text>(bind.Child(view.row, "Text"));
        if (view.label) {
            view.labelColor = view.label->color;
            view.labelBold = view.label->bold;
        }
        const auto row = static_cast<Row>(i);
        if (row == Row::ScreenSize) {
            continue;  // highlighted by its label and the size captions
        }
        const bool slider = std::find(kSliderRows.begin(), kSliderRows.end(), row) != kSliderRows.end();
        view.select = bind.Child(view.row, slider ? "Slider/Handle Slide Area" : "Select Image");
    }
    m_dropdown = bind.Get<engine::Dropdown>(bind.Child(m_rows[Row::Language].row, "Dropdown"));
    m_toggleSwap = bind.Get<engine::Toggle>(bind.Child(m_rows[Row::SensorSwap].row, "Toggle"));
    bind.Child(m_rows[Row::PackageManager].row, "Package Btn");
    for (std::size_t position = 0; position < m_sizes.size(); ++position) {
        engine::GameObject* entry = bind.ChildAt(m_rows[Row::ScreenSize].row, position);
        m_sizes[position].toggle = bind.Get<engine::Toggle>(bind.Child(entry, "Toggle"));
        m_sizes[position].text = bind.Get<engine::Text>(bind.Child(entry, "Text"));
        if (m_sizes[position].text) {
            m_sizes[position].textColor = m_sizes[position].text->color;
        }
    }
    for (std::size_t i = 0; i < kSliderRows.size(); ++i) {
        engine::GameObject* row = m_rows[kSliderRows[i]].row;
        m_sliders[i].slider = bind.Get<engine::Slider>(bind.Child(row, "Slider"));
        bind.Child(row, "Slider/Fill Area/Fill");
        m_sliders[i].value = bind.Get<engine::Text>(bind.Child(row, i == 0 ? "Size Info/Text" : "Vol Info/Text"));
    }
    engine::GameObject* save = m_rows[Row::Save].row;
    m_imgSaveProgress = bind.Get<engine::Image>(bind.Child(save, "Save Progress Image"));
    m_goSaveText = bind.Child(save, "Save Progress Image/Save Text");
    m_goSaveBackground = bind.Child(save, "Save Background");
    m_goSavedBackground = bind.Child(save, "Saved Background");
}

void GameSettingPage::StartShow()
{
    InputDisplay::Instance()->Clear();
    nSelectIndex = Row::Language;
    nAsk = kAskNone;
    StopRoutine(coSaveAction);
    bIsRunSave = false;
    SetConfig();
    ShowHighlight();
    ResetSaveDisplay();
    SetActive(true);
}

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
    StopRoutine(coSaveAction);
    bIsRunSave = false;
    ResetSaveDisplay();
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

bool GameSettingPage::AcceptsInput() const
{
    return Shown() && !OverlayShown() && !bIsRunSave;
}

// --- values -------------------------------------------------------------------------------------

void GameSettingPage::SetConfig()
{
    Config& config = *Config::Instance();
    if (m_toggleSwap) {
        m_toggleSwap->SetIsOn(config.GetValueBool("SB"), false);
    }
    const auto position = GameSettingRows::PositionOfType(config.GetValueInt("type"));
    for (std::size_t i = 0; i < m_sizes.size(); ++i) {
        if (m_sizes[i].toggle) {
            m_sizes[i].toggle->SetIsOn(position && static_cast<std::size_t>(*position) == i, false);
        }
    }
    nSizeIndex = position.value_or(0);
    for (Row row : kSliderRows) {
        SetSlider(row, config.GetValueInt(SliderSetting(row)));
    }
    ApplyVolume(Row::EffectVolume, SliderValue(Row::EffectVolume));
    ApplyVolume(Row::BgmVolume, SliderValue(Row::BgmVolume));
}

void GameSettingPage::SaveGameConfig()
{
    Config& config = *Config::Instance();
    if (m_toggleSwap) {
        config.SetObjectValue("SB", m_toggleSwap->IsOn());
    }
    config.SetObjectValue("type", static_cast<std::int32_t>(ScreenType()));
    for (Row row : kSliderRows) {
        config.SetObjectValue(SliderSetting(row), static_cast<std::int32_t>(SliderValue(row)));
    }
}

int GameSettingPage::ScreenType() const
{
    for (std::size_t i = 0; i < m_sizes.size(); ++i) {
        if (m_sizes[i].toggle && m_sizes[i].toggle->IsOn()) {
            return GameSettingRows::kPositionType[i];
        }
    }
    return GameSettingRows::kPositionType[0];
}

GameSettingPage::SliderView* GameSettingPage::SliderOf(Row row)
{
    const auto at = std::find(kSliderRows.begin(), kSliderRows.end(), row);
    return at == kSliderRows.end() ? nullptr : &m_sliders[static_cast<std::size_t>(at - kSliderRows.begin())];
}

const GameSettingPage::SliderView* GameSettingPage::SliderOf(Row row) const
{
    return const_cast<GameSettingPage*>(this)->SliderOf(row);
}

int GameSettingPage::SliderValue(Row row) const
{
    const SliderView* view = SliderOf(row);
    return view && view->slider ? static_cast<int>(view->slider->Value()) : 0;
}

void GameSettingPage::SetSlider(Row row, int value)
{
    SliderView* view = SliderOf(row);
    if (!view || !view->slider) {
        return;
    }
    view->slider->SetValue(static_cast<float>(value), false);
    if (view->value) {
        view->value->text = std::to_string(SliderValue(row));
    }
    if (row == Row::ShotSize) {
        UpdateShotPreview();
    }
}

void GameSettingPage::ApplyVolume(Row row, int value)
{
    AudioPlayer* audio = AudioPlayer::Instance();
    if (row == Row::EffectVolume) {
        audio->fEffectVolume = static_cast<float>(value) * 0.01f;
    } else if (row == Row::BgmVolume) {
        audio->SetBGMVolume(static_cast<float>(value) * 0.01f);
    }
}

// The mark is drawn as a shot of this size would be on the chosen screen.
void GameSettingPage::UpdateShotPreview()
{
    if (!m_goShotImage) {
        return;
    }
    int inches = GameSettingRows::kPositionInches[0];
    for (std::size_t i = 0; i < m_sizes.size(); ++i) {
        if (m_sizes[i].toggle && m_sizes[i].toggle->IsOn()) {
            inches = GameSettingRows::kPositionInches[i];
        }
    }
    const float scale = 32.0f / static_cast<float>(inches) * (static_cast<float>(SliderValue(Row::ShotSize)) * 0.02f);
    m_goShotImage->SetLocalRotation(0);
    m_goShotImage->SetLocalScale({scale, scale, 1});
}

// --- highlight ----------------------------------------------------------------------------------

void GameSettingPage::ShowHighlight()
{
    const engine::Color select = SelectColor();
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        RowView& view = m_rows[i];
        const bool on = static_cast<int>(i) == nSelectIndex;
        if (view.label) {
            view.label->color = on ? select : view.labelColor;
            view.label->bold = on || view.labelBold;
        }
        Show(view.select, on);
    }
    for (std::size_t i = 0; i < m_sizes.size(); ++i) {
        if (m_sizes[i].text) {
            const bool on = nSelectIndex == Row::ScreenSize && static_cast<int>(i) == nSizeIndex;
            m_sizes[i].text->color = on ? select : m_sizes[i].textColor;
        }
    }
}

void GameSettingPage::Highlight(Row row)
{
    nSelectIndex = row;
    ShowHighlight();
}

void GameSettingPage::MoveSizeHighlight(int direction)
{
    const int last = GameSettingRows::kKeySizePositions - 1;
    if (direction > 0) {
        nSizeIndex = nSizeIndex >= last ? 0 : nSizeIndex + 1;
    } else {
        nSizeIndex = nSizeIndex <= 0 || nSizeIndex > last ? last : nSizeIndex - 1;
    }
    ShowHighlight();
}

void GameSettingPage::SwitchOnSize(int position)
{
    for (std::size_t i = 0; i < m_sizes.size(); ++i) {
        if (m_sizes[i].toggle) {
            m_sizes[i].toggle->SetIsOn(static_cast<int>(i) == position);
        }
    }
    UpdateShotPreview();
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
    if (const auto size = GameSettingRows::SizeTargetIndex(hit->Name())) {
        nSizeIndex = *size;
        Highlight(Row::ScreenSize);
        SwitchOnSize(*size);
    } else if (const auto target = GameSettingRows::TargetOf(hit->Name())) {
        Highlight(target->row);
        if (target->step != 0) {
            ChangeValue(target->row, target->step);
        } else {
            SelectAction(target->row);
        }
    }
    return true;
}

void GameSettingPage::ChangeValue(Row row, int direction)
{
    switch (row) {
    case Row::ScreenSize:
        MoveSizeHighlight(direction);
        break;
    case Row::ShotSize:
        // A mark of size 0 could not be seen, so the smallest size is 1.
        SetSlider(row, std::clamp(SliderValue(row) + direction * kShotSizeStep, 1, 100));
        break;
    case Row::EffectVolume:
    case Row::BgmVolume:
        SetSlider(row, std::clamp(SliderValue(row) + direction * kVolumeStep, 0, 100));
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
        if (m_toggleSwap) {
            m_toggleSwap->SetIsOn(!m_toggleSwap->IsOn());
        }
        break;
    case Row::LauncherUpdate:
        Ask(kAskLauncherUpdate, strUpdateQuestion);
        break;
    case Row::PackageManager:
        Frame()->SetProc(13);
        break;
    case Row::ScreenSize:
        SwitchOnSize(nSizeIndex);
        break;
    case Row::FactoryReset:
        Ask(kAskFactoryReset, strFactoryResetQuestion);
        break;
    case Row::SettingReset:
        Ask(kAskSettingReset, strSettingResetQuestion);
        break;
    case Row::SensorCheck:
        Frame()->SetProc(3);
        break;
    case Row::Save:
        if (!bIsRunSave) {
            coSaveAction = StartRoutine(CoSaveAction());
        }
        break;
    case Row::CommandPost:
        Frame()->SetProc(1);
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
    Frame()->Save();
    Show(m_goSaveText, true);
    for (double elapsed = 0; elapsed < kSaveSeconds;) {
        co_await engine::NextFrame{};
        const double delta = GetWorld().DeltaTime();
        elapsed += delta;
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
    bIsRunSave = false;
}

// --- detection count ----------------------------------------------------------------------------

// Boards from firmware 424 on count their own detections and answer "X\n" with "HC".
void GameSettingPage::RequestDetectionCount()
{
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
    if (!json.is_object() || json.empty() || json.begin().key() != "HC") {
        return;
    }
    const auto& detections = json.begin().value();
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
    nAsk = question;
    notice->SetCallbackRetEnded([this](int select) { NoticeButtonSelect(select); });
    notice->StartShow(false);
    notice->SetNoticeText(text);
    notice->SetNoticeButton(1);
    Frame()->SetActive(false, GAME_STATE::NONE);
}

// The popup is still the current state while it answers, so the state to return to is named.
void GameSettingPage::ShowFrameAgain()
{
    Frame()->SetActive(true, GAME_STATE::SETTING);
}

void GameSettingPage::NoticeButtonSelect(int select)
{
    if (select == LauncherUINoticePage::kAnswerNo) {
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
        const bool factory = nAsk == kAskFactoryReset;
        nAsk = kAskNone;
        ResetSettings();
        notice->Close();
        ShowFrameAgain();
        if (factory) {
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
            coLauncherUpdate = StartRoutine(CoLauncherUpdate());
        }
        break;
    default:
        break;
    }
}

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
    ShowFrameAgain();
    notice->Close();
    LauncherUIBootPage* boot = LauncherUIBootPage::Instance();
    if (boot) {
        co_await boot->CoNetCheck();
    }
    if (!boot || !boot->bIsInternet) {
        Frame()->SetActive(false, GAME_STATE::NONE);
        notice->SetLastState(GAME_STATE::SETTING);
        notice->ErrorMessage(0, std::nullopt);
        notice->SetCallbackRetEnded([this](int select) { NoticeButtonSelect(select); });
        co_return;
    }
    bIsUpdateCheck = true;
    StopRoutine(coUpdateOverlay);
    coUpdateOverlay = StartRoutine(CoUpdateOverlay());
    notice->SetCallbackRetEnded([this](int select) { NoticeButtonSelect(select); });
    if (UpdateCheck) {
        UpdateCheck([this] { UpdateCheckEnded(); });
    } else {
        engine::Log::Error("GameSettingPage: the launcher update check is not available (no package manager)");
        UpdateCheckEnded();
    }
}

void GameSettingPage::UpdateCheckEnded()
{
    bIsUpdateCheck = false;
}

engine::Routine GameSettingPage::CoUpdateOverlay()
{
    Show(m_goPackageCheck, true);
    while (bIsUpdateCheck) {
        if (m_goLodingImage) {
            const float turn = kLoadingDegreesPerSecond * static_cast<float>(GetWorld().DeltaTime());
            m_goLodingImage->SetLocalRotation(m_goLodingImage->LocalRotation() + turn);
        }
        co_await engine::NextFrame{};
    }
    Show(m_goPackageCheck, false);
}
