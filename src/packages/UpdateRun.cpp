#include "packages/UpdateRun.h"

#include "engine/Log.h"
#include "host/DevicePlugin.h"
#include "packages/DesktopInstaller.h"
#include "packages/IconService.h"
#include "packages/PackageNames.h"
#include "packages/PackageRecords.h"
#include "storage/Config.h"

#include <filesystem>

using packagenames::TextMember;

UpdateRun::UpdateRun(engine::Component& owner, const PackageOutside& outside, const PackageHooks& hooks,
                     PackageRecords& records, IconService& icons)
    : m_outside(outside),
      m_hooks(hooks),
      m_records(records),
      m_icons(icons),
      m_installRecords(owner, outside, hooks, records, icons),
      m_installer(owner, outside, hooks, records, m_installRecords, icons, [this] { m_queue.NextQueuedOrFinish(); }),
      m_queue(owner, outside, hooks, records, m_installer),
      m_sync(owner, outside, hooks, {records, m_installRecords, icons, m_installer, m_queue}),
      m_reset(owner, outside, hooks, {records, m_installRecords, icons, m_installer, m_queue})
{
}

bool UpdateRun::UpdateRunning() const
{
    return m_sync.Running() || m_queue.Downloading() || m_reset.Running();
}

void UpdateRun::UpdateCheck(bool popup, bool boot)
{
    if (UpdateRunning()) {
        // The running one ends with its own popup; the caller's overlay must not wait for this one.
        engine::Log::Error("an update check is already under way; this one is not started");
        PackageHooks::Call(m_hooks.RunPackageCheck, false);
        return;
    }
    m_sync.UpdateCheck(popup, boot);
}

void UpdateRun::UpdateStart()
{
    if (m_queue.Downloading()) {
        engine::Log::Error("the downloads are already under way");
        return;
    }
    const bool launcher = !m_sync.LauncherVer().empty() && !m_sync.LauncherUri().empty();
    if (!launcher && !m_queue.HasQueued()) {
        return;
    }
    m_queue.Start(m_sync.LauncherVer(), m_sync.LauncherUri());
}

void UpdateRun::InstallItem(const std::string& name)
{
    if (!CanInstallItem(name)) {
        engine::Log::Error("{} is not installed now: {}", name,
                           UpdateRunning() ? "an update run is under way" : "it has no install record");
        return;
    }
    (*m_installRecords.FindRecord(name))["install"] = true;
    m_queue.StartItem(name);
    m_installRecords.SetWanted(name, true);
}

bool UpdateRun::CanInstallItem(const std::string& name) const
{
    return !UpdateRunning() && m_installRecords.HasRecord(name);
}

void UpdateRun::RemoveItem(const std::string& name, const std::string& package, bool remove)
{
    if (remove) {
        m_installRecords.Drop(name);
        return;
    }
    m_installRecords.SetWanted(name, false);
    m_records.Stored().Erase("name", name);
    m_icons.RemoveIcon(name);
    if (name == packagenames::kJoystickPackage) {
        Config::Instance()->CheckUsingJoystick(false);
    }
    m_installer.RemovePackage({name, package}, false);
    m_records.SetPackageStruct();
    m_records.SortPackageList(m_hooks.CommandPostTab ? m_hooks.CommandPostTab() : m_records.sortIndex());
}

std::set<std::string> UpdateRun::InstalledAmong(const std::vector<std::string>& packages)
{
    std::set<std::string> installed;
    if (!m_outside.IsAndroid()) {
        for (const std::string& package : packages) {
            std::error_code ec;
            if (!package.empty() && std::filesystem::exists(package, ec)) {
                installed.insert(package);
            }
        }
        return installed;
    }
    std::set<std::string> onDevice;
    for (const auto& [handle, info] : m_records.Stored().GetInstallPackageIndex()) {
        if (info.is_object()) {
            onDevice.insert(TextMember(info, "package"));
        }
    }
    for (const std::string& package : packages) {
        if (!package.empty() && onDevice.contains(package)) {
            installed.insert(package);
        }
    }
    return installed;
}

void UpdateRun::RemoveAllPackage()
{
    if (m_reset.Running()) {
        engine::Log::Error("a factory reset is already under way; this one is not started");
        return;
    }
    if (UpdateRunning()) {
        engine::Log::Error("the contents are not reset: an update run is under way");
        return;
    }
    m_reset.RemoveAllPackage();
}

void UpdateRun::Update()
{
    if (m_outside.desktopInstaller && !m_outside.IsAndroid()) {
        for (const std::string& result : m_outside.desktopInstaller->Poll()) {
            m_installer.GetInstallSuccess(result);
        }
    }
}
