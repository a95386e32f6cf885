#pragma once
// The frame around the settings: it owns the settings panel, opens and closes the game setting
// page, carries the return code through which that page asks for the command post (1), the
// sensor check (3), the package manager page (13) or the usage page (15), applies saved settings (the settings file,
// the sensor profile and the solver, so the next shot is solved with them), and tells the notice
// popup which state to come back to while a popup covers the settings.

#include "engine/Singleton.h"
#include "shell/GAME_STATE.h"

#include <string>
#include <vector>

class LauncherUISettingPage : public engine::Singleton<LauncherUISettingPage> {
public:
    // Return codes (m_nRet) read by the main loop; 0 stays on the page.
    static constexpr int kRetCommandPost = 1;  // back to the command post
    static constexpr int kRetSensorCheck = 3;  // open the sensor check
    static constexpr int kRetPackageManager = 13;  // open the package manager page
    static constexpr int kRetUsage = 15;  // open the usage page
    inline static const std::string SelectColor = "BFFF55FF";

    void StartA();
    void StartShow();
    // With isActive, the notice popup returns to state (the current state for NONE).
    void SetActive(bool isActive, GAME_STATE state);
    bool GetActive() const;
    void Close();
    // The game setting page's values into the store, the settings file, the sensor profile of the
    // configured screen and the solver, in that order.
    void Save();
    void ChangePage(int n) { _nPage = n; }
    // Frame button selection pictures; entry 2 is the save button's.
    void SelectButton(int index);
    void UnselectButton();
    void SelectSaveButton(bool isOn);
    void SelectTitle(int /*page*/, int /*select*/) {}
    void SetProc(int n) { m_nRet = n; }
    int Proc() const { return m_nRet; }

    // The selection pictures named in the scene ("_objSelects").
    void ResolveReferences(const nlohmann::ordered_json& fields) override;

    int m_nRet = 0;
    // Which settings page gets input; 0 is the game setting page.
    int _nPage = 0;
    std::vector<engine::GameObject*> _objSelects;

private:
    engine::GameObject* _objSettingPanel = nullptr;
};
