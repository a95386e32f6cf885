#pragma once
// Application-wide services without a scene object: quitting (which also shuts the device down),
// the screen type code to inch conversion, and the outside world the app hands in at start: the
// device plugin (nullptr on the desktop, where there is no plugin), the content server, and the
// desktop's process runner and games folder.

#include "host/SerialPortList.h"

#include <filesystem>
#include <string>

namespace engine {
class Camera;
}
namespace host {
class ContentServer;
class HttpClient;
class DevicePlugin;
class ProcessRunner;
}
class DesktopInstaller;

// The status report to the maker's server: the client it is posted with and where to, with the
// interval in seconds and the serial it names; no client or no address sends none.
struct FleetReportSettings {
    host::HttpClient* http = nullptr;
    std::string url;
    double everySeconds = 900;
    std::string serialNumber;
};

class AppManager {
public:
    // Exist for the contents' conventions; the launcher does not set them. OutputPath is the
    // folder of ZRUtils::LogToFile (the working directory while empty).
    static inline std::string streamingAssetsPath;
    static inline std::string GamePath;
    static inline std::string OutputPath;
    static inline engine::Camera* CameraMain = nullptr;

    // Screen type code of the settings (`type`) to the diagonal in inches; unknown codes unchanged.
    static int ScreenTypeConv(int type);

    // Ends the application; on the device the plugin also shuts it down and powers it off.
    static void Quit();

    // Called by the app before the scene loads: the device plugin (nullptr on the desktop) and
    // the serial ports the deployment settings allow, for the device link.
    static void SetDevicePlugin(host::DevicePlugin* plugin, host::SerialPortList ports = host::SerialPortList());
    static host::DevicePlugin* GetDevicePlugin();

    // The maker's content server as the app configured it (base address, serial number, the
    // HTTP client behind it); nullptr until the app sets it, and in tests that need no server.
    static void SetContentServer(host::ContentServer* server) { s_contentServer = server; }
    static host::ContentServer* GetContentServer() { return s_contentServer; }

    // The desktop's contents: the runner that starts their programs (and reports the focus while
    // one runs), the games folder they lie in and the installer that puts them there. Unused on
    // the device, where the plugin runs and installs them.
    static void SetDesktop(host::ProcessRunner* runner, std::filesystem::path gamesDir,
                           DesktopInstaller* installer = nullptr)
    {
        s_processRunner = runner;
        s_gamesDir = std::move(gamesDir);
        s_desktopInstaller = installer;
    }
    static host::ProcessRunner* GetProcessRunner() { return s_processRunner; }
    static const std::filesystem::path& GetGamesDir() { return s_gamesDir; }
    static DesktopInstaller* GetDesktopInstaller() { return s_desktopInstaller; }

    // The status report to the maker's server (FleetStatus).
    static void SetFleetReport(FleetReportSettings report) { s_fleetReport = std::move(report); }
    static const FleetReportSettings& GetFleetReport() { return s_fleetReport; }

private:
    static inline FleetReportSettings s_fleetReport;
    static inline host::ContentServer* s_contentServer = nullptr;
    static inline host::ProcessRunner* s_processRunner = nullptr;
    static inline std::filesystem::path s_gamesDir;
    static inline DesktopInstaller* s_desktopInstaller = nullptr;
};
