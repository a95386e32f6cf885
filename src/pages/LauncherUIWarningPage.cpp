#include "pages/LauncherUIWarningPage.h"

#include "engine/GameObject.h"
#include "pages/PageBinder.h"
#include "pages/PageInput.h"
#include "shell/InputDisplay.h"

void LauncherUIWarningPage::StartA()
{
    PageBinder bind("LauncherUIWarningPage");
    m_goWarningPanel = bind.Find("WarningPanel");
    m_goWarningRootObject = bind.Child(m_goWarningPanel, "WarningPages");
    warningBtn = bind.Child(m_goWarningPanel, "Warning_BTN");
    m_goAgreeButton = bind.Child(warningBtn, "Agree");
    selectAgree = bind.Child(m_goAgreeButton, "Agree Select Image");
    leftBtn = bind.Child(warningBtn, "Left_Btn");
    rightBtn = bind.Child(warningBtn, "Right_Btn");
    m_goBootPackageCheck = bind.Child(m_goWarningPanel, "Boot Check Image");
    m_agoWarningObjects.clear();
    if (m_goWarningRootObject) {
        for (std::size_t i = 0; i < m_goWarningRootObject->ChildCount(); ++i) {
            m_agoWarningObjects.push_back(bind.Child(m_goWarningRootObject, "Warning_" + std::to_string(i)));
        }
    }
    if (m_goWarningPanel) {
        m_goWarningPanel->SetLocalPosition({0, 0, 0});
    }
    if (!m_agoWarningObjects.empty() && m_agoWarningObjects.back()) {
        m_agoWarningObjects.back()->SetActive(false);
    }
    isAgree = false;
    if (selectAgree) {
        selectAgree->SetActive(false);
    }
}

void LauncherUIWarningPage::StartShow()
{
    m_nRet = 0;
    if (m_goWarningPanel) {
        m_goWarningPanel->SetActive(true);
    }
    if (m_goWarningRootObject) {
        m_goWarningRootObject->SetActive(true);
    }
    m_nLoadingPageIndex = 0;
    for (engine::GameObject* page : m_agoWarningObjects) {
        if (page) {
            page->SetActive(false);
        }
    }
    if (!m_agoWarningObjects.empty() && m_agoWarningObjects.front()) {
        m_agoWarningObjects.front()->SetActive(true);
    }
}

void LauncherUIWarningPage::Close()
{
    InputDisplay::Instance()->Clear();
    CancelInvoke();
    if (m_goWarningRootObject) {
        m_goWarningRootObject->SetActive(false);
    }
    if (m_goWarningPanel) {
        m_goWarningPanel->SetActive(false);
    }
}

void LauncherUIWarningPage::OnAgree()
{
    if (isAgree) {
        return;
    }
    isAgree = true;
    CancelInvoke();
    PageInput::PlayButton();
    m_nRet = 1;
}

bool LauncherUIWarningPage::BusyOverlayShown() const
{
    return m_goBootPackageCheck && m_goBootPackageCheck->ActiveInHierarchy();
}

int LauncherUIWarningPage::UIOnClick(float x, float y)
{
    if (isAgree) {
        return 0;
    }
    engine::GameObject* hit = PageInput::FirstHit(x, y);
    if (!m_goWarningPanel || !m_goWarningPanel->ActiveInHierarchy() || BusyOverlayShown()) {
        return 0;
    }
    InputDisplay::Instance()->Display(x, y);
    if (!hit) {
        PageInput::PlayMiss();
        return 0;
    }
    if (PageInput::NameContains(hit, "Agree")) {
        OnAgree();
        return 1;
    }
    return 0;
}

void LauncherUIWarningPage::OnKeypadBegan(const std::string& keys)
{
    if (isAgree || !m_goWarningPanel || !m_goWarningPanel->ActiveInHierarchy() || BusyOverlayShown() || !leftBtn ||
        !leftBtn->ActiveSelf()) {
        return;
    }
    if (keys == "S" && selectObjIdx == 2) {
        OnAgree();
    }
}
