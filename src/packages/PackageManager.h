#pragma once
// The launcher's content manager, one scene object for the whole run, and the one name the pages
// and the shell call. It is a front: the state and the logic live in four parts it owns and
// calls, each handed what it needs of another at construction —
//   PackageRecords  the stored list "package.bin", the name map, bookmarks, "new" marks, the
//                   tab orders and the boot check's merge with the device's list;
//   IconService     icon files, icon requests to the server, the decode worker, the fallback;
//   UpdateRun       the launcher check, the content list and synchronisation, downloads,
//                   installs and their results, the install records, the factory reset;
//   ContentRunner   running a content, the serial lines handed over and taken back, the busy
//                   overlay and its time-out, the usage document.
//
// This layer sits below the pages and the device link, so what it tells them (the finished list,
// the busy overlays, taking and giving back the serial lines) goes through Hooks that the shell
// sets at start-up. Everything runs on the main thread; icon files are decoded on a worker and
// the factory installers are copied on another.

#include "engine/Singleton.h"
#include "packages/ContentRunner.h"
#include "packages/IconService.h"
#include "packages/PackageHooks.h"
#include "packages/PackageNames.h"
#include "packages/PackageOutside.h"
#include "packages/PackageRecords.h"
#include "packages/UpdateRun.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

class PackageManager : public engine::Singleton<PackageManager> {
public:
    using Json = nlohmann::ordered_json;
    using Outside = PackageOutside;
    using Hooks = PackageHooks;

    static constexpr int kTextDownload = progresslines::kTextDownload;
    static constexpr int kTextInstalling = progresslines::kTextInstalling;
    static constexpr int kTextInstallComplete = progresslines::kTextInstallComplete;
    static constexpr int kTextDownloadComplete = progresslines::kTextDownloadComplete;
    static constexpr int kTextInstallFailed = progresslines::kTextInstallFailed;
    static constexpr double kIconWaitSeconds = ListHandOver::kIconWaitSeconds;

    PackageManager();

    void SetOutside(Outside outside) { m_outside = std::move(outside); }
    const Outside& GetOutside() const { return m_outside; }
    void SetHooks(Hooks hooks) { m_hooks = std::move(hooks); }

    // Start-up: binds the plugin's package class and loads the list with the boot check.
    void StartA();
    void LoadThisPackageList(bool isBoot) { m_records.LoadThisPackageList(isBoot); }

    // Records and order.
    void SetPackageStruct() { m_records.SetPackageStruct(); }
    // Sorts for a command post tab and hands the list over; a running sort is replaced.
    void SortPackageList(int sort) { m_records.SortPackageList(sort); }
    // Waits dealy seconds, then re-checks (when asked), rebuilds and sorts; replaces a pending one.
    void ListRefresh(double dealy, bool checkPackage) { m_records.ListRefresh(dealy, checkPackage); }
    void BookmarkCheck(const std::string& game, bool bookmark) { m_records.BookmarkCheck(game, bookmark); }
    const std::vector<PackageInformation>& listPackageInformation() const { return m_records.listPackageInformation(); }
    const std::vector<PackageInformation>& checkPackages() const { return m_records.HandOver().Handed().checkPackages(); }
    const Json& jObjectGameName() const { return m_records.Names().jObjectGameName(); }
    int sortIndex() const { return m_records.sortIndex(); }
    bool textureCheck() const { return m_records.HandOver().textureCheck(); }
    // The boot check merges the device's report into the list (the warning page's overlay).
    bool BootCheckRunning() const { return m_records.BootCheckRunning(); }
    // The first list of the run has not reached the command post yet.
    bool BootListPending() const { return m_records.HandOver().Handed().BootListPending(); }
    // How many lists have been handed to the command post so far.
    std::uint64_t HandOverCount() const { return m_records.HandOver().Handed().HandOverCount(); }

    // Network titles.
    std::shared_ptr<engine::Texture> GetNetworkThumnail(const std::string& name, bool title) const;
    // The installed "{title}(MASTER)" and "{title}(SLAVE)" records, in that order; empty for none.
    std::vector<PackageInformation> GetPackage(const std::string& title) const;
    // v 0: the "{title}(MASTER)" record, v 1: the "{title}(SLAVE)" record (copies).
    std::optional<PackageInformation> GetPackage(const std::string& title, int v) const;
    std::optional<NetPackageInformation> GetNetPackage(const std::string& title) const;

    // The update run.
    void UpdateCheck(bool popup, bool boot) { m_update.UpdateCheck(popup, boot); }
    void UpdateStart() { m_update.UpdateStart(); }
    // An update check, its downloads and installs, or a factory reset are under way.
    bool UpdateRunning() const { return m_update.UpdateRunning(); }
    // The check itself (launcher check, content list, synchronisation) until its popup.
    bool UpdateCheckRunning() const { return m_update.Sync().Running(); }
    const std::string& stringBuilder() const { return m_update.Sync().stringBuilder(); }
    // The plugin's install result; "Success" anywhere in it is a success.
    void GetInstallSuccess(const std::string& result) { m_update.Installs().GetInstallSuccess(result); }
    // The contents whose install failed in the current (or last) update run.
    const std::vector<std::string>& FailedInstalls() const;
    // The running download was started by the package manager page; the progress page's closing
    // step takes it over (and then the page is shown again instead of the closing popup).
    bool DownloadStartedByPage() const { return m_update.DownloadStartedByPage(); }
    void EndPageDownload() { m_update.EndPageDownload(); }

    // The install records ("thumbnail.bin") and the package manager page's commands.
    void OnInstallDataCheck() { m_update.Records().OnInstallDataCheck(); }
    bool InstallRecordsLoading() const { return m_update.Records().Loading(); }
    const Json& jObjectUserData() const { return m_update.Records().jObjectUserData(); }
    const std::vector<PackageInstallInformation>& listPackageInstallInformation() const
    {
        return m_update.Records().List();
    }
    void InstallItem(const std::string& name) { m_update.InstallItem(name); }
    bool CanInstallItem(const std::string& name) const { return m_update.CanInstallItem(name); }
    void RemoveItem(const std::string& name, const std::string& package, bool remove)
    {
        m_update.Removal().RemoveItem(name, package, remove);
    }
    // The content is on the device's list (after a removal, whether it is still there).
    bool IsInstalled(const std::string& package) { return InstalledAmong({package}).contains(package); }
    std::set<std::string> InstalledAmong(const std::vector<std::string>& packages)
    {
        return m_update.Removal().InstalledAmong(packages);
    }

    // The factory reset of contents, started by the settings after their own reset.
    void RemoveAllPackage() { m_update.RemoveAllPackage(); }
    bool FactoryResetRunning() const { return m_update.Reset().Running(); }
    // What went wrong in the last factory reset besides failed installs, for its closing popup.
    const std::string& FactoryResetError() const { return m_update.Reset().Error(); }

    // Running a content.
    void RunItem(const std::string& strName, const std::string& package) { m_runner.RunItem(strName, package); }
    void SerialDisconnect() { m_runner.SerialDisconnect(); }
    void SerialConnect() { m_runner.SerialConnect(); }
    void AndroidDropCaches() { m_runner.AndroidDropCaches(); }
    // The launcher has the screen again after a content: the desktop's link goes back into use,
    // the list is re-checked and rebuilt when the device's report changed it.
    void OnFocusRegained();
    void OnFocusLost() { m_runner.OnFocusLost(); }
    UsageRecorder& Usage() { return m_runner.Usage(); }

    void Update() override;
    void OnDestroy() override;

private:
    Outside m_outside;
    Hooks m_hooks;
    IconService m_icons;
    PackageRecords m_records;
    UpdateRun m_update;
    ContentRunner m_runner;
};
