#pragma once
// Installing downloaded installers through the device plugin (on the desktop: into the games
// folder), one at a time, and removing contents. Both answer every install once, in order,
// through "GetInstallSuccess". An install that does not answer within kInstallTimeoutSeconds
// counts as failed and the queue goes on; its result, when it comes after all, is dropped so that
// it is never credited to the content installed next. Each handled result hands on to the next
// job of the queue.

#include "engine/Component.h"
#include "engine/Routine.h"
#include "host/ContentExpectation.h"
#include "packages/PackageHooks.h"
#include "packages/AwaitedResults.h"
#include "packages/OutdatedIcons.h"
#include "packages/PackageOutside.h"
#include "packages/RemoveItem.h"

#include <functional>
#include <string>
#include <vector>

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
              std::function<void()> next);

    // The display name of the content being downloaded and installed.
    void SetContentName(std::string name) { strInstallPackageName = std::move(name); }
    // package: the installer's path; expected: the content it was fetched for, which it must hold.
    void InstallPackage(const std::string& package, const host::ContentExpectation& expected);
    // The plugin's install result; "Success" anywhere in it is a success.
    void GetInstallSuccess(const std::string& result);
    // refresh true: a removal of the synchronisation; false: of the package manager page, whose
    // progress page is told the outcome after a while.
    void RemovePackage(const ::RemoveItem& item, bool refresh);

    // The command post icons of updated contents, deleted one after each install.
    OutdatedIcons& Outdated() { return m_outdated; }
    // The contents whose install failed in the current (or last) run.
    const std::vector<std::string>& FailedInstalls() const { return m_failedInstalls; }
    void ClearFailed() { m_failedInstalls.clear(); }
    void AddFailed(std::string name) { m_failedInstalls.push_back(std::move(name)); }
    // The factory reset installs without texts of its own and reports no single removal.
    void SetFactoryReset(bool reset) { _bIsFactoryReset = reset; }
    bool FactoryReset() const { return _bIsFactoryReset; }

private:
    engine::Routine ApkInstallCheckTimer();
    engine::Routine CoInstallSuccess(std::string result);
    engine::Routine CoDelayRemoveCheck(::RemoveItem item);

    engine::Component& m_owner;
    const PackageOutside& m_outside;
    const PackageHooks& m_hooks;
    PackageRecords& m_records;
    InstallRecords& m_installRecords;
    std::function<void()> m_next;
    std::string strInstallPackageName;
    OutdatedIcons m_outdated;
    std::vector<std::string> m_failedInstalls;
    engine::RoutineHandle coInstallCheck;
    engine::RoutineHandle coInstallSuccess;
    bool bIsInstalling = false;
    AwaitedResults m_awaited;
    bool _bIsFactoryReset = false;
};
