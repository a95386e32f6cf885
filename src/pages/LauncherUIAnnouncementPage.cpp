/*
 * Shows a series of downloaded pictures, or one packaged picture when there is no connection.
 * StartShow picks the branch through Online(); the online one runs three routines in turn:
 * CoLoading starts CoInternetCheck repeatedly, b_Internet_Check carries a good answer back, and
 * CoDownload then fills notice_Texture2D_List. Taps and keys page through that list with
 * toggle_Index, but not while the loading picture is up. StartA must have bound the scene objects
 * before the page is opened, and Close stops the routines and drops the pictures.
 */
#include "pages/LauncherUIAnnouncementPage.h"

#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/Log.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "host/ContentServer.h"
#include "pages/LauncherUIBootPage.h"
#include "pages/PageBinder.h"
#include "pages/PageInput.h"
#include "pages/PageObjects.h"
#include "shell/AppManager.h"
#include "shell/InputDisplay.h"

#include <fmt/format.h>

#include <cmath>

namespace {

// A request given up with its routine: a stopped routine's request must not run on unseen.
class RequestGuard {
public:
    explicit RequestGuard(std::shared_ptr<host::HttpRequest> request) : m_request(std::move(request)) {}
    // A copy would stop the shared request when it went out of scope, while the other guard was
    // still waiting for it.
    RequestGuard(const RequestGuard&) = delete;
    RequestGuard& operator=(const RequestGuard&) = delete;
    // Runs at the end of the scope as well as when a routine is given up, so Stop() is also called
    // on requests that have already finished.
    ~RequestGuard() { m_request->Stop(); }
    host::HttpRequest& operator*() const { return *m_request; }
    host::HttpRequest* operator->() const { return m_request.get(); }

private:
    std::shared_ptr<host::HttpRequest> m_request;
};

}  // namespace

void LauncherUIAnnouncementPage::StartA()
{
    PageBinder bind("LauncherUIAnnouncementPage");
    m_goAnnouncementUIPanel = bind.Find("AnnouncementUIPanel");
    m_goPrev = bind.Child(m_goAnnouncementUIPanel, "Prev_Img");
    m_goNext = bind.Child(m_goAnnouncementUIPanel, "Next_Img");
    m_goBack = bind.Child(m_goAnnouncementUIPanel, "Back Image");
    // The order must match kFocusPrev, kFocusNext and kFocusBack (0, 1, 2), because Focus uses
    // those values as indexes here.
    select_Img_Obj_Array = {bind.Child(m_goPrev, "Select Image"), bind.Child(m_goNext, "Select Image"),
                            bind.Child(m_goBack, "Select Image")};
    texture_RawImg = bind.Get<engine::RawImage>(bind.Child(m_goAnnouncementUIPanel, "Content_RAWIMG"));
    announcementNum_Num_Txt = bind.Child(m_goAnnouncementUIPanel, "Announcement_Num_TXT");
    announcementNum_Left_Txt = bind.Get<engine::Text>(bind.Child(announcementNum_Num_Txt, "Left_TXT"));
    announcementNum_Right_Txt = bind.Get<engine::Text>(bind.Child(announcementNum_Num_Txt, "Right_TXT"));
    try_Again_TXT_Obj = bind.Child(m_goAnnouncementUIPanel, "Try_Again_Notice_TXT");
    loading_Back_Img = bind.Child(m_goAnnouncementUIPanel, "Loading_BackIMG");
    loading_Img_Obj = bind.Child(loading_Back_Img, "Loading Image");
    if (m_goAnnouncementUIPanel) {
        m_goAnnouncementUIPanel->SetLocalPosition({0, 0, 0});
    }
    loading_TimeOut_Num = 7.0f;
    if (texture_RawImg) {
        Show(&texture_RawImg->Object(), false);
    }
    Show(try_Again_TXT_Obj, false);
    notice_Texture2D_List.clear();
    toggle_Index = 0;
}

bool LauncherUIAnnouncementPage::Online() const
{
    if (CommandPostOnline) {
        return CommandPostOnline();
    }
    // With neither the callback nor a boot page the answer is offline, which leads to the packaged
    // picture.
    const LauncherUIBootPage* boot = LauncherUIBootPage::Instance();
    return boot && boot->bIsInternet;
}

void LauncherUIAnnouncementPage::StartShow()
{
    m_nRet = 0;
    Show(m_goAnnouncementUIPanel, true);
    notice_Texture2D_List.clear();
    toggle_Index = 0;
    if (texture_RawImg) {
        texture_RawImg->texture = nullptr;
    }
    // Asked once, so that the loading picture, the counter and the paging buttons all follow the
    // same answer.
    const bool online = Online();
    Show(loading_Back_Img, online);
    Show(announcementNum_Num_Txt, online);
    Show(m_goPrev, online);
    Show(m_goNext, online);
    if (online) {
        // Next has the focus from the start, so "S" pages forward as soon as the pictures are
        // there.
        Focus(kFocusNext);
        if (texture_RawImg) {
            Show(&texture_RawImg->Object(), false);
        }
        StartRoutine(CoLoading());
        return;
    }
    Focus(kFocusBack);
    if (texture_RawImg) {
        // Set directly and not added to the list, so PictureCount() stays 0 and the paging methods
        // find nothing to turn to.
        texture_RawImg->texture = GetWorld().GetResources().LoadImage(kPackagedPicture);
        Show(&texture_RawImg->Object(), true);
    }
}

void LauncherUIAnnouncementPage::Close()
{
    // The routines go first: a download still running would otherwise add pictures to a closed page.
    StopAllRoutines();
    co_NoticeTexture_Internet_Check_List.clear();
    notice_Texture2D_List.clear();
    SetText(announcementNum_Left_Txt, "00");
    SetText(announcementNum_Right_Txt, "00");
    if (texture_RawImg) {
        texture_RawImg->texture = nullptr;
        Show(&texture_RawImg->Object(), false);
    }
    // StartShow does not touch this text, so one left by a failed visit would still be there at
    // the next opening.
    Show(try_Again_TXT_Obj, false);
    InputDisplay::Instance()->Clear();
    CancelInvoke();
    Show(m_goAnnouncementUIPanel, false);
    m_nRet = 0;
}

bool LauncherUIAnnouncementPage::Shown() const
{
    return m_goAnnouncementUIPanel && m_goAnnouncementUIPanel->ActiveInHierarchy();
}

bool LauncherUIAnnouncementPage::LoadingShown() const
{
    return loading_Back_Img && loading_Back_Img->ActiveInHierarchy();
}

// Lights the one frame whose position equals the index and hides the others; an index outside 0 to
// 2 would light none.
void LauncherUIAnnouncementPage::Focus(int index)
{
    nSelectIndex = index;
    for (std::size_t i = 0; i < select_Img_Obj_Array.size(); ++i) {
        Show(select_Img_Obj_Array[i], static_cast<int>(i) == index);
    }
}

// The index must lie within notice_Texture2D_List, as it is not checked here. The counter shows it
// from 1, so index 0 reads "01".
void LauncherUIAnnouncementPage::ShowPicture(int index)
{
    if (texture_RawImg) {
        texture_RawImg->texture = notice_Texture2D_List[static_cast<std::size_t>(index)];
        Show(&texture_RawImg->Object(), true);
    }
    toggle_Index = index;
    SetText(announcementNum_Left_Txt, fmt::format("{:02}", index + 1));
}

void LauncherUIAnnouncementPage::PageBack()
{
    if (!LoadingShown() && toggle_Index - 1 >= 0 && !notice_Texture2D_List.empty()) {
        ShowPicture(toggle_Index - 1);
    }
}

void LauncherUIAnnouncementPage::PageForward()
{
    // Paging stops at the ends and does not wrap: with three pictures, index 2 would lead to 3,
    // which is not below the size, so the last one stays.
    if (!LoadingShown() && static_cast<std::size_t>(toggle_Index + 1) < notice_Texture2D_List.size()) {
        ShowPicture(toggle_Index + 1);
    }
}

void LauncherUIAnnouncementPage::OnBack()
{
    Focus(kFocusBack);
    // Stops a running check or download at once, without waiting for the main loop to see the code
    // and close the page.
    StopAllRoutines();
    m_nRet = kRetBack;
}

void LauncherUIAnnouncementPage::StopChecks()
{
    for (engine::RoutineHandle check : co_NoticeTexture_Internet_Check_List) {
        StopRoutine(check);
    }
    co_NoticeTexture_Internet_Check_List.clear();
}

// Common end of a timed-out connection and an empty download. The focus goes to Back because Prev
// and Next are hidden.
void LauncherUIAnnouncementPage::ShowTryAgainOnly()
{
    Show(loading_Back_Img, false);
    Show(announcementNum_Num_Txt, false);
    Show(m_goPrev, false);
    Show(m_goNext, false);
    Show(try_Again_TXT_Obj, true);
    Focus(kFocusBack);
}

// Checks start at about 0, 2, 4 and 6 s, each running until it answers; the first good answer
// starts the download, and after 7 s without one the page offers to try again.
engine::Routine LauncherUIAnnouncementPage::CoLoading()
{
    Show(loading_Back_Img, true);
    // Cleared so that a good answer from an earlier opening does not start the download before a
    // new check has succeeded.
    b_Internet_Check = false;
    double elapsed = 0;
    bool checkStarted = false;
    while (Shown()) {
        const double delta = GetWorld().DeltaTime();
        if (loading_Img_Obj) {
            // Scaled by the frame time so that the speed does not depend on the frame rate: at
            // -300 degrees per second a frame of 0.02 s turns it by -6 degrees.
            loading_Img_Obj->SetLocalRotation(loading_Img_Obj->LocalRotation() +
                                              kLoadingDegreesPerSecond * static_cast<float>(delta));
        }
        elapsed += delta;
        // The loop passes here every frame, so checkStarted limits each even second to one check
        // and the odd second arms the next. At 0.5 s the floor is 0 and a check has started; at
        // 1.3 s it is 1 and the flag is cleared; at 2.0 s the second check starts.
        const bool evenSecond = static_cast<long long>(std::floor(elapsed)) % 2 == 0;
        if (evenSecond && !checkStarted) {
            co_NoticeTexture_Internet_Check_List.push_back(StartRoutine(CoInternetCheck()));
            checkStarted = true;
        } else if (!evenSecond && checkStarted) {
            checkStarted = false;
        }
        // Tested before the timeout, so an answer seen in the very frame that passes the limit
        // still counts.
        if (b_Internet_Check) {
            StopChecks();
            // The loading picture stays up but no longer turns, since this routine ends here;
            // CoDownload hides it when it is done.
            StartRoutine(CoDownload());
            co_return;
        }
        if (elapsed > loading_TimeOut_Num) {
            StopChecks();
            b_Internet_Check = false;
            ShowTryAgainOnly();
            StopAllRoutines();
            co_return;
        }
        co_await engine::NextFrame{};
    }
}

engine::Routine LauncherUIAnnouncementPage::CoInternetCheck()
{
    host::ContentServer* server = AppManager::GetContentServer();
    // Without a server the flag stays false and CoLoading's timeout decides.
    if (!server) {
        co_return;
    }
    const RequestGuard request(server->Netcheck());
    // There is no time limit here; CoLoading ends a check that does not answer through StopChecks.
    while (!request->IsDone()) {
        co_await engine::NextFrame{};
    }
    // The expected text is required as well, so a successful reply with other content, such as a
    // network's login page, does not pass for the server.
    if (request->IsSuccess() && request->Text() == host::ContentServer::kNetcheckOk) {
        b_Internet_Check = true;
    }
}

// The series ends at the first number that does not come as a picture (missing, an error, not a
// picture, or over the client's picture size cap), or at kMaxPictures.
engine::Routine LauncherUIAnnouncementPage::CoDownload()
{
    // Serves as both the number to request next and the count loaded. If 0, 1 and 2 arrive and 3
    // is missing, it ends at 3 and the counter's right side reads "03".
    notice_Num = 0;
    host::ContentServer* server = AppManager::GetContentServer();
    while (server && notice_Num < kMaxPictures) {
        // Declared inside the loop, so each request is released before the next one is made.
        const RequestGuard request(server->NoticePicture(notice_Num));
        while (!request->IsDone()) {
            co_await engine::NextFrame{};
        }
        if (!request->IsSuccess() || !request->Picture()) {
            break;
        }
        notice_Texture2D_List.push_back(request->Picture());
        ++notice_Num;
    }
    if (notice_Num >= kMaxPictures) {
        engine::Log::Info("LauncherUIAnnouncementPage: {} pictures loaded; one opening loads no more",
                          notice_Num);
    }
    if (notice_Texture2D_List.empty()) {
        // Nothing to page through: the same state as after a failed connection, only Back.
        b_Internet_Check = false;
        ShowTryAgainOnly();
        co_return;
    }
    // Paging is blocked while this is shown, so the pictures become reachable only when the whole
    // series has ended. The counter's total can therefore be set once.
    Show(loading_Back_Img, false);
    ShowPicture(0);
    SetText(announcementNum_Right_Txt, fmt::format("{:02}", notice_Num));
}

// Returns 1 when a button took the tap, even if there was no further picture to turn to, and 0
// otherwise.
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
        if (PageInput::Is(hit, m_goBack)) {
            PageInput::PlayButton();
            OnBack();
            return 1;
        }
        // Skips only this object and does not end the search, because Back may come later in the
        // list and must work during loading.
        if (LoadingShown()) {
            continue;
        }
        if (PageInput::Is(hit, m_goPrev)) {
            PageInput::PlayButton();
            Focus(kFocusPrev);
            PageBack();
            return 1;
        }
        if (PageInput::Is(hit, m_goNext)) {
            PageInput::PlayButton();
            Focus(kFocusNext);
            PageForward();
            return 1;
        }
    }
    PageInput::PlayMiss();
    return 0;
}

void LauncherUIAnnouncementPage::OnKeypadBegan(const std::string& keys)
{
    // Until a connection check has succeeded only "S" gets through, so the focus cannot move but
    // the focused button can still be pressed.
    if (!Shown() || (!b_Internet_Check && keys != "S")) {
        return;
    }
    if (keys == "S") {
        Focus(nSelectIndex);
        if (nSelectIndex == kFocusBack) {
            OnBack();
        } else if (nSelectIndex == kFocusNext) {
            // While loading, the focus is on Next unless it was moved, and PageForward then does
            // nothing, so an early "S" changes no picture.
            PageForward();
        } else {
            PageBack();
        }
        PageInput::PlayButton();
        return;
    }
    if (LoadingShown()) {
        return;
    }
    // The focus does not wrap, which keeps nSelectIndex within the three buttons when it is
    // stepped below.
    if ((keys == "L" && nSelectIndex == kFocusPrev) || (keys == "R" && nSelectIndex == kFocusBack)) {
        return;
    }
    if (keys == "L") {
        Focus(nSelectIndex - 1);
    } else if (keys == "R") {
        Focus(nSelectIndex + 1);
    }
    PageInput::PlayMove();
}
