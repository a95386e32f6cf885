#pragma once
// The hardware check: shots show which acoustic sensors work, arcade buttons and the card reader
// show that they register, and the connection of the sensor board and the keypad is shown while
// the page is open. Back (tap or "SM") reports 1.
//
// Built so far: the page contract with its guards, the hit mark and sounds, and going back. The
// sensor and button results, the connection texts and the error listener come with the page's
// own work.

#include "engine/Singleton.h"

#include <string>

class LauncherUISensorPage : public engine::Singleton<LauncherUISensorPage> {
public:
    void StartA();
    void StartShow();
    void Close();
    bool UIOnClick(float x, float y);
    void OnKeypadBegan(const std::string& keys);
    int Proc() const { return m_nRet; }

    int m_nRet = 0;

private:
    bool Shown() const;

    engine::GameObject* m_goSensorPanel = nullptr;
};
