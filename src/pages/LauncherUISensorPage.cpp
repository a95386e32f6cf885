#include "pages/LauncherUISensorPage.h"

#include "engine/GameObject.h"
#include "pages/LauncherUISettingPage.h"
#include "pages/PageBinder.h"
#include "pages/PageInput.h"
#include "shell/InputDisplay.h"

void LauncherUISensorPage::StartA()
{
    PageBinder bind("LauncherUISensorPage");
    m_goSensorPanel = bind.Find("SensorCheck Panel");
    if (m_goSensorPanel) {
        m_goSensorPanel->SetLocalPosition({0, 0, 0});
    }
}

void LauncherUISensorPage::StartShow()
{
    m_nRet = 0;
    if (m_goSensorPanel) {
        m_goSensorPanel->SetActive(true);
    }
}

void LauncherUISensorPage::Close()
{
    InputDisplay::Instance()->Clear();
    if (m_goSensorPanel) {
        m_goSensorPanel->SetActive(false);
    }
    StopAllRoutines();
}

bool LauncherUISensorPage::Shown() const
{
    return m_goSensorPanel && m_goSensorPanel->ActiveInHierarchy();
}

bool LauncherUISensorPage::UIOnClick(float x, float y)
{
    if (!Shown()) {
        return false;
    }
    engine::GameObject* hit = PageInput::FirstHit(x, y);
    InputDisplay::Instance()->Display(x, y);
    if (PageInput::NameContains(hit, "Back")) {
        m_nRet = 1;
        if (LauncherUISettingPage* frame = LauncherUISettingPage::Instance()) {
            frame->SetProc(0);
        }
        PageInput::PlayButton();
        return true;
    }
    return false;
}

void LauncherUISensorPage::OnKeypadBegan(const std::string& keys)
{
    if (!Shown()) {
        return;
    }
    if (keys == "SM") {
        m_nRet = 1;
        PageInput::PlayButton();
    }
}
