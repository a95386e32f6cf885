#pragma once
// What the content manager tells the layers above it (the pages, the device link); the shell sets
// these at start-up and unset hooks do nothing. The manager's parts share the one set their front
// holds.

#include "packages/DownloadProgress.h"
#include "packages/PackageInformation.h"

#include <functional>
#include <optional>
#include <utility>
#include <string>
#include <vector>

// Progress line types of the progress page's SetText(text, type), and its table lines of
// SetText(index) for the launcher's own update.
namespace progresslines {
inline constexpr int kTextDownload = 0;
inline constexpr int kTextInstalling = 1;
inline constexpr int kTextInstallComplete = 2;
inline constexpr int kTextDownloadComplete = 3;
inline constexpr int kTextInstallFailed = 4;
inline constexpr int kTableLauncherDownload = 0;
inline constexpr int kTableLauncherDownloaded = 1;
inline constexpr int kTableFactoryReset = 10;
inline constexpr int kTableFactoryInstall = 12;
}  // namespace progresslines

struct PackageHooks {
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

    // Calls a hook when it is set.
    template <typename Hook, typename... Args>
    static void Call(const Hook& hook, Args&&... args)
    {
        if (hook) {
            hook(std::forward<Args>(args)...);
        }
    }
};
