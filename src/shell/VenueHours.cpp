#include "shell/VenueHours.h"

#include "engine/Log.h"
#include "engine/World.h"
#include "packages/PackageManager.h"
#include "pages/LauncherUIClosedPage.h"
#include "pages/LauncherUICommandPost.h"
#include "pages/LauncherUINoticePage.h"
#include "pages/LauncherUIUpdatePage.h"
#include "shell/IdleWatch.h"
#include "shell/LauncherMainScript.h"
#include "shell/OperatorLock.h"
#include "shell/ZRTime.h"

#include <chrono>
#include <ctime>

void VenueHours::SetHours(OpeningHours hours, std::string closedText)
{
    s_hours = std::move(hours);
    s_closedText = std::move(closedText);
}

int VenueHours::Now() const
{
    if (LocalSecondOfDay) {
        return LocalSecondOfDay();
    }
    // The launcher's clock, which follows the frame clock from the wall time of its start.
    ZRTime* time = ZRTime::Instance();
    const std::time_t now = std::chrono::system_clock::to_time_t(time ? time->GetTime() : std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

double VenueHours::EngineTime() const
{
    return HasObject() && Object().GetWorld() ? GetWorld().Time() : 0.0;
}

// Only the command post is covered; the PIN page over the closed page takes its input itself.
bool VenueHours::PassTap() const
{
    const LauncherUIClosedPage* page = LauncherUIClosedPage::Instance();
    return !(page && page->GetActive() && LauncherMainScript::eGAME_STATE == GAME_STATE::COMMANDPOST);
}

bool VenueHours::PassKeys(const std::string& keys)
{
    if (PassTap()) {
        return true;
    }
    if (keys == "S") {
        OperatorLock::Instance()->Guard([] {
            if (LauncherUICommandPost* commandPost = LauncherUICommandPost::Instance()) {
                commandPost->m_nRet = 1;  // the settings, as the command post's gear opens them
            }
        });
    }
    return false;
}

// Over the command post, and under the PIN page that the operator opened from it.
bool VenueHours::ClosedPageWanted() const
{
    const IdleWatch* idle = IdleWatch::Instance();
    if (!idle || !idle->LauncherShown()) {
        return false;
    }
    const GAME_STATE state = LauncherMainScript::eGAME_STATE;
    return state == GAME_STATE::COMMANDPOST ||
           (state == GAME_STATE::OPERATORLOCK &&
            LauncherMainScript::StateUnder(GAME_STATE::OPERATORLOCK) == GAME_STATE::COMMANDPOST);
}

void VenueHours::Update()
{
    const int now = Now();
    const bool open = s_hours.IsOpen(now);
    if (bWasOpen && *bWasOpen && !open) {
        fClosedAt = EngineTime();
        fUpdateDelay = std::uniform_real_distribution<double>(0.0, kUpdateWindowSeconds)(m_random);
        bIsUpdatePending = true;
        engine::Log::Info("Venue: closed at {}; the update check follows in {:.0f} s",
                          OpeningHours::ClockText(now), *fUpdateDelay);
    } else if (bWasOpen && !*bWasOpen && open) {
        bIsUpdatePending = false;
        fUpdateDelay.reset();
        engine::Log::Info("Venue: open at {}", OpeningHours::ClockText(now));
    }
    bWasOpen = open;

    if (LauncherUIClosedPage* page = LauncherUIClosedPage::Instance()) {
        const bool wanted = !open && ClosedPageWanted();
        if (wanted && !page->GetActive()) {
            page->StartShow(s_closedText, OpeningHours::ClockText(s_hours.NextOpening(now)));
        } else if (!wanted && page->GetActive()) {
            page->Close();
        }
    }

    if (bIsUpdatePending && !open && EngineTime() - fClosedAt >= *fUpdateDelay && DeviceIdle()) {
        bIsUpdatePending = false;
        StartUpdateCheck();
    }
    if (bIsUpdateAnswerPending) {
        AnswerUpdatePopup();
    }
}

bool VenueHours::DeviceIdle() const
{
    const LauncherUICommandPost* commandPost = LauncherUICommandPost::Instance();
    const PackageManager* manager = PackageManager::Instance();
    const LauncherUIUpdatePage* progress = LauncherUIUpdatePage::Instance();
    const IdleWatch* idle = IdleWatch::Instance();
    return LauncherMainScript::eGAME_STATE == GAME_STATE::COMMANDPOST && idle && idle->LauncherShown() &&
           commandPost && commandPost->GetActive() && !commandPost->BusyOverlayShown() && manager &&
           !manager->UpdateCheckRunning() && !(progress && progress->GetActive());
}

void VenueHours::StartUpdateCheck()
{
    engine::Log::Info("Venue: the update check of the closed hours starts");
    // Long idle by now: the idle return must not answer the update popup before this does.
    IdleWatch::Instance()->NoteActivity();
    LauncherUICommandPost::Instance()->PackageCheck(true, std::string());
    PackageManager::Instance()->UpdateCheck(true, true);
    bIsUpdateAnswerPending = true;
}

// The check offers what it found in the update popup; with nobody there, its update button is
// pressed here. Nothing to update, or a check that failed, ends without this.
void VenueHours::AnswerUpdatePopup()
{
    const LauncherUINoticePage* notice = LauncherUINoticePage::Instance();
    PackageManager* manager = PackageManager::Instance();
    if (LauncherMainScript::eGAME_STATE == GAME_STATE::NOTICE && notice && notice->bIsLongTextBox) {
        bIsUpdateAnswerPending = false;
        engine::Log::Info("Venue: the update check found updates; the update run starts");
        manager->UpdateStart();
    } else if (!manager->UpdateCheckRunning()) {
        bIsUpdateAnswerPending = false;
    }
}
