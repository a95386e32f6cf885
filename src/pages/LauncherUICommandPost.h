#pragma once
// The main menu: the installed contents under three tabs, the settings button, the notice
// banner, and a busy overlay that blocks input while a content starts or the package list is
// checked. It reports 1 (settings), 2 (quit), 3 (announcements) or 10 (master command page).
//
// Built so far: the page contract with its guards, the hit mark and sounds, the settings and
// banner controls, "SLR", the busy overlay and its delayed release. The item list, tabs, keypad
// focus, the banner's ticker and the update check come with the page's own work.

#include "engine/Routine.h"
#include "engine/Singleton.h"

#include <optional>
#include <string>

namespace engine {
class Image;
class Text;
}  // namespace engine

class LauncherUICommandPost : public engine::Singleton<LauncherUICommandPost> {
public:
    static constexpr float kLoadingTurnDegreesPerSecond = -300.0f;
    static constexpr double kDelayedCheckSeconds = 3.0;

    void StartA();
    void StartShow();
    void SetActive(bool isActive);
    void Close();
    // Shows (true) or releases (false) the busy overlay.
    void PackageCheck(bool start, std::optional<std::string> text);
    // PackageCheck(v != 0, text) 3 seconds from now, replacing a pending one.
    void DelayPackageCheck(int v, std::optional<std::string> text);
    void MasterSlaveShow(bool show) { m_nRet = show ? 10 : 0; }
    bool BusyOverlayShown() const;
    int UIOnClick(float x, float y);
    void OnKeypadBegan(const std::string& keys);
    int Proc() const { return m_nRet; }

    int m_nRet = 0;
    bool bIsCheckRun = false;

private:
    engine::Routine CoLoadingProgress();
    engine::Routine CoCheckTimer(bool start, std::optional<std::string> text);

    engine::GameObject* m_goCommandPostPanel = nullptr;
    engine::Image* m_imgSetting = nullptr;
    engine::GameObject* m_goPackageCheck = nullptr;
    engine::GameObject* m_goLodingImage = nullptr;
    engine::Text* m_goRunText = nullptr;
    std::string strIsRunContent;
    engine::RoutineHandle coLoadingProgess;
    engine::RoutineHandle coCheckTimer;
};
