#pragma once
// What the content manager and its parts need from the outside world: the device plugin (nullptr
// on the desktop), the content server (nullptr when there is none, as in some tests), the
// desktop's process runner, games folder and installer.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace host {
class ContentServer;
class DevicePlugin;
class ProcessRunner;
}  // namespace host
class DesktopInstaller;

struct PackageOutside {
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

    bool IsAndroid() const { return plugin != nullptr; }
};
