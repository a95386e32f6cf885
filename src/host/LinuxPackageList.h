#pragma once
// The Linux device plugin's package class: installed contents kept in a folder, one sub-folder
// per application id holding the content's files and its manifest. Installs, data moves and
// removals run one after the other on a worker thread, so that unpacking a large bundle never
// holds up a frame; their results reach the handlers on the main thread through Poll. Installer
// files are signed content bundles (ContentBundle) checked with the maker's public key.

#include "engine/JobQueue.h"
#include "host/ContentBundle.h"
#include "host/DevicePlugin.h"
#include "host/ProcessRunner.h"

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace host {

struct DeploymentSettings;

class LinuxPackageList final : public DevicePackageList {
public:
    struct Options {
        std::filesystem::path contentsDir;
        std::filesystem::path publicKeyFile;
        // The device's shared storage root, where "QDV/Temp/com.kestrion.game{N}" data waits.
        std::filesystem::path sharedRoot;
        // A pause between an install's two renames: tests widen the moment a kill can fall into.
        std::chrono::milliseconds pauseBetweenRenames{0};

        static Options FromSettings(const DeploymentSettings& settings);
    };

    LinuxPackageList(Options options, ProcessRunner& runner);
    ~LinuxPackageList() override;
    LinuxPackageList(const LinuxPackageList&) = delete;
    LinuxPackageList& operator=(const LinuxPackageList&) = delete;

    // Creates the contents folder and finishes what a kill interrupted: a content whose install
    // stopped between its two renames gets its previous version back, and the hidden work
    // folders of installs and removals go. False (logged) when the folder cannot be made.
    bool Initialize() override;
    // Indices of the installed contents whose application id contains the text: the launcher
    // asks for "kestrion.game" and the ids read "com.kestrion.game001".
    std::vector<int> GetList(const std::string& idPrefix) override;
    // {"name", "ver", "package"} of a content of the last GetList; "{}" for an unknown index.
    std::string GetAPPInfo(int index) override;
    // Queues the installation; "GetInstallSuccess" follows with "Success" or "Failure: why".
    std::string InstallAPK(const std::string& installerPath, const ContentExpectation& expected) override;
    // Queues moving "QDV/Temp/com.kestrion.game{N}" into the content's data folder after the
    // queued installation; the outcome goes to "GetCmdResult".
    std::string MoveData(const std::string& contentNumber) override;
    // Queues the removal; the next GetList shows it.
    void DeleteApk(const std::string& applicationId) override;
    // Makes the content's writable data folder; true when the content is installed.
    bool WriteExternalStorage(const std::string& applicationId) override;
    // Starts the content's program; true when it started.
    bool RunApp(const std::string& applicationId) override;
    // Returns the launcher's unused heap to the system.
    void CleanRam() override;
    void SetHandlers(PackageHandlers handlers) override;

    // Delivers the results of finished jobs; main thread, once per frame.
    void Poll();
    // A job is queued or running.
    bool IsBusy() const;

private:
    struct Installed {
        BundleManifest manifest;
        std::filesystem::path folder;
    };
    enum class Handler { InstallSuccess, CmdResult };

    void Report(Handler handler, std::string text);
    std::string Install(const std::filesystem::path& installer, const ContentExpectation& expected);
    std::string MoveDataNow(const std::string& contentNumber);
    std::string Remove(const std::string& applicationId);
    void Recover();
    std::vector<Installed> ReadInstalled() const;
    std::filesystem::path ContentFolder(const std::string& applicationId) const;

    Options m_options;
    ProcessRunner& m_runner;
    PackageHandlers m_handlers;
    std::vector<Installed> m_listed;  // the contents of the last GetList

    mutable std::mutex m_mutex;  // guards m_results
    std::vector<std::pair<Handler, std::string>> m_results;
    engine::JobQueue m_jobs;  // last: its jobs use everything above
};

}  // namespace host
