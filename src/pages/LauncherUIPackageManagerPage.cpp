#include "pages/LauncherUIPackageManagerPage.h"

#include "engine/GameObject.h"
#include "pages/PageBinder.h"
#include "pages/PageInput.h"
#include "shell/InputDisplay.h"

void LauncherUIPackageManagerPage::StartA()
{
    PageBinder bind("LauncherUIPackageManagerPage");
    m_goPackageManagerPanel = bind.Find("PackageManagerUIPanel");
    m_goBackSelectImage = bind.Child(m_goPackageManagerPanel, "Back Image/Select Image");
    if (m_goPackageManagerPanel) {
        m_goPackageManagerPanel->SetLocalPosition({0, 0, 0});
    }
    nSelectIndex = kFocusList;
}

void LauncherUIPackageManagerPage::StartShow()
{
    m_nRet = 0;
    if (m_goPackageManagerPanel) {
        m_goPackageManagerPanel->SetActive(true);
    }
    if (m_goBackSelectImage) {
        m_goBackSelectImage->SetActive(false);
    }
    nSelectIndex = kFocusList;
}

void LauncherUIPackageManagerPage::Close()
{
    InputDisplay::Instance()->Clear();
    CancelInvoke();
    if (m_goPackageManagerPanel) {
        m_goPackageManagerPanel->SetActive(false);
    }
    m_nRet = 0;
}

bool LauncherUIPackageManagerPage::Shown() const
{
    return m_goPackageManagerPanel && m_goPackageManagerPanel->ActiveInHierarchy();
}

int LauncherUIPackageManagerPage::UIOnClick(float x, float y)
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
        if (hit->Name() == "Back Image") {
            nSelectIndex = kFocusBack;
            if (m_goBackSelectImage) {
                m_goBackSelectImage->SetActive(true);
            }
            PageInput::PlayButton();
            m_nRet = 1;
            return 1;
        }
    }
    PageInput::PlayMiss();
    return 0;
}

void LauncherUIPackageManagerPage::OnKeypadBegan(const std::string& keys)
{
    if (!Shown()) {
        return;
    }
    if (keys == "S") {
        PageInput::PlayButton();
        if (nSelectIndex == kFocusBack) {
            m_nRet = 1;
        }
    }
}
