#include "packages/FactoryReset.h"

#include "engine/Log.h"
#include "engine/World.h"
#include "packages/ContentRemoval.h"
#include "packages/DownloadQueue.h"
#include "packages/FailedInstallList.h"
#include "packages/IconService.h"
#include "packages/InstallRecords.h"
#include "packages/Installer.h"
#include "packages/PackageNames.h"
#include "packages/PackageRecords.h"
#include "packages/RemoveItem.h"
#include "storage/Config.h"
#include "storage/FailureCount.h"
#include "storage/ZRFileManager.h"

#include <set>
#include <vector>

using packagenames::TextMember;

namespace {

// The reset's steps leave the plugin this long to start each removal.
constexpr double kRemoveSeconds = 2.0;
// The records are fixed up this long after the list is reloaded.
constexpr double kFixUpSeconds = 5.0;

}  // namespace

FactoryReset::FactoryReset(engine::Component& owner, const PackageOutside& outside, const PackageHooks& hooks,
                           Parts parts)
    : m_owner(owner), m_outside(outside), m_hooks(hooks), m_parts(parts)
{
}

bool FactoryReset::Running() const
{
    return m_parts.installer.FactoryReset() || m_owner.IsRoutineRunning(coRemoveAllPackage) ||
           m_owner.IsRoutineRunning(coFactoryResetInstall);
}

void FactoryReset::RemoveAllPackage()
{
    coRemoveAllPackage = m_owner.StartRoutine(CoRemoveAllPackage());
}

engine::Routine FactoryReset::CoRemoveAllPackage()
{
    co_await engine::NextFrame{};
    m_parts.installer.SetFactoryReset(true);
    strFactoryResetError.clear();
    m_parts.failed.Clear();
    PackageHooks::Call(m_hooks.ProgressStartShow);
    PackageHooks::Call(m_hooks.ProgressTable, progresslines::kTableFactoryReset);
    co_await engine::NextFrame{};

    StoredPackageList& stored = m_parts.records.Stored();
    stored.GetInstallPackageInformation(m_parts.records.Names());
    std::vector<::RemoveItem> removals;
    for (const StoredPackageList::Json& entry : stored.jArrayList()) {
        if (entry.is_object()) {
            removals.push_back({TextMember(entry, "name"), TextMember(entry, "package")});
        }
    }
    for (const ::RemoveItem& item : removals) {
        m_parts.removal.RemovePackage(item, false);
        co_await engine::WaitSeconds{kRemoveSeconds};
    }
    co_await engine::WaitSeconds{kRemoveSeconds};

    // The list stays a document while the factory set is installed, only an empty one.
    stored.Clear();
    m_parts.records.OnDestroyItem();
    co_await engine::NextFrame{};
    m_parts.icons.CopyIcon();
    co_await engine::NextFrame{};
    PackageHooks::Call(m_hooks.ProgressTable, progresslines::kTableFactoryInstall);
    co_await engine::NextFrame{};
    PackageReset();
}

void FactoryReset::PackageReset()
{
    // A pending save of the list would bring it back after the removal.
    ZRFileManager::FinishWrites();
    std::error_code ec;
    if (std::filesystem::remove(ZRFileManager::PackageListPath(), ec)) {
        engine::Log::Info("package Remove Ok");
    } else {
        FailureCount::Add(FailureKind::Storage);
        engine::Log::Error("package Remove Fail: {}", ec ? ec.message() : "there is no package list");
    }
    ZRFileManager::CreateDirectory("temp");
    copyThread.Start(ZRFileManager::FactoryPackageDir(), ZRFileManager::FactoryResetTempDir());
    m_owner.StartRoutine(CoCheckCopy());
}

engine::Routine FactoryReset::CoCheckCopy()
{
    while (copyThread.IsCopying()) {
        co_await engine::NextFrame{};
    }
    FactoryCopyWorker::Result result = copyThread.TakeResult();
    if (!result.error.empty()) {
        engine::Log::Error("factory reset: {}", result.error);
        strFactoryResetError = result.folderMissing ? strFactoryFolderMissing : strFactoryCopyFailed;
    }
    m_parts.queue.StartFactory(result.copied, [this] { FinishFactoryReset(); });
}

void FactoryReset::FinishFactoryReset()
{
    m_parts.installer.SetFactoryReset(false);
    // The reloaded list is what the device reports now (on the desktop, its games folder).
    StoredPackageList& stored = m_parts.records.Stored();
    stored.LoadListFile();
    m_parts.records.CheckPackage();
    if (!m_outside.IsAndroid()) {
        stored.MergeDesktopGames(m_parts.records.Names());
        stored.SaveJsonData();
    }
    m_parts.records.SetPackageStruct();
    m_parts.records.SortPackageList(0);
    Config::Instance()->CheckUsingJoystick(stored.Contains(packagenames::kJoystickPackage));
    m_owner.StopRoutine(coFactoryResetInstall);
    coFactoryResetInstall = m_owner.StartRoutine(FactoryResetInstallPackage());
    PackageHooks::Call(m_hooks.ProgressDelayClose, true);
}

// A record that was wanted (or still waited for its reinstall after an earlier reset) and is not
// among the factory set is marked for the next update check; one the operator had uninstalled
// stays unwanted.
engine::Routine FactoryReset::FactoryResetInstallPackage()
{
    double waited = 0;
    while (waited <= kFixUpSeconds) {
        co_await engine::NextFrame{};
        waited += m_owner.GetWorld().DeltaTime();
    }
    std::set<std::string> installed;
    for (const PackageInformation& information : m_parts.records.listPackageInformation()) {
        installed.insert(information.name);
    }
    m_parts.installRecords.FixUpAfterReset(installed);
}
