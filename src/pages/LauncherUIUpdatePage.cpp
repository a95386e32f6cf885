#include "pages/LauncherUIUpdatePage.h"

#include "engine/GameObject.h"
#include "pages/PageBinder.h"
#include "shell/InputDisplay.h"

void LauncherUIUpdatePage::StartA()
{
    PageBinder bind("LauncherUIUpdatePage");
    m_goWaitpage = bind.Find("UpdateUIPanel");
    if (m_goWaitpage) {
        m_goWaitpage->SetLocalPosition({0, 0, 0});
    }
}

void LauncherUIUpdatePage::SetActive(bool isActive)
{
    if (m_goWaitpage) {
        m_goWaitpage->SetActive(isActive);
    }
    InputDisplay::Instance()->Clear();
}

bool LauncherUIUpdatePage::GetActive() const
{
    return m_goWaitpage && m_goWaitpage->ActiveSelf();
}

void LauncherUIUpdatePage::StartShow()
{
    SetActive(true);
}

void LauncherUIUpdatePage::Close()
{
    SetActive(false);
}
