#pragma once
// The page inside the settings frame that holds every setting control: screen size, sensor
// swap, shot-mark size, volumes, save, resets, update check, and the ways to the package
// manager, the sensor check and back to the command post.
//
// Built so far: the page contract with its guards, the hit mark (hidden after 0.2 s) and sounds,
// and the three controls that leave the page ("CP Btn", "Sensor Btn", "Package"), which set the
// settings frame's return code. The rows, their values, saving, the questions and the keypad
// highlight come with the page's own work; until then keys are accepted and change nothing.

#include "engine/Singleton.h"

#include <string>

class GameSettingPage : public engine::Singleton<GameSettingPage> {
public:
    void StartA();
    void StartShow();
    void SetActive(bool bIsActive);
    void Close();
    bool UIOnClick(float x, float y);
    void OnKeypadBegan(const std::string& keys);

    bool bIsRunSave = false;
    bool bIsUpdateCheck = false;

private:
    bool AcceptsInput() const;

    engine::GameObject* m_goGameSettingPanel = nullptr;
    engine::GameObject* m_goPackageCheck = nullptr;
};
