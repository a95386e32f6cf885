// The factory reset of contents: every installed content is removed, the icons are restored from
// the factory icon folder, the package list is deleted, and the factory installers are copied by
// a worker and installed one after the other through the ordinary install path (its results, its
// time-out). The progress page shows the reset's texts throughout. Afterwards the install records
// are fixed up: a content that was wanted before the reset and is not among the factory set is
// marked "factoryReset", so that the next update check offers it again.
//
// However the copy ends (the factory folder missing, a copy failing), the reset ends with its
// completion texts and a line for what failed; it never waits for ever.

#include "packages/PackageManager.h"

#include "engine/Log.h"
#include "engine/World.h"
#include "packages/PackageNames.h"
#include "storage/Config.h"
#include "storage/ZRFileManager.h"

#include <algorithm>

using packagenames::TextMember;

namespace {

// The reset's steps leave the plugin this long to start each removal.
constexpr double kRemoveSeconds = 2.0;
// The records are fixed up this long after the list is reloaded.
constexpr double kFixUpSeconds = 5.0;

// Table texts of the progress page.
constexpr int kTableFactoryReset = 10;
constexpr int kTableFactoryInstall = 12;

}  // namespace

bool PackageManager::FactoryResetRunning() const
{
    return _bIsFactoryReset || IsRoutineRunning(coRemoveAllPackage) || IsRoutineRunning(coFactoryResetInstall);
}

void PackageManager::RemoveAllPackage()
{
    if (FactoryResetRunning()) {
        engine::Log::Error("a factory reset is already under way; this one is not started");
        return;
    }
    if (UpdateRunning()) {
        engine::Log::Error("the contents are not reset: an update run is under way");
        return;
    }
    coRemoveAllPackage = StartRoutine(CoRemoveAllPackage());
}

engine::Routine PackageManager::CoRemoveAllPackage()
{
    co_await engine::NextFrame{};
    _bIsFactoryReset = true;
    strFactoryResetError.clear();
    m_failedInstalls.clear();
    if (m_hooks.ProgressStartShow) {
        m_hooks.ProgressStartShow();
    }
    if (m_hooks.ProgressTable) {
        m_hooks.ProgressTable(kTableFactoryReset);
    }
    co_await engine::NextFrame{};

    GetInstallPackageIndex();
    GetInstallPackageInformation();
    std::vector<::RemoveItem> removals;
    for (const Json& entry : m_jArrayList) {
        if (entry.is_object()) {
            removals.push_back({TextMember(entry, "name"), TextMember(entry, "package")});
        }
    }
    for (const ::RemoveItem& item : removals) {
        RemovePackage(item, false);
        co_await engine::WaitSeconds{kRemoveSeconds};
    }
    co_await engine::WaitSeconds{kRemoveSeconds};

    // The list stays a document while the factory set is installed, only an empty one.
    m_jArrayList = Json::array();
    m_jObjectPackageInformation = Json{{key, Json::array()}};
    OnDestroyItem();
    co_await engine::NextFrame{};
    CopyIcon();
    co_await engine::NextFrame{};
    if (m_hooks.ProgressTable) {
        m_hooks.ProgressTable(kTableFactoryInstall);
    }
    co_await engine::NextFrame{};
    PackageReset();
}

void PackageManager::OnDestroyItem()
{
    for (PackageInformation& record : m_listPackageInformation) {
        record.texture.reset();
        record.sprite.reset();
    }
    m_listPackageInformation.clear();
}

void PackageManager::RemoveAllIcon()
{
    std::error_code ec;
    std::filesystem::remove_all(ZRFileManager::IconDir(), ec);
    if (ec) {
        engine::Log::Error("Output/Icon Remove Fail: {}", ec.message());
    } else {
        engine::Log::Info("Output/Icon Remove Ok");
    }
}

void PackageManager::CopyIcon()
{
    RemoveAllIcon();
    ZRFileManager::CreateDirectory("Icon");
    const std::filesystem::path source = ZRFileManager::FactoryIconDir();
    std::error_code ec;
    if (!std::filesystem::is_directory(source, ec)) {
        engine::Log::Error("the factory icon folder {} does not exist; no icon is restored", source.string());
        return;
    }
    for (const auto& entry : std::filesystem::directory_iterator(source, ec)) {
        std::error_code copyError;
        if (!entry.is_regular_file(copyError)) {
            continue;
        }
        const std::filesystem::path copy = ZRFileManager::IconDir() / entry.path().filename();
        std::filesystem::copy_file(entry.path(), copy, std::filesystem::copy_options::overwrite_existing, copyError);
        if (copyError) {
            engine::Log::Error("cannot restore the icon {}: {}", entry.path().string(), copyError.message());
        }
    }
    if (ec) {
        engine::Log::Error("cannot read the factory icon folder {}: {}", source.string(), ec.message());
    }
}

void PackageManager::PackageReset()
{
    std::error_code ec;
    if (std::filesystem::remove(ZRFileManager::PackageListPath(), ec)) {
        engine::Log::Info("package Remove Ok");
    } else {
        engine::Log::Error("package Remove Fail: {}", ec ? ec.message() : "there is no package list");
    }
    ZRFileManager::CreateDirectory("temp");
    copyThread.Start(ZRFileManager::FactoryPackageDir(), ZRFileManager::FactoryResetTempDir());
    StartRoutine(CoCheckCopy());
}

engine::Routine PackageManager::CoCheckCopy()
{
    while (copyThread.IsCopying()) {
        co_await engine::NextFrame{};
    }
    FactoryCopyWorker::Result result = copyThread.TakeResult();
    if (!result.error.empty()) {
        engine::Log::Error("factory reset: {}", result.error);
        strFactoryResetError = result.folderMissing ? strFactoryFolderMissing : strFactoryCopyFailed;
    }
    apkList.clear();
    for (const std::filesystem::path& copy : result.copied) {
        apkList.push_back(copy.string());
    }
    NextFactoryInstallOrFinish();
}

void PackageManager::NextFactoryInstallOrFinish()
{
    if (apkList.empty()) {
        FinishFactoryReset();
        return;
    }
    const std::string installer = apkList.front();
    apkList.pop_front();
    // The reset shows no per-content lines; the name is the one a failure is reported under.
    strInstallPackageName = std::filesystem::path(installer).filename().string();
    InstallPackage(installer);
}

void PackageManager::FinishFactoryReset()
{
    _bIsFactoryReset = false;
    // The reloaded list is what the device reports now (on the desktop, its games folder).
    LoadListFile();
    CheckPackage();
    if (!IsAndroid()) {
        MergeDesktopGames();
        SaveJsonData();
    }
    SetPackageStruct();
    SortPackageList(0);
    Config::Instance()->CheckUsingJoystick(packagenames::FindByName(m_jArrayList, kJoystickPackage) != nullptr);
    StopRoutine(coFactoryResetInstall);
    coFactoryResetInstall = StartRoutine(FactoryResetInstallPackage());
    if (m_hooks.ProgressDelayClose) {
        m_hooks.ProgressDelayClose(true);
    }
}

// A record that was wanted (or still waited for its reinstall after an earlier reset) and is not
// among the factory set is marked for the next update check; one the operator had uninstalled
// stays unwanted.
engine::Routine PackageManager::FactoryResetInstallPackage()
{
    double waited = 0;
    while (waited <= kFixUpSeconds) {
        co_await engine::NextFrame{};
        waited += GetWorld().DeltaTime();
    }
    if (!m_jObjectUserData.is_object()) {
        m_jObjectUserData = Json::object();
    }
    Json& records = m_jObjectUserData["item"];
    if (!records.is_array()) {
        records = Json::array();
    }
    for (Json& record : records) {
        if (!record.is_object()) {
            continue;
        }
        const std::string name = TextMember(record, "name");
        const bool installed =
            std::any_of(m_listPackageInformation.begin(), m_listPackageInformation.end(),
                        [&](const PackageInformation& information) { return information.name == name; });
        const bool wanted = packagenames::IsTrue(record, "install") || packagenames::IsTrue(record, "factoryReset");
        record["install"] = installed;
        record["factoryReset"] = !installed && wanted;
        for (PackageInstallInformation& information : m_listPackageInstallInformation) {
            if (information.name == name) {
                information.install = installed;
                break;
            }
        }
    }
    SaveAndReportRecords();
}
