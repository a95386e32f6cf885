#include "pages/LauncherUIMasterCommand.h"

#include "engine/GameObject.h"
#include "pages/LauncherUICommandPost.h"
#include "pages/PageBinder.h"
#include "pages/PageInput.h"
#include "shell/InputDisplay.h"

void LauncherUIMasterCommand::StartA()
{
    PageBinder bind("LauncherUIMasterCommand");
    m_goMasterCommandPanel = bind.Find("Network Packages");
    m_goSelectImages[0] = bind.Child(m_goMasterCommandPanel, "NetGame Object/Mater Image/Mater Select Image");
    m_goSelectImages[1] = bind.Child(m_goMasterCommandPanel, "NetGame Object/Slave Image/Slave Select Image");
    m_goSelectImages[2] = bind.Child(m_goMasterCommandPanel, "Network Back Btn Image/Network Back Select Image");
    if (m_goMasterCommandPanel) {
        m_goMasterCommandPanel->SetLocalPosition({0, 0, 0});
    }
    for (engine::GameObject* select : m_goSelectImages) {
        if (select) {
            select->SetActive(false);
        }
    }
}

void LauncherUIMasterCommand::ShowSelectImage()
{
    for (std::size_t i = 0; i < m_goSelectImages.size(); ++i) {
        if (m_goSelectImages[i]) {
            m_goSelectImages[i]->SetActive(static_cast<int>(i) == nSelectIndex);
        }
    }
}

// With no variant filled in, the focus starts on the back button.
void LauncherUIMasterCommand::StartShow()
{
    m_nRet = 0;
    nSelectIndex = kFocusBack;
    ShowSelectImage();
    SetActive(true);
}

void LauncherUIMasterCommand::SetActive(bool isActive)
{
    InputDisplay::Instance()->Clear();
    if (m_goMasterCommandPanel) {
        m_goMasterCommandPanel->SetActive(isActive);
    }
}

void LauncherUIMasterCommand::Close()
{
    SetActive(false);
    if (LauncherUICommandPost* commandPost = LauncherUICommandPost::Instance()) {
        commandPost->MasterSlaveShow(false);
    }
    m_nRet = 0;
}

bool LauncherUIMasterCommand::AcceptsInput() const
{
    const LauncherUICommandPost* commandPost = LauncherUICommandPost::Instance();
    return m_goMasterCommandPanel && m_goMasterCommandPanel->ActiveInHierarchy() &&
           !(commandPost && commandPost->BusyOverlayShown());
}

int LauncherUIMasterCommand::UIOnClick(float x, float y)
{
    if (!AcceptsInput()) {
        return 0;
    }
    const auto hits = PageInput::HitObjects(x, y);
    InputDisplay::Instance()->Display(x, y);
    if (hits.empty()) {
        PageInput::PlayMiss();
        return 0;
    }
    for (engine::GameObject* hit : hits) {
        if (PageInput::NameContains(hit, "Network Back Btn Image")) {
            PageInput::PlayButton();
            nSelectIndex = kFocusBack;
            ShowSelectImage();
            m_nRet = 2;
            return 1;
        }
    }
    return 0;
}

void LauncherUIMasterCommand::OnKeypadBegan(const std::string& keys)
{
    if (!AcceptsInput()) {
        return;
    }
    if (keys == "S") {
        PageInput::PlayButton();
        if (nSelectIndex == kFocusBack) {
            m_nRet = 2;
        }
    }
}
