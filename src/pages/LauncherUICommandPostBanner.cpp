// The command post's notice banner: while the page is shown it checks the content server every
// 2 seconds for up to 15 seconds; the first check that succeeds fetches the notice text, which
// then scrolls as a ticker. Only one banner routine runs at a time.

#include "engine/GameObject.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "host/ContentServer.h"
#include "host/HttpRequest.h"
#include "pages/LauncherUICommandPost.h"
#include "pages/LauncherUIUpdatePage.h"
#include "shell/AppManager.h"

#include <cmath>

namespace {

// Line breaks of the notice text become ten blanks, so the whole text runs on one line.
std::string OneLine(const std::string& text)
{
    std::string line;
    for (const char c : text) {
        if (c == '\n') {
            line += "          ";
        } else if (c != '\r') {
            line += c;
        }
    }
    return line;
}

}  // namespace

// The checks run as routines of their own, so stopping the banner routine does not end them; both
// are stopped here before a new round starts. Otherwise an old check could still set
// b_Internet_Check or write its error text during the new round.
void LauncherUICommandPost::StartBanner()
{
    StopRoutine(coNoticeBanner);
    StopBannerChecks();
    coNoticeBanner = StartRoutine(CoNoticeBanner());
}

// Handles of checks that have already finished stay in the list too, as nothing else removes them;
// clearing it here starts the next round empty.
void LauncherUICommandPost::StopBannerChecks()
{
    for (const engine::RoutineHandle check : co_Notice_Internet_Check_List) {
        StopRoutine(check);
    }
    co_Notice_Internet_Check_List.clear();
}

engine::Routine LauncherUICommandPost::CoNoticeBanner()
{
    if (loading_Back_Img) {
        loading_Back_Img->SetActive(true);
    }
    // Cleared so that a success from an earlier showing does not count as an answer in this round.
    b_Internet_Check = false;
    double elapsed = 0;
    // -1 differs from second 0, so the first check starts on the very first pass.
    long lastCheckSecond = -1;
    for (;;) {
        if (!m_goCommandPostPanel || !m_goCommandPostPanel->ActiveInHierarchy()) {
            StopBannerChecks();
            co_return;
        }
        const double delta = GetWorld().DeltaTime();
        if (loading_Img_Obj) {
            loading_Img_Obj->SetLocalRotation(loading_Img_Obj->LocalRotation() +
                                              kLoadingTurnDegreesPerSecond * static_cast<float>(delta));
        }
        // Many frames share one whole second, so lastCheckSecond lets only the first of them start
        // a check. At 0.0 s a check starts, at 0.5 s the second is still 0 and nothing happens,
        // 1.2 s is odd, and 2.01 s starts the next.
        const long second = static_cast<long>(std::floor(elapsed));
        if (second % static_cast<long>(kBannerCheckInterval) == 0 && second != lastCheckSecond) {
            lastCheckSecond = second;
            co_Notice_Internet_Check_List.push_back(StartRoutine(CoNoticeInternetCheck()));
        }
        // Checks still waiting are stopped before the fetch, since one that failed late would
        // write the disconnect message over the fetched notice.
        if (b_Internet_Check) {
            StopBannerChecks();
            co_await CoNoticeFetch();
            co_return;
        }
        if (elapsed > loading_TimeOut_Num) {
            StopBannerChecks();
            // No answer in time: the ticker says so rather than showing an older text.
            StartTicker(str_Network_Disconnect);
            if (loading_Back_Img) {
                loading_Back_Img->SetActive(false);
            }
            co_return;
        }
        elapsed += delta;
        co_await engine::NextFrame{};
    }
}

// One check reports only through shared state: success sets b_Internet_Check, which CoNoticeBanner
// polls each frame. A failure writes the disconnect message but does not end the round, so a later
// check can still succeed. An answer other than kNetcheckOk changes nothing.
engine::Routine LauncherUICommandPost::CoNoticeInternetCheck()
{
    host::ContentServer* server = AppManager::GetContentServer();
    if (!server) {
        if (txt_Content) {
            txt_Content->text = str_Network_Disconnect;
        }
        co_return;
    }
    std::shared_ptr<host::HttpRequest> request = server->Netcheck();
    auto answered = engine::WaitUntil([request] { return request->IsDone(); });
    co_await answered;
    if (request->IsError()) {
        if (txt_Content) {
            txt_Content->text = str_Network_Disconnect;
        }
    } else if (request->Text() == host::ContentServer::kNetcheckOk) {
        b_Internet_Check = true;
    }
}

engine::Routine LauncherUICommandPost::CoNoticeFetch()
{
    host::ContentServer* server = AppManager::GetContentServer();
    if (!server) {
        co_return;
    }
    std::shared_ptr<host::HttpRequest> probe = server->NoticePicture(0);
    auto probed = engine::WaitUntil([probe] { return probe->IsDone(); });
    co_await probed;
    // The picture request only decides whether the loading picture goes away early; the notice
    // text is requested whatever its result.
    if (probe->IsError() && loading_Back_Img) {
        loading_Back_Img->SetActive(false);
    }
    std::shared_ptr<host::HttpRequest> notice = server->NoticeText();
    auto fetched = engine::WaitUntil([notice] { return notice->IsDone(); });
    co_await fetched;
    StartTicker(notice->IsError() ? str_Network_Disconnect : OneLine(notice->Text()));
    if (loading_Back_Img) {
        loading_Back_Img->SetActive(false);
    }
}

void LauncherUICommandPost::StartTicker(const std::string& text)
{
    if (!txt_Content) {
        return;
    }
    txt_Content->text = text;
    // The width has to be measured after the new text is set, because the turning point depends on
    // it. A width of 500 with padding 37 gives -(500 + 37 + 1050) = -1587.
    width_Txt_Content = txt_Content->PreferredWidth();
    posX_Destination_Txt_Content = -(width_Txt_Content + static_cast<float>(padding_Txt_Content) + 1050.0f);
    // A ticker that is already running reads the new text's turning point on its next frame and
    // scrolls on from where it is, so a second routine is not started.
    if (!notice_Flag) {
        notice_Flag = true;
        // After StopTicker the old routine may still be waiting for its next frame; it is stopped
        // so that two routines never move the same text.
        StopRoutine(coTicker);
        coTicker = StartRoutine(CoTicker());
    }
}

// Only the flag is cleared here; CoTicker notices it when it next resumes, moves the text back to
// its start and drops its own handle.
void LauncherUICommandPost::StopTicker()
{
    notice_Flag = false;
}

engine::Routine LauncherUICommandPost::CoTicker()
{
    engine::GameObject& ticker = txt_Content->Object();
    while (notice_Flag) {
        engine::Vector3 at = ticker.LocalPosition();
        // With the default speed this is 0.3 * 192 = 57.6 units a second to the left, whatever the
        // frame rate.
        at.x -= txt_Content_Spd * kSceneUnit * static_cast<float>(GetWorld().DeltaTime());
        if (at.x < posX_Destination_Txt_Content) {
            at = start_Txt_Content_Pos;
        }
        ticker.SetLocalPosition(at);
        // An active update page ends the ticker: the loop condition fails on the next frame and
        // the text returns to its start position.
        if (const LauncherUIUpdatePage* progress = LauncherUIUpdatePage::Instance(); progress && progress->GetActive()) {
            notice_Flag = false;
        }
        co_await engine::NextFrame{};
    }
    ticker.SetLocalPosition(start_Txt_Content_Pos);
    coTicker = {};
}
