#pragma once
// The install / uninstall page below the settings: every content the device may carry, one row
// each, with an icon that tells whether it is installed. Back reports 1.
//
// Built so far: the page contract with its guards, the hit mark and sounds, and going back (by
// tap, or "S" with the focus on the back button). The rows, their questions and the keypad
// focus come with the package manager's work.

#include "engine/Singleton.h"

#include <string>

class LauncherUIPackageManagerPage : public engine::Singleton<LauncherUIPackageManagerPage> {
public:
    static constexpr int kFocusBack = 0;
    static constexpr int kFocusList = 1;

    void StartA();
    void StartShow();
    void Close();
    int UIOnClick(float x, float y);
    void OnKeypadBegan(const std::string& keys);
    int Proc() const { return m_nRet; }

    int m_nRet = 0;
    int nSelectIndex = kFocusList;

private:
    bool Shown() const;

    engine::GameObject* m_goPackageManagerPanel = nullptr;
    engine::GameObject* m_goBackSelectImage = nullptr;
};
