// Installing downloaded installers through the device plugin (on the desktop: into the games
// folder), one at a time, and removing the contents that the synchronisation drops. Both answer
// every install once, in order, through "GetInstallSuccess". An install that does not answer
// within kInstallTimeoutSeconds counts as failed and the queue goes on; its result, when it comes
// after all, is dropped so that it is never credited to the content installed next.

#include "packages/PackageManager.h"

#include "engine/Log.h"
#include "engine/World.h"
#include "host/DevicePlugin.h"
#include "packages/DesktopGames.h"
#include "packages/DesktopInstaller.h"
#include "packages/PackageNames.h"
#include "storage/Config.h"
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

void PackageManager::InstallPackage(const std::string& package)
{
    if (m_hooks.ProgressText && !_bIsFactoryReset) {
        m_hooks.ProgressText(std::nullopt, kTextInstalling);
    }
    if (!IsAndroid() && !m_outside.desktopInstaller) {
        // Nothing here can install; the run must still end with a result.
        engine::Log::Error("{} cannot be installed: there is no device plugin and no games folder", package);
        bIsInstalling = true;
        GetInstallSuccess("Failure: nothing installs contents here");
        return;
    }
    engine::Log::Info("install start");
    if (IsAndroid()) {
        m_outside.plugin->Packages().InstallAPK(package);
        const std::string number = ContentNumber(package);
        std::error_code ec;
        if (!number.empty() && ZRFileManager::IsPlainFileName(number) &&
            std::filesystem::is_directory(ZRFileManager::DownloadDir() / ("com.kestrion.game" + number), ec)) {
            m_outside.plugin->Packages().MoveData(number);
        }
    } else {
        m_outside.desktopInstaller->Install(package);
    }
    bIsInstalling = true;
    StopRoutine(coInstallCheck);
    coInstallCheck = StartRoutine(ApkInstallCheckTimer());
}

engine::Routine PackageManager::ApkInstallCheckTimer()
{
    double waited = 0;
    while (waited < kInstallTimeoutSeconds) {
        co_await engine::NextFrame{};
        waited += GetWorld().DeltaTime();
    }
    engine::Log::Error("{}: no install result after {} s; it counts as failed", strInstallPackageName,
                       kInstallTimeoutSeconds);
    bIsInstalling = false;
    ++nLateResults;
    m_failedInstalls.push_back(strInstallPackageName);
    if (m_hooks.ProgressText && !_bIsFactoryReset) {
        m_hooks.ProgressText(std::nullopt, kTextInstallFailed);
    }
    ListRefresh(0.2, true);
    coInstallCheck = {};
    NextQueuedOrFinish();
}

void PackageManager::GetInstallSuccess(const std::string& result)
{
    // Results come in the order of the installs, so the results still owed to timed-out installs
    // come before the result of the install under way.
    if (nLateResults > 0) {
        --nLateResults;
        engine::Log::Error("an install result after its time-out is ignored: {}", result);
        return;
    }
    if (!bIsInstalling) {
        engine::Log::Error("an install result that no install waits for is ignored: {}", result);
        return;
    }
    bIsInstalling = false;
    StopRoutine(coInstallCheck);
    coInstallCheck = {};
    coInstallSuccess = StartRoutine(CoInstallSuccess(result));
}

engine::Routine PackageManager::CoInstallSuccess(std::string result)
{
    AndroidDropCaches();
    const bool success = result.find("Success") != std::string::npos;
    // A factory reset names no content while it installs; it sets its records at its end.
    if (success && !_bIsFactoryReset) {
        if (strInstallPackageName == kJoystickPackage) {
            Config::Instance()->CheckUsingJoystick(true);
        }
        if (Json* record = FindRecord(strInstallPackageName)) {
            (*record)["factoryReset"] = false;
            SaveAndReportRecords();
        }
    } else if (!success) {
        engine::Log::Error("{} was not installed: {}", strInstallPackageName, result);
        m_failedInstalls.push_back(strInstallPackageName);
    }
    if (m_hooks.ProgressText && !_bIsFactoryReset) {
        m_hooks.ProgressText(std::nullopt, success ? kTextInstallComplete : kTextInstallFailed);
    }
    if (!iconList.empty() && !_bIsFactoryReset) {
        const std::string icon = iconList.front();
        iconList.pop_front();
        RemoveIcon(icon);
        if (packagenames::IsNetwork(icon)) {
            const std::string title = packagenames::Without(packagenames::WithoutVariant(icon), " NET");
            RemoveIcon(title + " Title");
            RemoveIcon(title + " Network");
        }
    }
    ListRefresh(1, true);
    co_await engine::WaitSeconds{5};
    NextQueuedOrFinish();
}

void PackageManager::RemovePackage(const ::RemoveItem& item, bool refresh)
{
    if (IsAndroid()) {
        engine::Log::Info("remove start");
        m_outside.plugin->Packages().DeleteApk(item.package);
    } else if (m_outside.desktopInstaller) {
        // Only the content's own folder goes: its key is the folder its program lies in.
        engine::Log::Info("remove start");
        if (const auto folder = DesktopGames::KeyOf(m_outside.gamesDir, item.package)) {
            m_outside.desktopInstaller->Remove(*folder);
        } else {
            engine::Log::Error("{}: its program {} is not in the games folder; nothing is removed", item.name,
                               item.package);
        }
    }
    if (refresh) {
        if (IsAndroid()) {
            ListRefresh(10, true);
        }
        if (item.name == kJoystickPackage) {
            Config::Instance()->CheckUsingJoystick(false);
        }
        return;
    }
    // The factory reset removes everything and reports no single removal.
    if (!_bIsFactoryReset) {
        StartRoutine(CoDelayRemoveCheck(item));
    }
}
