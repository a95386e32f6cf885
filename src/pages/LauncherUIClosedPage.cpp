#include "pages/LauncherUIClosedPage.h"

#include "engine/GameObject.h"
#include "engine/Text.h"
#include "pages/PageBinder.h"
#include "pages/PageObjects.h"

#include <fmt/format.h>

void LauncherUIClosedPage::StartA()
{
    PageBinder bind("LauncherUIClosedPage");
    m_goClosedPanel = bind.Find("ClosedUIPanel");
    m_txtClosed = bind.Get<engine::Text>(bind.Child(m_goClosedPanel, "Closed Text"));
    m_txtOpens = bind.Get<engine::Text>(bind.Child(m_goClosedPanel, "Opens Text"));
    if (m_goClosedPanel) {
        m_goClosedPanel->SetLocalPosition({0, 0, 0});
    }
    Close();
}

void LauncherUIClosedPage::StartShow(const std::string& closedText, const std::string& opensAt)
{
    SetText(m_txtClosed, closedText);
    SetText(m_txtOpens, fmt::format(fmt::runtime(strOpensAt), opensAt));
    Show(m_goClosedPanel, true);
}

void LauncherUIClosedPage::Close()
{
    Show(m_goClosedPanel, false);
}

bool LauncherUIClosedPage::GetActive() const
{
    return m_goClosedPanel && m_goClosedPanel->ActiveInHierarchy();
}
