#include "pages/GameSettingPage.h"

#include "engine/GameObject.h"
#include "pages/LauncherUIBootPage.h"
#include "pages/LauncherUISettingPage.h"
#include "pages/PageBinder.h"
#include "pages/PageInput.h"
#include "shell/InputDisplay.h"

#include <array>
#include <string_view>

namespace {

// The touch targets that leave the page, with the settings frame's return code.
struct LeavingTarget {
    std::string_view name;
    int frameResult;
};
constexpr std::array<LeavingTarget, 3> kLeavingTargets{{{"Package", 13}, {"Sensor Btn", 3}, {"CP Btn", 1}}};

}  // namespace

void GameSettingPage::StartA()
{
    PageBinder bind("GameSettingPage");
    m_goGameSettingPanel = bind.Find("GameSettingPanel");
    m_goPackageCheck = bind.Child(m_goGameSettingPanel, "Package Check Image");
    if (m_goPackageCheck) {
        m_goPackageCheck->SetActive(false);
    }
    Close();
}

void GameSettingPage::StartShow()
{
    InputDisplay::Instance()->Clear();
    bIsRunSave = false;
    SetActive(true);
}

void GameSettingPage::SetActive(bool bIsActive)
{
    bIsUpdateCheck = false;
    if (m_goPackageCheck) {
        m_goPackageCheck->SetActive(false);
    }
    if (m_goGameSettingPanel) {
        m_goGameSettingPanel->SetActive(bIsActive);
    }
    if (LauncherUIBootPage* boot = LauncherUIBootPage::Instance()) {
        boot->VerSetActive(bIsActive);
    }
}

void GameSettingPage::Close()
{
    bIsRunSave = false;
    SetActive(false);
    InputDisplay::Instance()->Clear();
}

bool GameSettingPage::AcceptsInput() const
{
    return m_goGameSettingPanel && m_goGameSettingPanel->ActiveInHierarchy() &&
           !(m_goPackageCheck && m_goPackageCheck->ActiveInHierarchy()) && !bIsRunSave;
}

bool GameSettingPage::UIOnClick(float x, float y)
{
    if (!AcceptsInput()) {
        return false;
    }
    engine::GameObject* hit = PageInput::FirstHit(x, y);
    InputDisplay* marks = InputDisplay::Instance();
    marks->Display(x, y);
    StartRoutine(marks->HideObjcet(0.2));
    if (!hit) {
        PageInput::PlayMiss();
        return false;
    }
    PageInput::PlayButton();
    for (const LeavingTarget& target : kLeavingTargets) {
        if (PageInput::NameContains(hit, target.name)) {
            if (LauncherUISettingPage* frame = LauncherUISettingPage::Instance()) {
                frame->SetProc(target.frameResult);
            }
            break;
        }
    }
    return true;
}

void GameSettingPage::OnKeypadBegan(const std::string& /*keys*/)
{
    // The row highlight and the value changes of the keys come with the page's controls.
}
