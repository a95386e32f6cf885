#pragma once
// The page inside the settings frame that holds every setting control: screen size, sensor
// swap, shot-mark size, volumes, save, the setting and factory resets, the launcher update check,
// the ways to the package manager, the usage page, the sensor check and back to the command
// post, and the detection count. Shots, taps and keypad keys drive it; the row table is GameSettingRows.
//
// The package manager's two operations that the page starts (the removal of every content after
// a factory reset, and the launcher update check) are reached through RemoveAllPackage and
// UpdateCheck, which the shell connects. While one is not connected the page logs that the
// operation is not available and goes on; it never reports an operation that did not run.

#include "engine/Routine.h"
#include "engine/Singleton.h"
#include "pages/GameSettingControls.h"
#include "pages/GameSettingRows.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <map>
#include <string>

namespace engine {
class Image;
class Text;
}  // namespace engine

class GameSettingPage : public engine::Singleton<GameSettingPage> {
public:
    using Row = GameSettingRows::Row;

    static constexpr double kSaveSeconds = 1.5;
    static constexpr double kSavedSeconds = 1.0;
    static constexpr float kLoadingDegreesPerSecond = -300.0f;
    static constexpr int kShotSizeStep = 2;
    static constexpr int kVolumeStep = 5;
    // The questions (nAsk).
    static constexpr int kAskSettingReset = 0;
    static constexpr int kAskFactoryReset = 1;
    static constexpr int kAskLauncherUpdate = 2;
    static constexpr int kAskNone = -1;

    inline static const std::string strSelectColor = "BFFF55FF";
    inline static const std::string strFactoryResetQuestion =
        "FACTORY RESET?\n(THE SETTINGS ARE SAVED\nAS INITIAL VALUES.)";
    inline static const std::string strSettingResetQuestion =
        "SETTING RESET?\n(THE SETTINGS ARE SAVED\nAS INITIAL VALUES.)";
    inline static const std::string strUpdateQuestion = "UPDATE CHECK?";

    void StartA();
    void StartShow();
    void SetActive(bool bIsActive);
    void Close();
    bool UIOnClick(float x, float y);
    void OnKeypadBegan(const std::string& keys);
    // The page's values into the settings store (not saved).
    void SaveGameConfig();
    // The device link's JSON listener while the page is shown: an "HC" answer is the count.
    void SetJsonData(const nlohmann::ordered_json& json);
    // The notice popup's answer: 10 cancel, 11 confirm.
    void NoticeButtonSelect(int select);

    // The package manager's side, connected by the shell. UpdateCheck starts the launcher update
    // check with its popup, not as the boot check, and calls ended once however the check ends
    // (popup answered, nothing to update, an unusable answer, a network error or a time-out).
    std::function<void()> RemoveAllPackage;
    std::function<void(std::function<void()> ended)> UpdateCheck;

    // The screen type the size toggles stand for: the toggle that is on, 2 (20 inch) when none is.
    int ScreenType() const { return m_controls.ScreenType(); }
    int SliderValue(Row row) const { return m_controls.SliderValue(row); }

    int nSelectIndex = Row::Language;
    int nSizeIndex = 0;
    int nAsk = kAskNone;
    bool bIsRunSave = false;
    bool bIsUpdateCheck = false;
    engine::RoutineHandle coSaveAction;

private:
    bool Shown() const;
    bool OverlayShown() const;
    bool AcceptsInput() const;
    void SetConfig();
    void ShowHighlight();
    void Highlight(Row row);
    void SelectAction(Row row);
    void ChangeValue(Row row, int direction);
    void MoveSizeHighlight(int direction);
    void ApplyVolume(Row row, int value);
    void ResetSaveDisplay();
    void RequestDetectionCount();
    void ShowDetectionCount(long long count);
    void Ask(int question, const std::string& text);
    void ShowFrameAgain();
    void ResetSettings();
    void UpdateCheckEnded();
    engine::Routine CoSaveAction();
    engine::Routine CoLauncherUpdate();
    engine::Routine CoUpdateOverlay();

    engine::GameObject* m_goGameSettingPanel = nullptr;
    engine::GameObject* m_goPackageCheck = nullptr;
    engine::GameObject* m_goLodingImage = nullptr;
    engine::Text* m_txtHitErrorCount = nullptr;
    GameSettingControls m_controls;
    // The touch targets bound at StartA, and the toggle position of each size target.
    std::map<const engine::GameObject*, GameSettingRows::Target> m_targets;
    std::map<const engine::GameObject*, int> m_sizeTargets;
    engine::Image* m_imgSaveProgress = nullptr;
    engine::GameObject* m_goSaveText = nullptr;
    engine::GameObject* m_goSaveBackground = nullptr;
    engine::GameObject* m_goSavedBackground = nullptr;
    engine::RoutineHandle coLauncherUpdate;
    engine::RoutineHandle coUpdateOverlay;
};
