#pragma once
// The launcher's content manager, one scene object for the whole run. It owns the records of the
// installed contents and their stored list "package.bin" (loaded, merged with what the device
// reports, repaired and saved), the content name map "nameList.bin", bookmarks and "new" marks,
// the order of the command post's tabs, the icons on disk and from the server, the network titles
// (a master and a slave variant of one title), and running a content with the serial lines handed
// over to it.
//
// This layer sits below the pages and the device link, so what it tells them (the finished list,
// the busy overlays, taking and giving back the serial lines) goes through Hooks that the shell
// sets at start-up. Everything runs on the main thread; icon files are decoded on a worker.

#include "engine/Routine.h"
#include "engine/Singleton.h"
#include "packages/IconLoader.h"
#include "packages/NetPackageInformation.h"
#include "packages/PackageInformation.h"
#include "packages/PackageInstallInformation.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <cstdint>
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
    };
    // What the manager tells the layers above it; unset hooks do nothing.
    struct Hooks {
        std::function<void(const std::vector<PackageInformation>&)> ChangePackage;  // the command post's list
        std::function<void(bool)> BootPackageCheck;     // the warning page's busy overlay
        std::function<void(bool)> RunPackageCheck;      // the command post's busy overlay
        std::function<void()> DisconnectLines;          // internal, then USB transport
        std::function<void()> ConnectLines;
        std::function<void(bool)> SetDeviceLinkActive;  // the desktop's COM ports in or out of use
    };

    static constexpr const char* key = "qvnd";
    static constexpr const char* kContentIdPrefix = "kestrion.game";
    // The icon wait gives up on a missing picture after this long and uses the fallback.
    static constexpr double kIconWaitSeconds = 10.0;
    // A started content that never takes the screen releases the busy overlay after this long.
    static constexpr double kRunFocusTimeoutSeconds = 10.0;

    // Where icons are fetched from: the server's base address until a launcher check names another.
    std::string strIconBaseAddress;

    void SetOutside(Outside outside) { m_outside = std::move(outside); }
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

    // Step A: "package.bin" into jObjectPackageInformation and jArrayList.
    void LoadListFile();
    void MergeDesktopGames();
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
    std::uint64_t m_handOverCount = 0;

    engine::RoutineHandle CoCheckTexture;
    engine::RoutineHandle CoCheckNetworkGames;
    engine::RoutineHandle coListRefresh;
    engine::RoutineHandle coSortPackageList;
    engine::RoutineHandle coRunFocusTimeout;
    // The desktop took its COM ports out of use for a running content.
    bool bIsLinkReleasedForRun = false;
    bool bIsRunWaitingForFocus = false;
    // Icon downloads under way, by file, so that two rebuilds in a row fetch each icon once.
    std::set<std::string> m_iconRequests;
};
