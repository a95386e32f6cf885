#pragma once
// The wait screen over everything while contents or a launcher update are downloaded, installed
// or removed: one status line from a fixed table, two turning circles, and while a download runs
// a bar with its percent and megabytes (a large download behind a still line would look hung).
// It has no controls: while it is shown the input routing drops every tap and key, so every job
// ends through the package manager or the page's own closing sequence, which ends in a popup.

#include "engine/Routine.h"
#include "engine/Singleton.h"
#include "packages/DownloadProgress.h"

#include <array>
#include <optional>
#include <string>

namespace engine {
class Image;
class Text;
}  // namespace engine

class LauncherUIUpdatePage : public engine::Singleton<LauncherUIUpdatePage> {
public:
    static constexpr float fspeed1 = -300.0f;
    static constexpr float fspeed2 = 150.0f;
    // The line of a content whose install failed (type 4 of SetText(text, type)).
    static constexpr const char* strInstallFailed = "INSTALL FAILED.";
    // The page's last line and the popup after an update run in which some install failed.
    static constexpr const char* strSomeFailed = "SOME CONTENTS\nCOULD NOT BE INSTALLED.";
    static constexpr const char* strUninstalling = "UNINSTALLING";
    static constexpr const char* strUninstallComplete = "UNINSTALL COMPLETE.";
    // Shown when the device still lists the content after its removal.
    static constexpr const char* strUninstallFailed = "UNINSTALL FAILED.";

    void StartA();
    void SetActive(bool isActive);
    bool GetActive() const;
    void StartShow();
    void Close();

    // The text unchanged.
    void SetText(const std::string& text);
    // A content job's line: 0 download of text, 1 installing, 2 installed, 3 downloaded, 4 failed.
    void SetText(const std::optional<std::string>& text, int type);
    // Table text index; 1 also marks the run as a launcher update.
    void SetText(int index);
    void LauncherUpdateDownloadText() { SetText(0); }
    void LauncherDownloadCompleteText() { SetText(1); }
    void SetFactoryResetText() { SetText(10); }
    void SetFactoryInstallText() { SetText(12); }
    // Shows the page when hidden (with its last line) and the download's bar.
    void SetDownload(const DownloadProgress& progress);
    // The end of a job: back to the package manager page, or the closing sequence and its popup.
    void DelayClose(bool reset);
    // The package manager page's hand-over: install true installs the content; install false
    // uninstalls it (complete false) or shows the uninstall's end and goes back (complete true).
    void InstallPackageItem(const std::string& name, const std::string& package, bool complete, bool install);

    // What is shown, for the main loop's tests and screenshots.
    const std::string& InfoText() const;
    bool DownloadBarShown() const;
    const std::string& DownloadText() const;
    float DownloadFill() const;

    std::array<std::string, 15> strTexts{};
    std::string tempStr;
    std::string tempPackageStr;
    bool updateCompleted = true;
    bool bIsLauncherUpdate = false;

private:
    void ShowLine(const std::string& line);
    void ShowDownloadBar(bool shown);
    engine::Routine CoUpdateProgress();
    engine::Routine CoDelayClose(bool reset);
    engine::Routine CoUninstall(std::string name, std::string package, bool complete);
    engine::Routine WaitMoreThan(double seconds);

    engine::GameObject* m_goWaitpage = nullptr;
    engine::Text* infoText = nullptr;
    std::array<engine::GameObject*, 3> circleImages{};
    engine::GameObject* m_goDownloadBar = nullptr;
    engine::Image* m_imgDownloadFill = nullptr;
    engine::Text* m_txtDownload = nullptr;
    engine::RoutineHandle coUpdateProgress;
    engine::RoutineHandle coDelayClose;
    engine::RoutineHandle coUninstall;
};
