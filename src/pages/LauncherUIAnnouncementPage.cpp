#include "pages/LauncherUIAnnouncementPage.h"

#include "engine/GameObject.h"
#include "pages/PageBinder.h"
#include "pages/PageInput.h"
#include "shell/InputDisplay.h"

void LauncherUIAnnouncementPage::StartA()
{
    PageBinder bind("LauncherUIAnnouncementPage");
    m_goAnnouncementUIPanel = bind.Find("AnnouncementUIPanel");
    bind.Child(m_goAnnouncementUIPanel, "Back Image");
    if (m_goAnnouncementUIPanel) {
        m_goAnnouncementUIPanel->SetLocalPosition({0, 0, 0});
    }
}

void LauncherUIAnnouncementPage::StartShow()
{
    m_nRet = 0;
    if (m_goAnnouncementUIPanel) {
        m_goAnnouncementUIPanel->SetActive(true);
    }
    nSelectIndex = kFocusBack;
}

void LauncherUIAnnouncementPage::Close()
{
    InputDisplay::Instance()->Clear();
    CancelInvoke();
    if (m_goAnnouncementUIPanel) {
        m_goAnnouncementUIPanel->SetActive(false);
    }
    m_nRet = 0;
}

bool LauncherUIAnnouncementPage::Shown() const
{
    return m_goAnnouncementUIPanel && m_goAnnouncementUIPanel->ActiveInHierarchy();
}

void LauncherUIAnnouncementPage::OnBack()
{
    nSelectIndex = kFocusBack;
    StopAllRoutines();
    m_nRet = 2;
}

int LauncherUIAnnouncementPage::UIOnClick(float x, float y)
{
    if (!Shown()) {
        return 0;
    }
    if (!PageInput::OnScreen(x, y)) {
        PageInput::PlayMiss();
        return 0;
    }
    const auto hits = PageInput::HitObjects(x, y);
    InputDisplay::Instance()->Display(x, y);
    for (engine::GameObject* hit : hits) {
        if (PageInput::NameContains(hit, "Back Image")) {
            PageInput::PlayButton();
            OnBack();
            return 1;
        }
    }
    PageInput::PlayMiss();
    return 0;
}

void LauncherUIAnnouncementPage::OnKeypadBegan(const std::string& keys)
{
    if (!Shown()) {
        return;
    }
    if (keys == "S") {
        if (nSelectIndex == kFocusBack) {
            OnBack();
        }
        PageInput::PlayButton();
    }
}
