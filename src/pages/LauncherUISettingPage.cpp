#include "pages/LauncherUISettingPage.h"

#include "engine/GameObject.h"
#include "pages/GameSettingPage.h"
#include "pages/LauncherUINoticePage.h"
#include "pages/PageBinder.h"
#include "shell/AudioPlayer.h"
#include "shell/InputDisplay.h"
#include "shell/LauncherMainScript.h"
#include "storage/Config.h"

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
    m_nRet = 0;
    SetActive(true, GAME_STATE::NONE);
    if (GameSettingPage* page = GameSettingPage::Instance()) {
        page->StartShow();
    }
}

void LauncherUISettingPage::SetActive(bool isActive, GAME_STATE state)
{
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
    AudioPlayer::Instance()->fEffectVolume = static_cast<float>(Config::Instance()->GetValueInt("effectvolume")) * 0.01f;
    SetActive(false, GAME_STATE::NONE);
    m_nRet = 0;
}
