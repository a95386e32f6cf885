/*
 * Opens, closes and saves the settings as a frame around the game setting page, passing StartA,
 * StartShow and Close on to it. The panel is switched through SetActive, which also records for
 * the notice popup where to return. Save pushes the edited values through the store and on to the
 * solver, while Close puts the stored volumes back. The selection pictures come from the scene
 * data through ResolveReferences and are addressed by their index.
 */
#include "pages/LauncherUISettingPage.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "pages/GameSettingPage.h"
#include "pages/LauncherUINoticePage.h"
#include "pages/PageBinder.h"
#include "shell/AudioPlayer.h"
#include "shell/InputDisplay.h"
#include "shell/LauncherMainScript.h"
#include "solver/NewMath.h"
#include "solver/Warning.h"
#include "storage/Config.h"

#include <nlohmann/json.hpp>

#include <algorithm>

void LauncherUISettingPage::ResolveReferences(const nlohmann::ordered_json& fields)
{
    _objSelects.clear();
    const auto it = fields.find("_objSelects");
    if (it == fields.end() || !it->is_array()) {
        return;
    }
    for (const auto& path : *it) {
        engine::GameObject* select = path.is_string() ? GetWorld().FindPath(path.get<std::string>()) : nullptr;
        if (!select) {
            engine::Log::Error("LauncherUISettingPage: no selection picture {}", path.dump());
        }
        // A picture that was not found is stored as null, so later entries keep their index;
        // dropping it would move the save button's picture away from entry 2.
        _objSelects.push_back(select);
    }
}

void LauncherUISettingPage::StartA()
{
    PageBinder bind("LauncherUISettingPage");
    _objSettingPanel = bind.Find("Setting Panel");
    if (_objSettingPanel) {
        _objSettingPanel->SetLocalPosition({0, 0, 0});
    }
    if (GameSettingPage* page = GameSettingPage::Instance()) {
        page->StartA();
    }
}

void LauncherUISettingPage::StartShow()
{
    _nPage = 0;
    // Clears the code from the last visit, so an old page request is not reported again.
    m_nRet = 0;
    SetActive(true, GAME_STATE::NONE);
    if (GameSettingPage* page = GameSettingPage::Instance()) {
        page->StartShow();
    }
}

void LauncherUISettingPage::SetActive(bool isActive, GAME_STATE state)
{
    // The return state is written when showing and left alone when hiding, so a popup opened over
    // the hidden panel keeps its target.
    if (isActive) {
        if (LauncherUINoticePage* notice = LauncherUINoticePage::Instance()) {
            notice->eLastGAME_STATE = state == GAME_STATE::NONE ? LauncherMainScript::eGAME_STATE : state;
        }
    }
    if (_objSettingPanel) {
        _objSettingPanel->SetActive(isActive);
    }
}

bool LauncherUISettingPage::GetActive() const
{
    return _objSettingPanel && _objSettingPanel->ActiveSelf();
}

void LauncherUISettingPage::Close()
{
    InputDisplay::Instance()->Clear();
    if (GameSettingPage* page = GameSettingPage::Instance()) {
        page->Close();
    }
    // Unsaved volumes from the sliders go; the stored ones come back.
    AudioPlayer* audio = AudioPlayer::Instance();
    const Config& config = *Config::Instance();
    // Volumes are stored as whole percentages and used as fractions: 70 becomes 0.7.
    audio->fEffectVolume = static_cast<float>(config.GetValueInt("effectvolume")) * 0.01f;
    audio->SetBGMVolume(static_cast<float>(config.GetValueInt("bgmvolume")) * 0.01f);
    SetActive(false, GAME_STATE::NONE);
    m_nRet = 0;
}

void LauncherUISettingPage::Save()
{
    if (GameSettingPage* page = GameSettingPage::Instance()) {
        page->SaveGameConfig();
    }
    // The order matters: the page's values must be in the store before it is written, and the
    // profile must be reloaded before its data goes to the solver. Swapping steps would hand on
    // the old settings.
    Config::Instance()->Save();
    Warning* warning = Warning::Instance();
    warning->Load();
    if (NewMath* math = NewMath::Instance()) {
        math->SetMathConfig(warning->m_json());
    }
}

void LauncherUISettingPage::UnselectButton()
{
    // Switches off entries 0 to 2 and copes with a shorter list, such as an empty one when the
    // scene names no pictures.
    for (std::size_t i = 0; i < std::min<std::size_t>(3, _objSelects.size()); ++i) {
        if (_objSelects[i]) {
            _objSelects[i]->SetActive(false);
        }
    }
}

// Clears the others first so that one picture is lit. An index outside the list, such as -1, just
// leaves them cleared.
void LauncherUISettingPage::SelectButton(int index)
{
    UnselectButton();
    if (index >= 0 && static_cast<std::size_t>(index) < _objSelects.size() &&
        _objSelects[static_cast<std::size_t>(index)]) {
        _objSelects[static_cast<std::size_t>(index)]->SetActive(true);
    }
}

void LauncherUISettingPage::SelectSaveButton(bool isOn)
{
    if (_objSelects.size() > 2 && _objSelects[2]) {
        _objSelects[2]->SetActive(isOn);
    }
}
