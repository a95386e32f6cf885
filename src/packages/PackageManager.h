#pragma once
// The launcher's content manager, one scene object for the whole run. It owns the records of the
// installed contents and their stored list "package.bin" (loaded, merged with what the device
// reports, repaired and saved), the content name map "nameList.bin", bookmarks and "new" marks,
// the order of the command post's tabs, the icons on disk and from the server, the network titles
// (a master and a slave variant of one title), running a content with the serial lines handed
// over to it, and the update run: the launcher check, the server's content list and the
// synchronisation with it, the downloads and installs one after the other, and the install
// records ("thumbnail.bin") reported to the server.
//
// This layer sits below the pages and the device link, so what it tells them (the finished list,
// the busy overlays, taking and giving back the serial lines) goes through Hooks that the shell
// sets at start-up. Everything runs on the main thread; icon files are decoded on a worker.

#include "engine/Routine.h"
#include "engine/Singleton.h"
#include "packages/DownloadProgress.h"
#include "packages/FactoryCopyWorker.h"
#include "packages/IconLoader.h"
#include "packages/NetPackageInformation.h"
#include "packages/PackageInformation.h"
#include "packages/PackageInstallInformation.h"
#include "packages/RemoveItem.h"
#include "packages/UsageRecorder.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace host {
class ContentServer;
class DevicePlugin;
class HttpRequest;
class ProcessRunner;
}  // namespace host
class DesktopInstaller;

class PackageManager : public engine::Singleton<PackageManager> {
public:
    using Json = nlohmann::ordered_json;

    // What the manager needs from the outside world: the device plugin (nullptr on the desktop),
    // the content server (nullptr when there is none, as in some tests), the desktop's process
    // runner and games folder.
    struct Outside {
        host::DevicePlugin* plugin = nullptr;
        host::ContentServer* server = nullptr;
        host::ProcessRunner* runner = nullptr;
        std::filesystem::path gamesDir;
        // The launcher's own version, compared with the server's launcher.
        std::string launcherVersion;
        // Free bytes of the shared storage, checked before a download; unset: the file system's.
        std::function<std::uintmax_t()> freeSpace;
        // The desktop's installs and removals in its games folder (nullptr with the plugin).
        DesktopInstaller* desktopInstaller = nullptr;
    };
    // What the manager tells the layers above it; unset hooks do nothing.
    struct Hooks {
        std::function<void(const std::vector<PackageInformation>&)> ChangePackage;  // the command post's list
        std::function<void(bool)> BootPackageCheck;     // the warning page's busy overlay
        std::function<void(bool)> RunPackageCheck;      // the command post's busy overlay
        std::function<void()> DisconnectLines;          // internal, then USB transport
        std::function<void()> ConnectLines;
        std::function<void(bool)> SetDeviceLinkActive;  // the desktop's COM ports in or out of use
        // The update run. States are the launcher's state numbers; a popup closes back to returnState.
        std::function<int()> CurrentState;       // never the popup's own state: the one under it
        std::function<bool()> IsInternet;        // the boot network check succeeded
        std::function<void(const std::string& text, bool isLong, int returnState)> ShowUpdatePopup;
        // nullopt: the network error message; otherwise the text, with one button.
        std::function<void(const std::optional<std::string>& text, int returnState)> ShowErrorPopup;
        std::function<void()> ClosePopup;
        // The progress page: StartShow, SetText(text, type), SetText(index), SetDownload, Close,
        // DelayClose(reset).
        std::function<void()> ProgressStartShow;
        std::function<void(const std::optional<std::string>& text, int type)> ProgressText;
        std::function<void(int index)> ProgressTable;
        std::function<void(const DownloadProgress&)> ProgressDownload;
        std::function<void()> ProgressClose;
        std::function<void(bool reset)> ProgressDelayClose;
        // The end of a removal from the package manager page (the progress page's last steps).
        std::function<void(const std::string& name, const std::string& package)> RemoveFinished;
        std::function<int()> CommandPostTab;
        // A failed job of the package manager page: its page is shown again (under the popup).
        std::function<void()> ReturnToPackageManagerPage;
    };

    // Progress line types of SetText(text, type).
    static constexpr int kTextDownload = 0;
    static constexpr int kTextInstalling = 1;
    static constexpr int kTextInstallComplete = 2;
    static constexpr int kTextDownloadComplete = 3;
    static constexpr int kTextInstallFailed = 4;
    // Progress table lines of SetText(index) for the launcher's own update.
    static constexpr int kTableLauncherDownload = 0;
    static constexpr int kTableLauncherDownloaded = 1;

    static constexpr const char* key = "qvnd";
    static constexpr const char* kContentIdPrefix = "kestrion.game";
    // The icon wait gives up on a missing picture after this long and uses the fallback.
    static constexpr double kIconWaitSeconds = 10.0;
    // A started content that never takes the screen releases the busy overlay after this long.
    static constexpr double kRunFocusTimeoutSeconds = 10.0;
    // An install whose result has not come after this long counts as failed; the queue goes on.
    static constexpr double kInstallTimeoutSeconds = 200.0;
    static constexpr const char* kLauncherSaveName = "launcher";
    static constexpr const char* kJoystickPackage = "JOYSTICK PACKAGE";
    static constexpr const char* strUpdateTitle =
        "THERE ARE UPDATES.\nPLEASE REFER TO THE HOMEPAGE FOR PATCH CONTENTS.\nWANT TO UPDATE?\n\n"
        "<color=\"#FF0000\">UPDATE LIST</color>";
    static constexpr const char* strNotUpdateTitle = "THERE IS NO LIST OF UPDATES.";
    static constexpr const char* strNoSpace = "NOT ENOUGH STORAGE SPACE\nFOR THE DOWNLOAD.";
    static constexpr const char* strFactoryFolderMissing = "THE BASIC CONTENTS\nWERE NOT FOUND.";
    static constexpr const char* strFactoryCopyFailed = "THE BASIC CONTENTS\nCOULD NOT BE COPIED.";

    // Where icons are fetched from: the server's base address until a launcher check names another.
    std::string strIconBaseAddress;
    // The newer launcher the last check offered, or empty.
    std::string launcherDownloadVer;
    std::string launcherDownloadUri;
    bool bIsBoot = false;
    bool bIsPopup = false;
    // The running download was started by the package manager page.
    bool bIsItemCheck = false;
    // Installer addresses still to download and install, and icons to delete after installs.
    std::deque<std::string> apkList;
    std::deque<std::string> iconList;
    // The display name of the content being downloaded and installed.
    std::string strInstallPackageName;

    void SetOutside(Outside outside) { m_outside = std::move(outside); }
    const Outside& GetOutside() const { return m_outside; }
    void SetHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    bool IsAndroid() const { return m_outside.plugin != nullptr; }

    // Start-up: binds the plugin's package class and loads the list with the boot check.
    void StartA();
    void LoadThisPackageList(bool isBoot);
    void CheckPackage();
    void GetInstallPackageIndex();
    void GetInstallPackageInformation();
    void SaveJsonData();

    // Records and order.
    void SetPackageStruct();
    // Sorts for a command post tab and hands the list over; a running sort is replaced.
    void SortPackageList(int sort);
    // Waits dealy seconds, then re-checks (when asked), rebuilds and sorts; replaces a pending one.
    void ListRefresh(double dealy, bool checkPackage);
    void BookmarkCheck(const std::string& game, bool bookmark);
    void AllUndisableNew();

    // The update run.
    void UpdateCheck(bool popup, bool boot);
    void UpdateStart();
    // Starts the install records reload (at start-up and after a finished update run).
    void OnInstallDataCheck();
    void InstallPackage(const std::string& package);
    // The plugin's install result; "Success" anywhere in it is a success.
    void GetInstallSuccess(const std::string& result);
    // refresh true: a removal of the synchronisation; false: of the package manager page, whose
    // progress page is told the outcome after a while.
    void RemovePackage(const ::RemoveItem& item, bool refresh);
    // remove false: the package manager page's uninstall of the content; remove true: drops the
    // record of a content that the synchronisation removed (package unused).
    void RemoveItem(const std::string& name, const std::string& package, bool remove);
    // The package manager page's install of a content: wanted again, fetched and installed.
    void InstallItem(const std::string& name);
    // InstallItem starts a job now: the content has a record and no update run is under way.
    bool CanInstallItem(const std::string& name) const;
    // The content is on the device's list (after a removal, whether it is still there).
    bool IsInstalled(const std::string& package);
    // Which of these application ids the device holds, with one look at its list.
    std::set<std::string> InstalledAmong(const std::vector<std::string>& packages);
    void OnSendInstallItem(const Json& records);
    void OnInstallDataSave(const std::string& v);
    std::optional<std::string> OnInstallDataLoad() const;
    // The contents whose install failed in the current (or last) update run.
    const std::vector<std::string>& FailedInstalls() const { return m_failedInstalls; }
    // An update check, its downloads and installs, or a factory reset are under way.
    bool UpdateRunning() const;
    // The factory reset of contents: every content removed, the factory icons and installers
    // restored, the install records fixed up. Started by the settings after their own reset.
    void RemoveAllPackage();
    bool FactoryResetRunning() const;
    // What went wrong in the last factory reset besides failed installs, for its closing popup;
    // empty when nothing did.
    const std::string& FactoryResetError() const { return strFactoryResetError; }
    // The check itself (launcher check, content list, synchronisation) until its popup.
    bool UpdateCheckRunning() const { return IsRoutineRunning(coUpdateCheck); }
    bool InstallRecordsLoading() const { return IsRoutineRunning(coInstallDataCheck); }
    const Json& jObjectUserData() const { return m_jObjectUserData; }
    const std::string& stringBuilder() const { return m_stringBuilder; }

    // Icons.
    void GetGameThumbnail(const std::string& game, bool commandPost);
    void SetPackageInformation(std::shared_ptr<engine::Texture> texture, const std::string& name, bool commandPost);
    void RemoveIcon(const std::string& name);
    // Stores a downloaded picture in the icon ("Icon") or thumbnail ("thumbnail") folder.
    void SaveThumbnail(const std::filesystem::path& path, const std::vector<std::uint8_t>& data, bool commandPost);

    // The name map.
    void SaveLocalWindowsList(const std::string& v);
    std::string GetLocalWindowsList();

    // Network titles.
    std::shared_ptr<engine::Texture> GetNetworkThumnail(const std::string& name, bool title) const;
    // The installed "{title}(MASTER)" and "{title}(SLAVE)" records, in that order; empty for none.
    std::vector<PackageInformation> GetPackage(const std::string& title) const;
    // v 0: the "{title}(MASTER)" record, v 1: the "{title}(SLAVE)" record (copies).
    std::optional<PackageInformation> GetPackage(const std::string& title, int v) const;
    // The network record of a title (what the lookup with a variant of 2 or more gives).
    std::optional<NetPackageInformation> GetNetPackage(const std::string& title) const;

    // Running a content.
    void RunItem(const std::string& strName, const std::string& package);
    void Run(const std::string& p);
    void SetPermission(const std::string& package);
    void SerialDisconnect();
    void SerialConnect();
    void AndroidDropCaches();
    // The launcher has the screen again after a content: the desktop's link goes back into use,
    // the list is re-checked and rebuilt when the device's report changed it.
    void OnFocusRegained();
    void OnFocusLost();
    // Each run of a content goes into the usage document.
    UsageRecorder& Usage() { return m_usage; }

    const std::vector<PackageInformation>& listPackageInformation() const { return m_listPackageInformation; }
    const std::vector<PackageInstallInformation>& listPackageInstallInformation() const
    {
        return m_listPackageInstallInformation;
    }
    const std::vector<NetPackageInformation>& listNetPackageInformation() const { return m_listNetPackageInformation; }
    const std::vector<PackageInformation>& checkPackages() const { return m_checkPackages; }
    const Json& jArrayList() const { return m_jArrayList; }
    const Json& jObjectGameName() const { return m_jObjectGameName; }
    int sortIndex() const { return m_sortIndex; }
    bool textureCheck() const { return m_textureCheck; }
    // The boot check merges the device's report into the list (the warning page's overlay).
    bool BootCheckRunning() const { return m_bootCheckRunning; }
    // The first list of the run has not reached the command post yet.
    bool BootListPending() const { return m_bootListPending; }
    // How many lists have been handed to the command post so far.
    std::uint64_t HandOverCount() const { return m_handOverCount; }

    void Update() override;
    void OnDestroy() override;

private:
    engine::Routine BootCheckPackage();
    engine::Routine CoSortPackageList(int sort);
    engine::Routine CoListRefresh(double dealy, bool checkPackage);
    engine::Routine CheckTexture();
    engine::Routine CommandPostPackageCheck();
    engine::Routine GetGames();
    engine::Routine GetGameNames();
    engine::Routine GetPackagesName();
    engine::Routine GetIconRequest(std::filesystem::path path, std::string game, bool commandPost);
    engine::Routine CheckNetworkGames();
    engine::Routine GetNetworkIconRequest(std::filesystem::path path, std::string game, bool title);
    engine::Routine CoRunFocusTimeout();
    engine::Routine GetLauncherVer();
    engine::Routine GetBasePackageRequest();
    engine::Routine LoadThisPackageList(Json js);
    engine::Routine InstallCheck(Json packages);
    engine::Routine GetLauncherPath(std::string ver, std::string uri);
    engine::Routine GetApkRequest(std::string uri, std::string fullname, bool itemCheck);
    // Streams uri to target with the progress shown; false (the page closed, the popup shown)
    // when it failed or does not fit on the shared storage.
    engine::Routine CoDownload(std::string uri, std::filesystem::path target, bool* ok);
    engine::Routine ApkInstallCheckTimer();
    engine::Routine CoInstallSuccess(std::string result);
    engine::Routine CoOnInstallDataCheck();
    engine::Routine OnInstallDataUpdate(std::string mb_item);
    engine::Routine GetInstallItem(std::string name);
    engine::Routine CoDelayRemoveCheck(::RemoveItem item);
    engine::Routine CoRemoveAllPackage();
    engine::Routine CoCheckCopy();
    engine::Routine FactoryResetInstallPackage();
    void OnDestroyItem();
    void RemoveAllIcon();
    void CopyIcon();
    void PackageReset();
    // The factory reset's queue holds copied installers; empty, the reset ends.
    void NextFactoryInstallOrFinish();
    void FinishFactoryReset();
    // A download or server request of the running job failed: the page closed, the popup shown.
    void JobFailed(bool networkError, const std::optional<std::string>& text);

    // Step A: "package.bin" into jObjectPackageInformation and jArrayList. The synchronisation
    // logs its own messages and clears the "new" marks only after its device check.
    void LoadListFile(bool forSync = false);
    void MergeDesktopGames();
    // The install test: the operator's record decides, else the server's "install".
    bool PassesInstallTest(const Json& entry) const;
    void AddToUpdateList(const Json& entry);
    void PopupStep();
    // A failed server request of the update check: the list reloaded, the overlay released, the popup.
    void UpdateRequestFailed();
    // The next queued download, or the end of the run when the queue is empty.
    void NextQueuedOrFinish();
    void FinishRun();
    void OnGetDeviceInstallData();
    void SetInstallPackagNameClear();
    void SetInstallPackageStruct();
    void SaveAndReportRecords();
    Json* FindRecord(const std::string& name);

    void SetNetworkPackages(const std::vector<PackageInformation>& packages);
    void NetworkPackageReset();
    void CreateNetworkPackage(const std::string& name);
    void GetNetworkGameThumbnail(const std::string& game);
    void SetNetworkPackageInformation(std::shared_ptr<engine::Texture> texture, const std::string& name, bool title);
    // The picture of a finished icon request, stored at path; nullptr (logged) when it failed.
    std::shared_ptr<engine::Texture> KeepFetchedPicture(const host::HttpRequest& request,
                                                        const std::filesystem::path& path, bool commandPost);
    // A picture arrived from the icon loader: applied to what it was asked for.
    void OnIconLoaded(const IconLoader::Result& result);
    // The fallback picture for an icon that could not be had.
    std::shared_ptr<engine::Texture> FallbackIcon(const std::string& game);
    bool ListComplete() const;
    void RunFailed();

    Outside m_outside;
    Hooks m_hooks;
    IconLoader m_iconLoader;

    Json m_jObjectPackageInformation = Json::object();
    Json m_jArrayList = Json::array();
    Json m_jObjectGameName;
    std::vector<PackageInformation> m_listPackageInformation;
    std::vector<PackageInstallInformation> m_listPackageInstallInformation;
    std::vector<NetPackageInformation> m_listNetPackageInformation;
    std::vector<PackageInformation> m_checkPackages;
    std::vector<int> _listPackageIndex;
    int m_sortIndex = 0;
    bool m_textureCheck = false;
    bool m_bootCheckRunning = false;
    bool m_bootListPending = false;
    // The name map came from the server in this run; until it does, desktop contents that the
    // saved map does not know are named by their manifests.
    bool bIsNameMapFromServer = false;
    std::uint64_t m_handOverCount = 0;

    engine::RoutineHandle CoCheckTexture;
    engine::RoutineHandle CoCheckNetworkGames;
    engine::RoutineHandle coListRefresh;
    engine::RoutineHandle coSortPackageList;
    engine::RoutineHandle coRunFocusTimeout;
    // The desktop took its COM ports out of use for a running content.
    bool bIsLinkReleasedForRun = false;
    bool bIsRunWaitingForFocus = false;
    UsageRecorder m_usage;
    // Icon downloads under way, by file, so that two rebuilds in a row fetch each icon once.
    std::set<std::string> m_iconRequests;

    Json m_jObjectUserData = Json::object();
    Json GetUserPackageData;
    std::string m_stringBuilder;
    std::vector<::RemoveItem> removeApks;
    std::vector<std::string> m_failedInstalls;
    // The launcher state the update check started from; its popups close back to it.
    int nRunState = 0;
    engine::RoutineHandle coUpdateCheck;
    engine::RoutineHandle coDownload;
    engine::RoutineHandle coInstallCheck;
    engine::RoutineHandle coInstallSuccess;
    engine::RoutineHandle coInstallDataCheck;
    // Downloads and installs of the run are under way (a second Update answer is ignored).
    bool bIsDownloading = false;
    // Installs that timed out whose results are still to come: the plugin answers every install
    // once and in order, so these results are dropped and never credited to a later content.
    int nLateResults = 0;
    bool bIsInstalling = false;

    bool _bIsFactoryReset = false;
    std::string strFactoryResetError;
    engine::RoutineHandle coRemoveAllPackage;
    engine::RoutineHandle coFactoryResetInstall;
    FactoryCopyWorker copyThread;
};
