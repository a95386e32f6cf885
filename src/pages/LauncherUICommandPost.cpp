#include "pages/LauncherUICommandPost.h"

#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "pages/PageBinder.h"
#include "pages/PageInput.h"
#include "shell/AudioPlayer.h"
#include "shell/InputDisplay.h"

void LauncherUICommandPost::StartA()
{
    PageBinder bind("LauncherUICommandPost");
    m_goCommandPostPanel = bind.Find("CommandPostUIPanel");
    m_imgSetting = bind.Get<engine::Image>(bind.Child(m_goCommandPostPanel, "Setting Image"));
    m_goPackageCheck = bind.Find("Package Run Check Image");
    m_goLodingImage = bind.Child(m_goPackageCheck, "Loding Image");
    m_goRunText = bind.Get<engine::Text>(bind.Child(m_goPackageCheck, "Run Text"));
    if (m_goCommandPostPanel) {
        m_goCommandPostPanel->SetLocalPosition({0, 0, 0});
    }
    if (m_goPackageCheck) {
        m_goPackageCheck->SetLocalPosition({0, 0, 0});
        m_goPackageCheck->SetActive(false);
    }
}

void LauncherUICommandPost::StartShow()
{
    AudioPlayer* audio = AudioPlayer::Instance();
    audio->Stop("BGM", "Opening_BGM");
    audio->Play("BGM", "CommandPost_BGM", true);
    m_nRet = 0;
    SetActive(true);
}

void LauncherUICommandPost::SetActive(bool isActive)
{
    if (m_goCommandPostPanel) {
        m_goCommandPostPanel->SetActive(isActive);
    }
}

void LauncherUICommandPost::Close()
{
    InputDisplay::Instance()->Clear();
    CancelInvoke();
    SetActive(false);
    m_nRet = 0;
}

bool LauncherUICommandPost::BusyOverlayShown() const
{
    return m_goPackageCheck && m_goPackageCheck->ActiveInHierarchy();
}

void LauncherUICommandPost::PackageCheck(bool start, std::optional<std::string> text)
{
    bIsCheckRun = start;
    if (start) {
        if (m_goRunText) {
            m_goRunText->text = text.value_or(strIsRunContent);
        }
        StopRoutine(coLoadingProgess);
        coLoadingProgess = StartRoutine(CoLoadingProgress());
        return;
    }
    // A running overlay routine hides the overlay itself in its next frame.
    if (!coLoadingProgess && m_goPackageCheck) {
        m_goPackageCheck->SetActive(false);
    }
}

void LauncherUICommandPost::DelayPackageCheck(int v, std::optional<std::string> text)
{
    StopRoutine(coCheckTimer);
    coCheckTimer = StartRoutine(CoCheckTimer(v != 0, std::move(text)));
}

engine::Routine LauncherUICommandPost::CoCheckTimer(bool start, std::optional<std::string> text)
{
    co_await engine::WaitSeconds{kDelayedCheckSeconds};
    PackageCheck(start, std::move(text));
}

engine::Routine LauncherUICommandPost::CoLoadingProgress()
{
    if (m_goPackageCheck) {
        m_goPackageCheck->SetActive(true);
    }
    while (bIsCheckRun) {
        if (m_goLodingImage) {
            m_goLodingImage->SetLocalRotation(m_goLodingImage->LocalRotation() +
                                              kLoadingTurnDegreesPerSecond * static_cast<float>(GetWorld().DeltaTime()));
        }
        co_await engine::NextFrame{};
    }
    if (m_goPackageCheck) {
        m_goPackageCheck->SetActive(false);
    }
}

int LauncherUICommandPost::UIOnClick(float x, float y)
{
    if (!m_goCommandPostPanel || !m_goCommandPostPanel->ActiveInHierarchy() || BusyOverlayShown()) {
        return 0;
    }
    if (!PageInput::OnScreen(x, y)) {
        PageInput::PlayMiss();
        return 0;
    }
    const auto hits = PageInput::HitObjects(x, y);
    InputDisplay::Instance()->Display(x, y);
    for (engine::GameObject* hit : hits) {
        if (PageInput::NameContains(hit, "Setting Image")) {
            PageInput::PlayButton();
            m_nRet = 1;
            return 1;
        }
        if (PageInput::NameContains(hit, "NOTICE_Banner")) {
            PageInput::PlayButton();
            m_nRet = 3;
            return 1;
        }
    }
    PageInput::PlayMiss();
    return 0;
}

void LauncherUICommandPost::OnKeypadBegan(const std::string& keys)
{
    if (!m_goCommandPostPanel || !m_goCommandPostPanel->ActiveInHierarchy() || BusyOverlayShown()) {
        return;
    }
    if (keys == "SLR") {
        PageInput::PlayButton();
        m_nRet = 2;
    }
}
