#include "packages/ContentRemoval.h"

#include "engine/Log.h"
#include "engine/World.h"
#include "host/DevicePlugin.h"
#include "packages/DesktopGames.h"
#include "packages/DesktopInstaller.h"
#include "packages/IconService.h"
#include "packages/InstallRecords.h"
#include "packages/Installer.h"
#include "packages/PackageNames.h"
#include "packages/PackageRecords.h"
#include "storage/Config.h"

#include <filesystem>

using packagenames::TextMember;

namespace {

// The package manager page's removal is checked this long after it started.
constexpr double kRemoveCheckSeconds = 10.0;

}  // namespace

ContentRemoval::ContentRemoval(engine::Component& owner, const PackageOutside& outside, const PackageHooks& hooks,
                               PackageRecords& records, InstallRecords& installRecords, IconService& icons,
                               const Installer& installer)
    : m_owner(owner),
      m_outside(outside),
      m_hooks(hooks),
      m_records(records),
      m_installRecords(installRecords),
      m_icons(icons),
      m_installer(installer)
{
}

void ContentRemoval::RemovePackage(const ::RemoveItem& item, bool refresh)
{
    if (m_outside.IsAndroid()) {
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
        if (m_outside.IsAndroid()) {
            m_records.ListRefresh(10, true);
        }
        if (item.name == packagenames::kJoystickPackage) {
            Config::Instance()->CheckUsingJoystick(false);
        }
        return;
    }
    // The factory reset removes everything and reports no single removal.
    if (!m_installer.FactoryReset()) {
        m_owner.StartRoutine(CoDelayRemoveCheck(item));
    }
}

// The plugin removes in the background; after a while the device's list is read again and the
// progress page is told, which then says whether the content is gone.
engine::Routine ContentRemoval::CoDelayRemoveCheck(::RemoveItem item)
{
    double waited = 0;
    while (waited <= kRemoveCheckSeconds) {
        co_await engine::NextFrame{};
        waited += m_owner.GetWorld().DeltaTime();
    }
    PackageHooks::Call(m_hooks.RemoveFinished, item.name, item.package);
    m_records.CheckPackage();
    m_records.SetPackageStruct();
    m_records.SortPackageList(m_records.sortIndex());
}

void ContentRemoval::RemoveItem(const std::string& name, const std::string& package, bool remove)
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
    RemovePackage({name, package}, false);
    m_records.SetPackageStruct();
    m_records.SortPackageList(m_hooks.CommandPostTab ? m_hooks.CommandPostTab() : m_records.sortIndex());
}

std::set<std::string> ContentRemoval::InstalledAmong(const std::vector<std::string>& packages)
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
