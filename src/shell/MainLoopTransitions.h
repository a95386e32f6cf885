#pragma once
// The main loop's transitions as data. In each state the main loop reads the return code of the
// state's page; a row of the table names what that code does: the next state, the page closed,
// the page shown and how, and whether the loop first waits (doing nothing else meanwhile). A code
// without a row leaves everything as it is. The states that act without a code (start-up, quit)
// and the overlays that put the state back themselves are the main loop's own, not rows here.

#include "pages/LauncherUIAccuracyPage.h"
#include "pages/LauncherUIAnnouncementPage.h"
#include "pages/LauncherUIBootPage.h"
#include "pages/LauncherUICommandPost.h"
#include "pages/LauncherUIMasterCommand.h"
#include "pages/LauncherUIPackageManagerPage.h"
#include "pages/LauncherUISensorPage.h"
#include "pages/LauncherUISettingPage.h"
#include "pages/LauncherUIUsagePage.h"
#include "pages/LauncherUIWarningPage.h"
#include "shell/GAME_STATE.h"

#include <array>
#include <cstdint>

// The pages that the main loop switches between.
enum class MainLoopPage : std::uint8_t {
    None,
    Boot,
    Warning,
    CommandPost,
    Announcement,
    Setting,
    SensorCheck,
    AccuracyCheck,
    MasterCommand,
    PackageManager,
    Usage,
};

// How the page of a transition appears.
enum class PageEntry : std::uint8_t {
    None,
    StartShow,  // entered afresh: code, focus and routines start again
    Resume,  // shown again as it was left under a sub-page (the settings with their game setting page)
    Hide,  // hidden but not closed: its list, focus and tab survive under the page opened over it
};

struct Transition {
    GAME_STATE state;
    int code;
    GAME_STATE next;
    MainLoopPage closed;
    MainLoopPage shown;
    PageEntry entry;
    double waitSeconds;
};

namespace mainloop {

using G = GAME_STATE;
using P = MainLoopPage;
using E = PageEntry;

inline constexpr std::array kTransitions{
    Transition{G::BOOT, LauncherUIBootPage::kRetBootEnded, G::WARNING, P::Boot, P::Warning, E::StartShow, 0},
    // A second code read during this second has no effect: the loop only waits.
    Transition{G::WARNING, LauncherUIWarningPage::kRetAgreed, G::COMMANDPOST, P::Warning, P::CommandPost, E::StartShow, 1},
    Transition{G::COMMANDPOST, LauncherUICommandPost::kRetSetting, G::SETTING, P::CommandPost, P::Setting, E::StartShow, 0},
    Transition{G::COMMANDPOST, LauncherUICommandPost::kRetQuit, G::END, P::None, P::None, E::None, 0},
    Transition{G::COMMANDPOST, LauncherUICommandPost::kRetAnnouncement, G::ANNOUNCEMENT, P::CommandPost, P::Announcement,
               E::StartShow, 0},
    Transition{G::COMMANDPOST, LauncherUICommandPost::kRetMasterCommand, G::MASTERCOMMAND, P::None, P::CommandPost,
               E::Hide, 0},
    Transition{G::ANNOUNCEMENT, LauncherUIAnnouncementPage::kRetBack, G::COMMANDPOST, P::Announcement, P::CommandPost,
               E::Resume, 0},
    Transition{G::SETTING, LauncherUISettingPage::kRetCommandPost, G::COMMANDPOST, P::Setting, P::CommandPost, E::Resume, 0},
    Transition{G::SETTING, LauncherUISettingPage::kRetSensorCheck, G::SENSORCHECK, P::Setting, P::SensorCheck, E::StartShow, 0},
    Transition{G::SETTING, LauncherUISettingPage::kRetPackageManager, G::PACKAGEMANAGER, P::Setting, P::PackageManager,
               E::StartShow, 0},
    Transition{G::SETTING, LauncherUISettingPage::kRetUsage, G::USAGE, P::Setting, P::Usage, E::StartShow, 0},
    Transition{G::SENSORCHECK, LauncherUISensorPage::kRetBack, G::SETTING, P::SensorCheck, P::Setting, E::Resume, 0},
    Transition{G::SENSORCHECK, LauncherUISensorPage::kRetAccuracy, G::ACCURACYCHECK, P::SensorCheck, P::AccuracyCheck,
               E::StartShow, 0},
    Transition{G::ACCURACYCHECK, LauncherUIAccuracyPage::kRetBack, G::SENSORCHECK, P::AccuracyCheck, P::SensorCheck,
               E::StartShow, 0},
    // Closing the chooser also clears the command post's code 10.
    Transition{G::MASTERCOMMAND, LauncherUIMasterCommand::kRetBack, G::COMMANDPOST, P::MasterCommand, P::CommandPost,
               E::Resume, 0},
    Transition{G::PACKAGEMANAGER, LauncherUIPackageManagerPage::kRetBack, G::SETTING, P::PackageManager, P::Setting,
               E::Resume, 0},
    Transition{G::USAGE, LauncherUIUsagePage::kRetBack, G::SETTING, P::Usage, P::Setting, E::Resume, 0},
};

// The page whose return code the main loop reads in a state; None where no code is read.
constexpr MainLoopPage PageOfState(GAME_STATE state)
{
    switch (state) {
    case G::BOOT: return P::Boot;
    case G::WARNING: return P::Warning;
    case G::COMMANDPOST: return P::CommandPost;
    case G::ANNOUNCEMENT: return P::Announcement;
    case G::SETTING: return P::Setting;
    case G::SENSORCHECK: return P::SensorCheck;
    case G::ACCURACYCHECK: return P::AccuracyCheck;
    case G::MASTERCOMMAND: return P::MasterCommand;
    case G::PACKAGEMANAGER: return P::PackageManager;
    case G::USAGE: return P::Usage;
    default: return P::None;
    }
}

// The row for this state and code, or nullptr: the code leaves the state as it is.
constexpr const Transition* FindTransition(GAME_STATE state, int code)
{
    for (const Transition& row : kTransitions) {
        if (row.state == state && row.code == code) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace mainloop
