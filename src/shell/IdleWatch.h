#pragma once
// What a device left alone in a venue does. After idle_return_s without a tap, shot or key, any
// page but the command post goes back to it, one page a frame, as its own back control would (a
// popup is answered with its safe choice, NO or CLOSE; a save under way finishes first); a
// running content, the progress page and the start-up pages are left alone. After
// attract_after_s without input on the command post the attract loop starts; the input that
// ends it goes no further. Both times come from the deployment settings' [venue] table; 0
// switches either off.

#include "engine/Singleton.h"

class IdleWatch : public engine::Singleton<IdleWatch> {
public:
    static constexpr double kDefaultIdleReturnSeconds = 120;
    static constexpr double kDefaultAttractSeconds = 300;

    // Set before the scene loads.
    static void SetTimes(double idleReturnSeconds, double attractAfterSeconds);

    // A tap, shot or key that reached the launcher. False when it only ended the attract loop:
    // then it must not reach the page under it.
    bool NoteInput();
    // Something the launcher itself started that must not be answered as idle right away (an
    // unattended update check): the idle time starts again.
    void NoteActivity() { fLastInput = Now(); }
    // The launcher has the screen again (a content ended) or lost it (a content started).
    void SetLauncherShown(bool shown);
    bool LauncherShown() const { return bIsLauncherShown; }

    void Update() override;

private:
    double Now() const;
    double IdleSeconds() const { return Now() - fLastInput; }
    // One step back towards the command post from the page of the current state.
    void StepBack();

    static inline double s_idleReturnSeconds = kDefaultIdleReturnSeconds;
    static inline double s_attractSeconds = kDefaultAttractSeconds;

    double fLastInput = 0;
    bool bIsLauncherShown = true;
    bool bIsReturning = false;
};
