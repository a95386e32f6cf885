#pragma once
// The frame around the settings: it owns the settings panel, opens and closes the game setting
// page, carries the return code through which that page asks for the command post (1), the
// sensor check (3) or the package manager page (13), and tells the notice popup which state to
// come back to while a popup covers the settings.
//
// Built so far: everything but Save and the frame's button selection pictures, which come with
// the game setting page's controls.

#include "engine/Singleton.h"
#include "shell/GAME_STATE.h"

class LauncherUISettingPage : public engine::Singleton<LauncherUISettingPage> {
public:
    void StartA();
    void StartShow();
    // With isActive, the notice popup returns to state (the current state for NONE).
    void SetActive(bool isActive, GAME_STATE state);
    bool GetActive() const;
    void Close();
    void ChangePage(int n) { _nPage = n; }
    void SetProc(int n) { m_nRet = n; }
    int Proc() const { return m_nRet; }

    int m_nRet = 0;
    // Which settings page gets input; 0 is the game setting page.
    int _nPage = 0;

private:
    engine::GameObject* _objSettingPanel = nullptr;
};
