#include "pages/LauncherUIAttractPage.h"

#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "packages/PackageManager.h"
#include "packages/PackageNames.h"
#include "pages/LauncherUICommandPost.h"
#include "pages/PageBinder.h"
#include "pages/PageObjects.h"

#include <algorithm>
#include <vector>

namespace {

const engine::Vector2 kIconBox{900, 506};

// What the loop shows of a content: the row the command post shows for it. A network title's
// two variants are one row, and the joystick package is no content to play.
struct Shown {
    std::string name;
    std::string version;
    std::shared_ptr<engine::Texture> icon;
};

std::vector<Shown> ContentsToShow()
{
    std::vector<Shown> shown;
    const LauncherUICommandPost* commandPost = LauncherUICommandPost::Instance();
    if (!commandPost) {
        return shown;
    }
    for (const PackageInformation& record : commandPost->Packages()) {
        if (record.name == "JOYSTICK PACKAGE") {
            continue;
        }
        Shown content{record.name, record.ver.empty() ? std::string() : "VER " + record.ver, record.sprite};
        if (packagenames::IsNetwork(record.name)) {
            content.name = packagenames::WithoutVariant(record.name);
            content.icon = PackageManager::Instance()->GetNetworkThumnail(record.name, false);
            content.version.clear();
            const bool seen = std::any_of(shown.begin(), shown.end(),
                                          [&content](const Shown& s) { return s.name == content.name; });
            if (seen) {
                continue;
            }
        }
        shown.push_back(std::move(content));
    }
    return shown;
}

// Icons are made for the command post's rows; here they fill the box, keeping their proportions,
// so that they read from across the venue.
void FillBox(engine::Image* image, const engine::Vector2& box)
{
    if (!image->sprite || image->sprite->Width() <= 0 || image->sprite->Height() <= 0) {
        return;
    }
    const float width = static_cast<float>(image->sprite->Width());
    const float height = static_cast<float>(image->sprite->Height());
    const float fit = std::min(box.x / width, box.y / height);
    image->Object().SetSize({width * fit, height * fit});
}

}  // namespace

void LauncherUIAttractPage::StartA()
{
    PageBinder bind("LauncherUIAttractPage");
    m_goAttractPanel = bind.Find("AttractUIPanel");
    m_imgIcon = bind.Get<engine::Image>(bind.Child(m_goAttractPanel, "Icon Image"));
    m_txtName = bind.Get<engine::Text>(bind.Child(m_goAttractPanel, "Name Text"));
    m_txtVersion = bind.Get<engine::Text>(bind.Child(m_goAttractPanel, "Version Text"));
    m_txtPress = bind.Get<engine::Text>(bind.Child(m_goAttractPanel, "Press Text"));
    m_imgCover = bind.Get<engine::Image>(bind.Child(m_goAttractPanel, "Fade Cover"));
    if (m_goAttractPanel) {
        m_goAttractPanel->SetLocalPosition({0, 0, 0});
    }
    SetText(m_txtPress, strPressAnyButton);
    Close();
}

bool LauncherUIAttractPage::StartShow()
{
    nShowIndex = 0;
    if (!ShowContent()) {
        return false;
    }
    SetCover(0);
    Show(m_goAttractPanel, true);
    StopRoutine(coLoop);
    coLoop = StartRoutine(CoLoop());
    return true;
}

void LauncherUIAttractPage::Close()
{
    StopRoutine(coLoop);
    Show(m_goAttractPanel, false);
    // The icon is the package manager's; a closed page keeps no picture alive.
    if (m_imgIcon) {
        m_imgIcon->sprite.reset();
    }
}

bool LauncherUIAttractPage::GetActive() const
{
    return m_goAttractPanel && m_goAttractPanel->ActiveInHierarchy();
}

const std::string& LauncherUIAttractPage::ShownName() const
{
    static const std::string none;
    return m_txtName ? m_txtName->text : none;
}

bool LauncherUIAttractPage::ShowContent()
{
    const std::vector<Shown> contents = ContentsToShow();
    if (contents.empty()) {
        return false;
    }
    nShowIndex %= static_cast<int>(contents.size());
    const Shown& content = contents[static_cast<std::size_t>(nShowIndex)];
    SetText(m_txtName, content.name);
    SetText(m_txtVersion, content.version);
    if (m_imgIcon) {
        m_imgIcon->sprite = content.icon;
        m_imgIcon->Object().SetActive(content.icon != nullptr);
        FillBox(m_imgIcon, kIconBox);
    }
    return true;
}

void LauncherUIAttractPage::SetCover(float alpha)
{
    if (m_imgCover) {
        m_imgCover->color.a = alpha;
        m_imgCover->Object().SetActive(alpha > 0);
    }
}

// The list is read again at every change, so contents installed or removed meanwhile follow.
engine::Routine LauncherUIAttractPage::CoLoop()
{
    for (;;) {
        // A content stays kShowSeconds from the middle of one change to the middle of the next.
        co_await engine::WaitSeconds{kShowSeconds - 2 * kFadeSeconds};
        for (double t = 0; t < kFadeSeconds; t += GetWorld().DeltaTime()) {
            SetCover(static_cast<float>(t / kFadeSeconds));
            co_await engine::NextFrame{};
        }
        SetCover(1);
        ++nShowIndex;
        if (!ShowContent()) {
            Close();
            co_return;
        }
        for (double t = 0; t < kFadeSeconds; t += GetWorld().DeltaTime()) {
            SetCover(1.0f - static_cast<float>(t / kFadeSeconds));
            co_await engine::NextFrame{};
        }
        SetCover(0);
    }
}
