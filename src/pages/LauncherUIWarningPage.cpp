/*
 * Turns the warning pages by timer and then lets the operator page and agree. StartShow shows the
 * first page and starts CoFirstRotation, which turns pages through OnRight. When RunWarningPage
 * first reaches the last page it shows the buttons, and from then on taps and keys lead to OnLeft,
 * OnRight or OnAgree. OnAgree sets isAgree, which shuts off further input, and the code that Proc
 * returns. PackageCheck runs beside this: its overlay blocks taps and keys while the pages keep
 * turning underneath.
 */
#include "pages/LauncherUIWarningPage.h"

#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/World.h"
#include "pages/PageBinder.h"
#include "pages/PageInput.h"
#include "pages/PageObjects.h"
#include "shell/AudioPlayer.h"
#include "shell/InputDisplay.h"

namespace {

// Tests the object's own flag, not its parents'; a null object counts as hidden.
bool Shown(const engine::GameObject* object)
{
    return object && object->ActiveSelf();
}

}  // namespace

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
    leftSelectImg = bind.ChildAt(leftBtn, 0);
    rightSelectImg = bind.ChildAt(rightBtn, 0);
    m_goBootPackageCheck = bind.Child(m_goWarningPanel, "Boot Check Image");
    engine::GameObject* loading = bind.Child(m_goBootPackageCheck, "Loading Image");
    m_goLodingImage = bind.Get<engine::Image>(loading) ? loading : nullptr;
    // The pages are found by name, Warning_0 upwards, as many as the root has children.
    m_agoWarningObjects.clear();
    if (m_goWarningRootObject) {
        for (std::size_t i = 0; i < m_goWarningRootObject->ChildCount(); ++i) {
            m_agoWarningObjects.push_back(bind.Child(m_goWarningRootObject, "Warning_" + std::to_string(i)));
        }
    }
    if (m_goWarningPanel) {
        m_goWarningPanel->SetLocalPosition({0, 0, 0});
        // The pages show after the 14 s boot: their pictures are decoded meanwhile, off the
        // frame.
        engine::PrefetchPictures(*m_goWarningPanel);
    }
    if (!m_agoWarningObjects.empty()) {
        Show(m_agoWarningObjects.back(), false);
    }
    isAgree = false;
    firstOpenLastPage = true;
    Show(selectAgree, false);
}

void LauncherUIWarningPage::StartShow()
{
    m_nRet = 0;
    Show(m_goWarningPanel, true);
    Show(m_goWarningRootObject, true);
    m_nLoadingPageIndex = 0;
    for (engine::GameObject* page : m_agoWarningObjects) {
        Show(page, false);
    }
    if (!m_agoWarningObjects.empty()) {
        Show(m_agoWarningObjects.front(), true);
    }
    // A rotation left from an earlier showing is stopped first, or two routines would turn the
    // pages at the same time.
    StopRoutine(m_coFirstRotation);
    m_coFirstRotation = StartRoutine(CoFirstRotation());
}

void LauncherUIWarningPage::Close()
{
    InputDisplay::Instance()->Clear();
    CancelInvoke();
    // A rotation still running would keep turning pages and playing the sound behind the closed
    // page.
    StopRoutine(m_coFirstRotation);
    Show(m_goWarningRootObject, false);
    Show(m_goWarningPanel, false);
}

// Values out of range are dropped, not wrapped, so moving left from 0 or right from 2 leaves the
// highlight where it is. After agreeing it is frozen.
void LauncherUIWarningPage::SelectObjIdx(int index)
{
    if (index < 0 || index > 2 || isAgree) {
        return;
    }
    selectObjIdx = index;
    Show(leftSelectImg, index == 0);
    Show(rightSelectImg, index == 1);
    Show(selectAgree, index == 2);
}

void LauncherUIWarningPage::PackageCheck(bool start)
{
    // Set before the routine starts, because CoLoadingProgress tests it in its loop and would hide
    // the overlay again if it were still false.
    bIsCheckRun = start;
    if (start) {
        // At most one routine may turn the picture; two would double its speed.
        StopRoutine(coLoadingProgess);
        coLoadingProgess = StartRoutine(CoLoadingProgress());
    } else if (!IsRoutineRunning(coLoadingProgess)) {
        Show(m_goBootPackageCheck, false);
    }
    // A running loading routine sees bIsCheckRun cleared in its next frame and hides the overlay.
}

engine::Routine LauncherUIWarningPage::CoLoadingProgress()
{
    Show(m_goBootPackageCheck, true);
    while (bIsCheckRun) {
        if (m_goLodingImage) {
            // Scaled by the frame time so that the speed does not depend on the frame rate: a
            // frame of 0.02 s turns the picture by -300 x 0.02 = -6 degrees.
            const float turn = kLoadingDegreesPerSecond * static_cast<float>(GetWorld().DeltaTime());
            m_goLodingImage->SetLocalRotation(m_goLodingImage->LocalRotation() + turn);
        }
        co_await engine::NextFrame{};
    }
    Show(m_goBootPackageCheck, false);
}

// With N pages the last one is reached after 2 x (N - 1) seconds; one page alone never turns.
engine::Routine LauncherUIWarningPage::CoFirstRotation()
{
    for (std::size_t turn = 1; turn < m_agoWarningObjects.size(); ++turn) {
        co_await engine::WaitSeconds{kTurnSeconds};
        OnRight();
    }
}

void LauncherUIWarningPage::RunWarningPage(bool next)
{
    const int count = static_cast<int>(m_agoWarningObjects.size());
    if (count == 0) {
        return;
    }
    Show(m_agoWarningObjects[static_cast<std::size_t>(m_nLoadingPageIndex)], false);
    // Both directions wrap. With 3 pages, next from 2 gives 3 % 3 = 0 and back from 0 gives (0 + 3
    // - 1) % 3 = 2; adding count keeps the remainder from going negative.
    m_nLoadingPageIndex = next ? (m_nLoadingPageIndex + 1) % count : (m_nLoadingPageIndex + count - 1) % count;
    Show(m_agoWarningObjects[static_cast<std::size_t>(m_nLoadingPageIndex)], true);
    // Happens once: later visits to the last page leave the highlight where the operator put it.
    if (m_nLoadingPageIndex == count - 1 && firstOpenLastPage) {
        firstOpenLastPage = false;
        Show(leftBtn, true);
        Show(rightBtn, true);
        Show(m_goAgreeButton, true);
        SelectObjIdx(2);
    }
}

void LauncherUIWarningPage::OnRight()
{
    CancelInvoke();
    AudioPlayer::Instance()->Play("Etc", "Next");
    RunWarningPage(true);
}

void LauncherUIWarningPage::OnLeft()
{
    CancelInvoke();
    AudioPlayer::Instance()->Play("Etc", "Next");
    RunWarningPage(false);
}

void LauncherUIWarningPage::OnAgree()
{
    if (isAgree) {
        return;
    }
    isAgree = true;
    CancelInvoke();
    PageInput::PlayButton();
    m_nRet = kRetAgreed;
}

bool LauncherUIWarningPage::BusyOverlayShown() const
{
    return m_goBootPackageCheck && m_goBootPackageCheck->ActiveInHierarchy();
}

// Returns 1 only when a button took the tap. The miss sound is for taps that hit nothing; a hit on
// another object returns 0 without a sound.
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
    if (PageInput::Is(hit, m_goAgreeButton)) {
        OnAgree();
    } else if (PageInput::Is(hit, leftBtn)) {
        OnLeft();
    } else if (PageInput::Is(hit, rightBtn)) {
        OnRight();
    } else {
        return 0;
    }
    return 1;
}

void LauncherUIWarningPage::OnKeypadBegan(const std::string& keys)
{
    // Until the buttons appear on the last page the keys have nothing to act on.
    if (isAgree || !m_goWarningPanel || !m_goWarningPanel->ActiveInHierarchy() || BusyOverlayShown() ||
        !Shown(leftBtn)) {
        return;
    }
    if (keys == "S") {
        // Keys act on the highlighted button, while taps act on the button hit and leave the
        // highlight alone.
        switch (selectObjIdx) {
        case 0:
            OnLeft();
            break;
        case 1:
            OnRight();
            break;
        case 2:
            OnAgree();
            break;
        default:
            break;
        }
    } else if (keys == "L") {
        if (Shown(leftBtn)) {
            // At index 0 SelectObjIdx ignores the -1, but the move sound still plays.
            SelectObjIdx(selectObjIdx - 1);
            PageInput::PlayMove();
        }
    } else if (keys == "R") {
        if (Shown(rightBtn)) {
            SelectObjIdx(selectObjIdx + 1);
            PageInput::PlayMove();
        }
    }
}
