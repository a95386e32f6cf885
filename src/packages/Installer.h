#pragma once
// Installing downloaded installers through the device plugin (on the desktop: into the games
// folder), one at a time. Both answer every install once, in order, through "GetInstallSuccess".
// An install that does not answer within kInstallTimeoutSeconds counts as failed and the queue
// goes on; its result, when it comes after all, is dropped so that it is never credited to the
// content installed next. Each handled result hands on to the next job of the queue. Removals are
// ContentRemoval's.

#include "engine/Component.h"
#include "engine/Routine.h"
#include "host/ContentExpectation.h"
#include "packages/PackageHooks.h"
#include "packages/AwaitedResults.h"
#include "packages/OutdatedIcons.h"
#include "packages/PackageOutside.h"

#include <functional>
#include <string>

class FailedInstallList;
class IconService;
class InstallRecords;
class PackageRecords;

class Installer {
public:
    // An install whose result has not come after this long counts as failed; the queue goes on.
    static constexpr double kInstallTimeoutSeconds = 200.0;

    // next runs when an install has ended, whichever way.
    Installer(engine::Component& owner, const PackageOutside& outside, const PackageHooks& hooks,
              PackageRecords& records, InstallRecords& installRecords, IconService& icons,
              FailedInstallList& failed, std::function<void()> next);

    // The display name of the content being downloaded and installed.
    void SetContentName(std::string name) { strInstallPackageName = std::move(name); }
    // package: the installer's path; expected: the content it was fetched for, which it must hold.
    void InstallPackage(const std::string& package, const host::ContentExpectation& expected);
    // The plugin's install result; "Success" anywhere in it is a success.
    void GetInstallSuccess(const std::string& result);
    // The desktop's install results, once a frame.
    void PollDesktopResults();

    // The command post icons of updated contents, deleted one after each install.
    OutdatedIcons& Outdated() { return m_outdated; }
    // The factory reset installs without texts of its own and reports no single removal.
    void SetFactoryReset(bool reset) { _bIsFactoryReset = reset; }
    bool FactoryReset() const { return _bIsFactoryReset; }

private:
    engine::Routine ApkInstallCheckTimer();
    engine::Routine CoInstallSuccess(std::string result);

    engine::Component& m_owner;
    const PackageOutside& m_outside;
    const PackageHooks& m_hooks;
    PackageRecords& m_records;
    InstallRecords& m_installRecords;
    FailedInstallList& m_failed;
    std::function<void()> m_next;
    std::string strInstallPackageName;
    OutdatedIcons m_outdated;
    engine::RoutineHandle coInstallCheck;
    engine::RoutineHandle coInstallSuccess;
    bool bIsInstalling = false;
    AwaitedResults m_awaited;
    bool _bIsFactoryReset = false;
};
