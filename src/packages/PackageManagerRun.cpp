// Running a content. On the device the plugin starts it and the serial lines are handed to it; on
// the desktop its program is started from the games folder with the COM ports out of use. Either
// way the launcher loses the screen while the content runs and gets it back when it ends. The
// busy overlay shown for the start is never left up: a start that fails releases it at once, and
// a content that never takes the screen releases it after kRunFocusTimeoutSeconds.

#include "packages/PackageManager.h"

#include "engine/Log.h"
#include "host/DevicePlugin.h"
#include "host/ProcessRunner.h"
#include "packages/DesktopGames.h"
#include "storage/ZRFileManager.h"

void PackageManager::RunItem(const std::string& strName, const std::string& package)
{
    engine::Log::Info("run {}", strName);
    m_usage.Starting(strName);
    Run(package);
}

void PackageManager::Run(const std::string& p)
{
    if (m_hooks.RunPackageCheck) {
        m_hooks.RunPackageCheck(true);
    }
    if (!IsAndroid()) {
        if (m_hooks.SetDeviceLinkActive) {
            m_hooks.SetDeviceLinkActive(false);
        }
        bIsLinkReleasedForRun = true;
        const std::filesystem::path program(p);
        std::string process = program.filename().string();
        if (process.size() > 4 && process.ends_with(".exe")) {
            process.resize(process.size() - 4);
        }
        if (ZRFileManager::ProcessCheck(process)) {
            engine::Log::Error("{} is already running", process);
            RunFailed();
            return;
        }
        std::string error;
        if (!m_outside.runner) {
            error = "no process runner";
        } else if (!DesktopGames::Contains(m_outside.gamesDir, program)) {
            error = p + " is not a program of the games folder";
        } else {
            m_outside.runner->Start(program, {}, {}, error);
        }
        if (!error.empty()) {
            engine::Log::Error("cannot start the content: {}", error);
            RunFailed();
            return;
        }
    } else {
        SerialDisconnect();
        SetPermission(p);
        if (!m_outside.plugin->Packages().RunApp(p)) {
            engine::Log::Error("RunApp {} answered false", p);
            SerialConnect();
            RunFailed();
            return;
        }
        SerialDisconnect();
    }
    StopRoutine(coRunFocusTimeout);
    coRunFocusTimeout = StartRoutine(CoRunFocusTimeout());
}

void PackageManager::RunFailed()
{
    StopRoutine(coRunFocusTimeout);
    bIsRunWaitingForFocus = false;
    m_usage.Cancel();
    if (m_hooks.RunPackageCheck) {
        m_hooks.RunPackageCheck(false);
    }
    if (bIsLinkReleasedForRun) {
        bIsLinkReleasedForRun = false;
        if (m_hooks.SetDeviceLinkActive) {
            m_hooks.SetDeviceLinkActive(true);
        }
    }
}

engine::Routine PackageManager::CoRunFocusTimeout()
{
    bIsRunWaitingForFocus = true;
    co_await engine::WaitSeconds{kRunFocusTimeoutSeconds};
    if (!bIsRunWaitingForFocus) {
        co_return;
    }
    engine::Log::Error("the content did not take the screen within {} s; the launcher takes its lines back",
                       kRunFocusTimeoutSeconds);
    if (IsAndroid()) {
        SerialConnect();
    }
    coRunFocusTimeout = {};
    RunFailed();
}

void PackageManager::OnFocusLost()
{
    bIsRunWaitingForFocus = false;
    StopRoutine(coRunFocusTimeout);
    coRunFocusTimeout = {};
    m_usage.FocusLost();
}

void PackageManager::OnFocusRegained()
{
    m_usage.FocusRegained();
    if (bIsLinkReleasedForRun) {
        bIsLinkReleasedForRun = false;
        if (m_hooks.SetDeviceLinkActive) {
            m_hooks.SetDeviceLinkActive(true);
        }
    }
    if (!IsAndroid() || BootCheckRunning()) {
        return;
    }
    // A content may have been removed or updated meanwhile; only a changed list is rebuilt, so
    // the operator's focus and tab stay where they were.
    const std::string before = m_jArrayList.dump();
    GetInstallPackageIndex();
    GetInstallPackageInformation();
    if (m_jArrayList.dump() != before) {
        SaveJsonData();
        SetPackageStruct();
        SortPackageList(m_sortIndex);
    }
}

void PackageManager::SetPermission(const std::string& package)
{
    if (IsAndroid()) {
        m_outside.plugin->Packages().WriteExternalStorage(package);
    }
}

void PackageManager::SerialDisconnect()
{
    if (m_hooks.DisconnectLines) {
        m_hooks.DisconnectLines();
    }
}

void PackageManager::SerialConnect()
{
    if (m_hooks.ConnectLines) {
        m_hooks.ConnectLines();
    }
}

void PackageManager::AndroidDropCaches()
{
    if (IsAndroid()) {
        m_outside.plugin->Packages().CleanRam();
    }
}
