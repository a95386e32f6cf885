#pragma once
// The safety warnings the operator must accept before the main menu opens: picture pages under
// "WarningPages" that turn by themselves every 2 seconds up to the last one, then left / right /
// agree buttons to page with wrap and to agree (which reports 1). While the package manager's
// boot check runs, a busy overlay with a turning loading picture covers the page and input is
// ignored.

#include "engine/Routine.h"
#include "engine/Singleton.h"

#include <string>
#include <vector>

class LauncherUIWarningPage : public engine::Singleton<LauncherUIWarningPage> {
public:
    // Return codes (m_nRet) read by the main loop; 0 stays on the page.
    static constexpr int kRetAgreed = 1;  // the operator agreed to the warnings
    static constexpr double kTurnSeconds = 2.0;
    // The loading picture turns clockwise.
    static constexpr float kLoadingDegreesPerSecond = -300.0f;

    void StartA();
    void StartShow();
    void Close();
    int SelectObjIdx() const { return selectObjIdx; }
    // 0 left, 1 right, 2 agree; ignored outside 0 to 2 and after agreeing.
    void SelectObjIdx(int index);
    // The boot package check: true when it begins, false when it ends.
    void PackageCheck(bool start);
    void OnRight();
    void OnLeft();
    void OnAgree();
    int UIOnClick(float x, float y);
    void OnKeypadBegan(const std::string& keys);
    int Proc() const { return m_nRet; }
    // The busy overlay of the boot package check is shown.
    bool BusyOverlayShown() const;

    int m_nRet = 0;

private:
    void RunWarningPage(bool next);
    engine::Routine CoFirstRotation();
    engine::Routine CoLoadingProgress();

    engine::GameObject* m_goWarningPanel = nullptr;
    std::vector<engine::GameObject*> m_agoWarningObjects;
    engine::GameObject* m_goWarningRootObject = nullptr;
    engine::GameObject* m_goAgreeButton = nullptr;
    engine::GameObject* selectAgree = nullptr;
    int m_nLoadingPageIndex = 0;
    bool bIsCheckRun = false;
    engine::RoutineHandle coLoadingProgess;
    engine::GameObject* m_goLodingImage = nullptr;
    engine::GameObject* m_goBootPackageCheck = nullptr;
    engine::GameObject* warningBtn = nullptr;
    engine::GameObject* leftBtn = nullptr;
    engine::GameObject* rightBtn = nullptr;
    engine::GameObject* leftSelectImg = nullptr;
    engine::GameObject* rightSelectImg = nullptr;
    bool isAgree = false;
    bool firstOpenLastPage = true;
    int selectObjIdx = 2;
    engine::RoutineHandle m_coFirstRotation;
};
