#pragma once
// Running a content. On the device the plugin starts it and the serial lines are handed to it; on
// the desktop its program is started from the games folder with the COM ports out of use. Either
// way the launcher loses the screen while the content runs and gets it back when it ends. The
// busy overlay shown for the start is never left up: a start that fails releases it at once, and
// a content that never takes the screen releases it after kRunFocusTimeoutSeconds. Each run goes
// into the usage document.

#include "engine/Component.h"
#include "engine/Routine.h"
#include "packages/PackageHooks.h"
#include "packages/PackageOutside.h"
#include "packages/UsageRecorder.h"

#include <string>

class ContentRunner {
public:
    // A started content that never takes the screen releases the busy overlay after this long.
    static constexpr double kRunFocusTimeoutSeconds = 10.0;

    // Routines run on owner; outside and hooks are the front's and outlive this.
    ContentRunner(engine::Component& owner, const PackageOutside& outside, const PackageHooks& hooks);

    void RunItem(const std::string& strName, const std::string& package);
    void Run(const std::string& p);
    void SetPermission(const std::string& package);
    void SerialDisconnect();
    void SerialConnect();
    void AndroidDropCaches();
    void OnFocusLost();
    // The screen is back: the usage run ends and the desktop's link goes back into use.
    void OnFocusRegained();
    UsageRecorder& Usage() { return m_usage; }

private:
    void RunFailed();
    void GiveLinkBack();
    engine::Routine CoRunFocusTimeout();

    engine::Component& m_owner;
    const PackageOutside& m_outside;
    const PackageHooks& m_hooks;
    UsageRecorder m_usage;
    engine::RoutineHandle coRunFocusTimeout;
    // The desktop took its COM ports out of use for a running content.
    bool bIsLinkReleasedForRun = false;
    bool bIsRunWaitingForFocus = false;
};
