#pragma once
// The safety warnings the operator must accept before the main menu opens: picture pages under
// "WarningPages", left / right / agree buttons, and a busy overlay while the boot package check
// runs. Agreeing reports 1.
//
// Built so far: the page contract with its guards, the hit mark and sounds, and agreeing. The
// automatic turning through the pages, paging and the keypad focus come with the page's own work.

#include "engine/Singleton.h"

#include <string>
#include <vector>

class LauncherUIWarningPage : public engine::Singleton<LauncherUIWarningPage> {
public:
    void StartA();
    void StartShow();
    void Close();
    void OnAgree();
    int UIOnClick(float x, float y);
    void OnKeypadBegan(const std::string& keys);
    int Proc() const { return m_nRet; }

    int m_nRet = 0;

private:
    bool BusyOverlayShown() const;

    engine::GameObject* m_goWarningPanel = nullptr;
    std::vector<engine::GameObject*> m_agoWarningObjects;
    engine::GameObject* m_goWarningRootObject = nullptr;
    engine::GameObject* m_goAgreeButton = nullptr;
    engine::GameObject* selectAgree = nullptr;
    int m_nLoadingPageIndex = 0;
    engine::GameObject* m_goBootPackageCheck = nullptr;
    engine::GameObject* warningBtn = nullptr;
    engine::GameObject* leftBtn = nullptr;
    engine::GameObject* rightBtn = nullptr;
    bool isAgree = false;
    int selectObjIdx = 2;
};
