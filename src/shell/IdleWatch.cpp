/*
 * Measures the time since the last input and acts on it once a frame. Update either starts the
 * attract loop, when the command post is free, or calls StepBack from another page. StepBack does
 * not change the state itself: it gives the page its back code or answer, and the main loop makes
 * the switch, so a return can take several frames. Everything hangs on fLastInput, which input,
 * noted activity, a change of screen owner and a running update all set to now.
 */
#include "shell/IdleWatch.h"

#include "engine/Log.h"
#include "engine/World.h"
#include "pages/GameSettingPage.h"
#include "pages/LauncherUIAccuracyPage.h"
#include "pages/LauncherUIAnnouncementPage.h"
#include "pages/LauncherUIAttractPage.h"
#include "pages/LauncherUIClosedPage.h"
#include "pages/LauncherUICommandPost.h"
#include "pages/LauncherUIMasterCommand.h"
#include "pages/LauncherUINoticePage.h"
#include "pages/LauncherUIOperatorLockPage.h"
#include "pages/LauncherUIPackageManagerPage.h"
#include "pages/LauncherUISensorPage.h"
#include "pages/LauncherUISettingPage.h"
#include "pages/LauncherUIUpdatePage.h"
#include "pages/LauncherUIUsagePage.h"
#include "shell/LauncherMainScript.h"

void IdleWatch::SetTimes(double idleReturnSeconds, double attractAfterSeconds)
{
    s_idleReturnSeconds = idleReturnSeconds;
    s_attractSeconds = attractAfterSeconds;
}

// Gives 0 until the watch hangs in a world, so input can be noted before that.
double IdleWatch::Now() const
{
    return HasObject() && Object().GetWorld() ? GetWorld().Time() : 0.0;
}

// The time is set before the attract page is looked at, so the input that closes the loop also
// starts a full new idle period.
bool IdleWatch::NoteInput()
{
    fLastInput = Now();
    LauncherUIAttractPage* attract = LauncherUIAttractPage::Instance();
    if (attract && attract->GetActive()) {
        attract->Close();
        return false;
    }
    return true;
}

// Restarts the time both ways, so the length of a content's play never counts as idle time after
// it.
void IdleWatch::SetLauncherShown(bool shown)
{
    bIsLauncherShown = shown;
    fLastInput = Now();
}

void IdleWatch::Update()
{
    LauncherUIAttractPage* attract = LauncherUIAttractPage::Instance();
    const LauncherUIUpdatePage* progress = LauncherUIUpdatePage::Instance();
    // A content playing, or an update run on the progress page, is not a device left alone.
    if (!bIsLauncherShown || (progress && progress->GetActive())) {
        fLastInput = Now();
    }
    const LauncherUICommandPost* commandPost = LauncherUICommandPost::Instance();
    const bool atCommandPost = LauncherMainScript::eGAME_STATE == GAME_STATE::COMMANDPOST;
    const LauncherUIClosedPage* closed = LauncherUIClosedPage::Instance();
    // Free means that the command post is showing with neither its busy overlay nor the closed
    // page over it.
    const bool commandPostFree = atCommandPost && commandPost && commandPost->GetActive() &&
                                 !commandPost->BusyOverlayShown() && !(closed && closed->GetActive());
    // Checked in every state, so the loop also ends when a popup or another page takes over from
    // the command post.
    if (attract && attract->GetActive() && !commandPostFree) {
        attract->Close();
    }
    if (atCommandPost) {
        // The return leaves fLastInput alone. With the defaults a page goes back after 120 s, and
        // the attract loop follows 300 s after the same last input, about 180 s later.
        if (bIsReturning) {
            bIsReturning = false;
            engine::Log::Info("Idle: back at the command post after {:.0f} s without input", IdleSeconds());
        }
        // StartShow comes last because it acts: it runs only when all the other conditions hold,
        // and if it declines it is asked again on the next frame.
        if (commandPostFree && s_attractSeconds > 0 && IdleSeconds() >= s_attractSeconds && attract &&
            !attract->GetActive() && attract->StartShow()) {
            engine::Log::Info("Idle: the attract loop starts after {:.0f} s without input", IdleSeconds());
        }
        return;
    }
    // The test for more than 0 is what makes 0 mean off; without it an idle time of 0 s would
    // already be enough.
    if (s_idleReturnSeconds > 0 && IdleSeconds() >= s_idleReturnSeconds) {
        StepBack();
    }
}

// Each page goes back the way its own back control takes it, so the main loop switches pages as
// it always does; a page below the settings reaches the command post over the settings.
void IdleWatch::StepBack()
{
    // Generic because the pages share only the member name m_nRet, not a type. The code has to be
    // the one the main loop takes as back for that page, which is 1 for some and 2 for others.
    const auto back = [this](auto* page, int code) {
        if (page) {
            page->m_nRet = code;
            bIsReturning = true;
        }
    };
    switch (LauncherMainScript::eGAME_STATE) {
    case GAME_STATE::NOTICE:
        if (LauncherUINoticePage* notice = LauncherUINoticePage::Instance()) {
            notice->AnswerSafely();
            bIsReturning = true;
        }
        break;
    case GAME_STATE::OPERATORLOCK:
        if (LauncherUIOperatorLockPage* lock = LauncherUIOperatorLockPage::Instance()) {
            lock->OnKeypadBegan("SM");  // its back; ignored until a check under way has ended
            bIsReturning = true;
        }
        break;
    case GAME_STATE::SETTING: {
        LauncherUISettingPage* frame = LauncherUISettingPage::Instance();
        const GameSettingPage* page = GameSettingPage::Instance();
        // Nothing is done while a save runs; the idle time stands, so the next frames try again
        // until it has ended.
        if (frame && !(page && page->bIsRunSave)) {
            frame->SetProc(1);
            bIsReturning = true;
        }
        break;
    }
    case GAME_STATE::SENSORCHECK:
        back(LauncherUISensorPage::Instance(), 1);
        break;
    case GAME_STATE::ACCURACYCHECK:
        back(LauncherUIAccuracyPage::Instance(), 1);
        break;
    case GAME_STATE::PACKAGEMANAGER:
        back(LauncherUIPackageManagerPage::Instance(), 1);
        break;
    case GAME_STATE::USAGE:
        back(LauncherUIUsagePage::Instance(), 1);
        break;
    case GAME_STATE::ANNOUNCEMENT:
        back(LauncherUIAnnouncementPage::Instance(), 2);
        break;
    case GAME_STATE::MASTERCOMMAND:
        back(LauncherUIMasterCommand::Instance(), 2);
        break;
    default:
        break;  // the start-up pages and the end are never left this way
    }
}
