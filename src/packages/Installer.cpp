#include "packages/Installer.h"

#include "engine/Log.h"
#include "engine/World.h"
#include "host/DevicePlugin.h"
#include "packages/DesktopInstaller.h"
#include "packages/FailedInstallList.h"
#include "packages/InstallRecords.h"
#include "packages/PackageNames.h"
#include "packages/PackageRecords.h"
#include "storage/Config.h"
#include "storage/FailureCount.h"
#include "storage/ZRFileManager.h"

namespace {

// The content number of an installer "{prefix}{N}.apk": its file name without the extension and
// the first four characters ("game001.apk" gives "001").
std::string ContentNumber(const std::filesystem::path& installer)
{
    const std::string stem = installer.stem().string();
    return stem.size() > 4 ? stem.substr(4) : std::string();
}

}  // namespace

Installer::Installer(engine::Component& owner, const PackageOutside& outside, const PackageHooks& hooks,
                     PackageRecords& records, InstallRecords& installRecords, IconService& icons,
                     FailedInstallList& failed, std::function<void()> next)
    : m_owner(owner),
      m_outside(outside),
      m_hooks(hooks),
      m_records(records),
      m_installRecords(installRecords),
      m_failed(failed),
      m_next(std::move(next)),
      m_outdated(icons)
{
}

void Installer::InstallPackage(const std::string& package, const host::ContentExpectation& expected)
{
    if (!_bIsFactoryReset) {
        PackageHooks::Call(m_hooks.ProgressText, std::nullopt, progresslines::kTextInstalling);
    }
    if (!m_outside.IsAndroid() && !m_outside.desktopInstaller) {
        // Nothing here can install; the run must still end with a result.
        engine::Log::Error("{} cannot be installed: there is no device plugin and no games folder", package);
        bIsInstalling = true;
        m_awaited.Handed(package);
        GetInstallSuccess("Failure: nothing installs contents here");
        return;
    }
    engine::Log::Info("install start");
    if (m_outside.IsAndroid()) {
        m_outside.plugin->Packages().InstallAPK(package, expected);
        const std::string number = ContentNumber(package);
        std::error_code ec;
        if (!number.empty() && ZRFileManager::IsPlainFileName(number) &&
            std::filesystem::is_directory(ZRFileManager::DownloadDir() / ("com.kestrion.game" + number), ec)) {
            m_outside.plugin->Packages().MoveData(number);
        }
    } else {
        m_outside.desktopInstaller->Install(package, expected);
    }
    bIsInstalling = true;
    m_awaited.Handed(package);
    m_owner.StopRoutine(coInstallCheck);
    coInstallCheck = m_owner.StartRoutine(ApkInstallCheckTimer());
}

engine::Routine Installer::ApkInstallCheckTimer()
{
    double waited = 0;
    while (waited < kInstallTimeoutSeconds) {
        co_await engine::NextFrame{};
        waited += m_owner.GetWorld().DeltaTime();
    }
    engine::Log::Error("{}: no install result after {} s; it counts as failed", strInstallPackageName,
                       kInstallTimeoutSeconds);
    bIsInstalling = false;
    m_awaited.TimedOut();
    m_failed.Add(strInstallPackageName);
    if (!_bIsFactoryReset) {
        PackageHooks::Call(m_hooks.ProgressText, std::nullopt, progresslines::kTextInstallFailed);
    }
    m_records.ListRefresh(0.2, true);
    coInstallCheck = {};
    m_next();
}

void Installer::GetInstallSuccess(const std::string& result)
{
    // Results come in the order of the installs, so the results still owed to timed-out installs
    // come before the result of the install under way.
    if (m_awaited.DropLate()) {
        engine::Log::Error("an install result after its time-out is ignored: {}", result);
        return;
    }
    if (!bIsInstalling) {
        engine::Log::Error("an install result that no install waits for is ignored: {}", result);
        return;
    }
    bIsInstalling = false;
    m_awaited.Answered();
    m_owner.StopRoutine(coInstallCheck);
    coInstallCheck = {};
    coInstallSuccess = m_owner.StartRoutine(CoInstallSuccess(result));
}

engine::Routine Installer::CoInstallSuccess(std::string result)
{
    if (m_outside.IsAndroid()) {
        m_outside.plugin->Packages().CleanRam();
    }
    const bool success = result.find("Success") != std::string::npos;
    // A factory reset names no content while it installs; it sets its records at its end.
    if (success && !_bIsFactoryReset) {
        if (strInstallPackageName == packagenames::kJoystickPackage) {
            Config::Instance()->CheckUsingJoystick(true);
        }
        if (InstallRecords::Json* record = m_installRecords.FindRecord(strInstallPackageName)) {
            (*record)["factoryReset"] = false;
            m_installRecords.SaveAndReportRecords();
        }
    } else if (!success) {
        FailureCount::Add(FailureKind::Install);
        engine::Log::Error("{} was not installed: {}", strInstallPackageName, result);
        m_failed.Add(strInstallPackageName);
    }
    if (!_bIsFactoryReset) {
        PackageHooks::Call(m_hooks.ProgressText, std::nullopt,
                           success ? progresslines::kTextInstallComplete : progresslines::kTextInstallFailed);
        m_outdated.RemoveNext();
    }
    m_records.ListRefresh(1, true);
    co_await engine::WaitSeconds{5};
    m_next();
}

void Installer::PollDesktopResults()
{
    if (m_outside.desktopInstaller && !m_outside.IsAndroid()) {
        for (const std::string& result : m_outside.desktopInstaller->Poll()) {
            GetInstallSuccess(result);
        }
    }
}
