#include "packages/ContentRunner.h"

#include "engine/Log.h"
#include "host/DevicePlugin.h"
#include "host/ProcessRunner.h"
#include "packages/DesktopGames.h"
#include "storage/FailureCount.h"

ContentRunner::ContentRunner(engine::Component& owner, const PackageOutside& outside, const PackageHooks& hooks)
    : m_owner(owner), m_outside(outside), m_hooks(hooks)
{
}

void ContentRunner::RunItem(const std::string& strName, const std::string& package)
{
    engine::Log::Info("run {}", strName);
    m_usage.Starting(strName);
    Run(package);
}

void ContentRunner::Run(const std::string& p)
{
    PackageHooks::Call(m_hooks.RunPackageCheck, true);
    if (!m_outside.IsAndroid()) {
        PackageHooks::Call(m_hooks.SetDeviceLinkActive, false);
        bIsLinkReleasedForRun = true;
        const std::filesystem::path program(p);
        // Checked by the program file, not its name: another games folder, or another program
        // that happens to share the name, must not keep this content from starting.
        if (host::ProcessRunner::IsProgramRunning(program)) {
            engine::Log::Error("{} is already running", p);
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
    m_owner.StopRoutine(coRunFocusTimeout);
    coRunFocusTimeout = m_owner.StartRoutine(CoRunFocusTimeout());
}

void ContentRunner::RunFailed()
{
    FailureCount::Add(FailureKind::Run);
    m_owner.StopRoutine(coRunFocusTimeout);
    bIsRunWaitingForFocus = false;
    m_usage.Cancel();
    PackageHooks::Call(m_hooks.RunPackageCheck, false);
    GiveLinkBack();
}

void ContentRunner::GiveLinkBack()
{
    if (bIsLinkReleasedForRun) {
        bIsLinkReleasedForRun = false;
        PackageHooks::Call(m_hooks.SetDeviceLinkActive, true);
    }
}

engine::Routine ContentRunner::CoRunFocusTimeout()
{
    bIsRunWaitingForFocus = true;
    co_await engine::WaitSeconds{kRunFocusTimeoutSeconds};
    if (!bIsRunWaitingForFocus) {
        co_return;
    }
    engine::Log::Error("the content did not take the screen within {} s; the launcher takes its lines back",
                       kRunFocusTimeoutSeconds);
    if (m_outside.IsAndroid()) {
        SerialConnect();
    }
    coRunFocusTimeout = {};
    RunFailed();
}

void ContentRunner::OnFocusLost()
{
    bIsRunWaitingForFocus = false;
    m_owner.StopRoutine(coRunFocusTimeout);
    coRunFocusTimeout = {};
    m_usage.FocusLost();
}

void ContentRunner::OnFocusRegained()
{
    m_usage.FocusRegained();
    GiveLinkBack();
}

void ContentRunner::SetPermission(const std::string& package)
{
    if (m_outside.IsAndroid()) {
        m_outside.plugin->Packages().WriteExternalStorage(package);
    }
}

void ContentRunner::SerialDisconnect()
{
    PackageHooks::Call(m_hooks.DisconnectLines);
}

void ContentRunner::SerialConnect()
{
    PackageHooks::Call(m_hooks.ConnectLines);
}

void ContentRunner::AndroidDropCaches()
{
    if (m_outside.IsAndroid()) {
        m_outside.plugin->Packages().CleanRam();
    }
}
