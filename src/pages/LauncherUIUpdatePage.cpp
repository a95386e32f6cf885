/*
 * Shows how downloads, installs, uninstalls and a factory reset are going, as one text line,
 * turning circles and a download bar. The SetText overloads and SetDownload feed it; the typed
 * SetText and SetDownload open the page themselves if it is closed. A job ends through DelayClose,
 * which either goes straight back to the package manager page or waits and sums up in the notice
 * popup. An uninstall runs through InstallPackageItem and CoUninstall instead, in two calls told
 * apart by the complete flag. StartA has to fill strTexts before any of this.
 */
#include "pages/LauncherUIUpdatePage.h"

#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "packages/PackageManager.h"
#include "pages/LauncherUINoticePage.h"
#include "pages/LauncherUIPackageManagerPage.h"
#include "pages/PageBinder.h"
#include "pages/PageObjects.h"
#include "shell/InputDisplay.h"

#include <fmt/format.h>

#include <algorithm>

namespace {

constexpr double kMegabyte = 1024.0 * 1024.0;

// The accessors at the end return references, so they need an object that outlives the call when
// their text is not bound.
const std::string kEmpty;

}  // namespace

void LauncherUIUpdatePage::StartA()
{
    PageBinder bind("LauncherUIUpdatePage");
    m_goWaitpage = bind.Find("UpdateUIPanel");
    if (m_goWaitpage) {
        m_goWaitpage->SetLocalPosition({0, 0, 0});
    }
    infoText = bind.Get<engine::Text>(bind.Child(m_goWaitpage, "Info Text"));
    for (std::size_t i = 0; i < circleImages.size(); ++i) {
        circleImages[i] = bind.Child(m_goWaitpage, fmt::format("Circle{} Image", i + 1));
    }
    m_goDownloadBar = bind.Child(m_goWaitpage, "Download Bar");
    m_imgDownloadFill = bind.Get<engine::Image>(bind.Child(m_goDownloadBar, "Fill"));
    m_txtDownload = bind.Get<engine::Text>(bind.Child(m_goDownloadBar, "Download Text"));
    ShowDownloadBar(false);
    // Entries are addressed by position, by SetText(int) and by the code below: 3 and 4 stand
    // around a package name, 6 to 8 follow one, and 9, 11 and 14 serve the closing messages.
    // Inserting an entry in the middle would shift them all.
    strTexts = {
        "LAUNCHER UPDATE DOWNLOAD",
        "DOWNLOAD COMPLETE.\nTHE UPDATE WILL PROCEED ON THE NEXT BOOT.",
        "START CONTENT UPDATE.",
        "DOWNLOAD",
        "UPDATE PACKAGE",
        "CHECKING CONTENT",
        "INSTALL COMPLETE.",
        "INSTALLING",
        "DOWNLOAD COMPLETE",
        "DOWNLOAD AND UPDATE\nIS COMPLETE.",
        "FACTORY RESET PROGRESSING.",
        "FACTORY RESET COMPLETE.",
        "INSTALL BASIC CONTENT.\nDO NOT TURN OFF THE POWER.",
        "INITIALIZATION IS COMPLETE.",
        "DOWNLOAD AND\nUPDATE IS COMPLETE.\nI DOWNLOADED\nTHE LAUNCHER UPDATE FILE.\nTHE NEXT TIME THE VLX IS TURNED "
        "ON,\nTHE LAUNCHER UPDATE PROCEEDS.\n(IF YOU WANT TO UPDATE THE LAUNCHER IMMEDIATELY,\nSELECT CLOSE AND TURN "
        "THE VLX OFF AND ON)",
    };
}

void LauncherUIUpdatePage::SetActive(bool isActive)
{
    Show(m_goWaitpage, isActive);
    InputDisplay::Instance()->Clear();
}

bool LauncherUIUpdatePage::GetActive() const
{
    return m_goWaitpage && m_goWaitpage->ActiveSelf();
}

void LauncherUIUpdatePage::StartShow()
{
    SetActive(true);
    // Stopped first so that two routines never turn the circles at once, which would double their
    // speed.
    StopRoutine(coUpdateProgress);
    coUpdateProgress = StartRoutine(CoUpdateProgress());
}

void LauncherUIUpdatePage::Close()
{
    SetActive(false);
    StopRoutine(coUpdateProgress);
    coUpdateProgress = {};
    updateCompleted = true;
    ShowDownloadBar(false);
}

void LauncherUIUpdatePage::ShowLine(const std::string& line)
{
    if (infoText) {
        infoText->text = line;
    }
}

void LauncherUIUpdatePage::SetText(const std::string& text)
{
    ShowLine(text);
}

// The package name arrives with kTextDownload and is kept in tempPackageStr; the later types
// ignore text and reuse it. With the name "ABC" the lines are "DOWNLOAD ABC UPDATE PACKAGE", then
// "ABC INSTALLING". A type sent without a download before it shows whatever name was kept last.
void LauncherUIUpdatePage::SetText(const std::optional<std::string>& text, int type)
{
    if (!GetActive()) {
        StartShow();
        ShowLine(tempStr);
    }
    std::string line;
    switch (type) {
    case PackageManager::kTextDownload:
        tempPackageStr = text.value_or("");
        line = fmt::format("{} {} {}", strTexts[3], tempPackageStr, strTexts[4]);
        break;
    case PackageManager::kTextInstalling:
        line = fmt::format("{} {}", tempPackageStr, strTexts[7]);
        break;
    case PackageManager::kTextInstallComplete:
        line = fmt::format("{} {}", tempPackageStr, strTexts[6]);
        break;
    case PackageManager::kTextDownloadComplete:
        line = fmt::format("{} {}", tempPackageStr, strTexts[8]);
        break;
    case PackageManager::kTextInstallFailed:
        line = fmt::format("{} {}", tempPackageStr, strInstallFailed);
        break;
    // An unknown type changes neither the line nor tempStr, though the page may already have been
    // opened above.
    default:
        return;
    }
    // The bar belongs to the download; once the installer is complete it gives way to the line.
    if (type != PackageManager::kTextDownload && type != PackageManager::kTextDownloadComplete) {
        ShowDownloadBar(false);
    }
    ShowLine(line);
    // Kept so that a page closed in the middle of a job can show its last line when SetDownload or
    // the next text opens it again.
    tempStr = line;
}

// Shows a fixed line by its position in strTexts; an index out of range is ignored. Unlike the
// typed overload it neither opens the page nor updates tempStr.
void LauncherUIUpdatePage::SetText(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= strTexts.size()) {
        return;
    }
    // Entry 1 reports a downloaded launcher update. The flag is remembered until CoDelayClose,
    // which then picks the closing text about the next boot.
    if (index == 1) {
        bIsLauncherUpdate = true;
    }
    // Entry 0 is the launcher download's own line, so the bar stays with it.
    if (index != 0) {
        ShowDownloadBar(false);
    }
    ShowLine(strTexts[static_cast<std::size_t>(index)]);
}

void LauncherUIUpdatePage::SetDownload(const DownloadProgress& progress)
{
    if (!GetActive()) {
        StartShow();
        ShowLine(tempStr);
    }
    ShowDownloadBar(true);
    const double fraction = progress.Fraction();
    if (m_imgDownloadFill) {
        m_imgDownloadFill->fillAmount = static_cast<float>(fraction);
    }
    if (!m_txtDownload) {
        return;
    }
    const double done = static_cast<double>(progress.downloaded) / kMegabyte;
    // A retry hides the numbers even when the total is known. Otherwise 1572864 of 6291456 bytes
    // at a fraction of 0.25 reads "25%   1.50 MB / 6.00 MB", and without a total just "1.50 MB".
    if (progress.retry > 0) {
        m_txtDownload->text = fmt::format("RETRYING ({}/{})", progress.retry, progress.retries);
    } else if (progress.total > 0) {
        m_txtDownload->text = fmt::format("{:.0f}%   {:.2f} MB / {:.2f} MB", fraction * 100.0, done,
                                          static_cast<double>(progress.total) / kMegabyte);
    } else {
        m_txtDownload->text = fmt::format("{:.2f} MB", done);
    }
}

void LauncherUIUpdatePage::ShowDownloadBar(bool shown)
{
    Show(m_goDownloadBar, shown);
    // Emptied on hiding, so the next download does not open with the fill of the last one.
    if (!shown && m_imgDownloadFill) {
        m_imgDownloadFill->fillAmount = 0;
    }
}

// Turns the first and third circle by their speed times the frame time, which keeps the pace
// independent of the frame rate. Runs until Close stops it and sets updateCompleted.
engine::Routine LauncherUIUpdatePage::CoUpdateProgress()
{
    updateCompleted = false;
    while (!updateCompleted) {
        const float dt = static_cast<float>(GetWorld().DeltaTime());
        if (circleImages[0]) {
            circleImages[0]->SetLocalRotation(circleImages[0]->LocalRotation() + fspeed1 * dt);
        }
        if (circleImages[2]) {
            circleImages[2]->SetLocalRotation(circleImages[2]->LocalRotation() + fspeed2 * dt);
        }
        co_await engine::NextFrame{};
    }
}

// A download started from the package manager page skips the waits and the summary popup: its mark
// is cleared, this page closes and the list is shown again, rebuilt by StartShow. Other jobs go
// through CoDelayClose.
void LauncherUIUpdatePage::DelayClose(bool reset)
{
    PackageManager* manager = PackageManager::Instance();
    if (manager && manager->DownloadStartedByPage()) {
        manager->EndPageDownload();
        Close();
        if (LauncherUIPackageManagerPage* page = LauncherUIPackageManagerPage::Instance()) {
            page->StartShow();
        }
        return;
    }
    StopRoutine(coDelayClose);
    coDelayClose = StartRoutine(CoDelayClose(reset));
    if (!reset && manager) {
        manager->OnInstallDataCheck();
    }
}

// The failed contents are named in the closing popup instead of "complete"; a factory reset adds a
// line for what else failed (no factory set found, a copy failed) under its completion text.
engine::Routine LauncherUIUpdatePage::CoDelayClose(bool reset)
{
    std::vector<std::string> failed;
    std::string resetLine = strTexts[11];
    if (const PackageManager* manager = PackageManager::Instance()) {
        // Copied before the waits below, so the popup names the failures known at this moment even
        // if the manager's list changes meanwhile.
        failed = manager->FailedInstalls();
        if (reset && !manager->FactoryResetError().empty()) {
            resetLine += "\n\n" + manager->FactoryResetError();
        }
    }
    if (reset && !failed.empty()) {
        resetLine += "\n\n" + std::string(strSomeFailed);
    }
    if (reset) {
        ShowLine(resetLine);
    } else {
        ShowLine(failed.empty() ? strTexts[9] : std::string(strSomeFailed));
        // With the two seconds below, a normal update keeps its line for seven seconds and a
        // factory reset for two.
        co_await engine::WaitSeconds{5};
    }
    co_await engine::WaitSeconds{2};
    Close();
    LauncherUINoticePage* notice = LauncherUINoticePage::Instance();
    if (!notice) {
        co_return;
    }
    std::string text = reset ? resetLine : bIsLauncherUpdate ? strTexts[14] : strTexts[9];
    if (!failed.empty()) {
        if (!reset) {
            // With failures, the launcher update falls back to the shorter entry 1, leaving room
            // for the failure line and the names appended below.
            text = bIsLauncherUpdate ? strTexts[1] + "\n\n" + strSomeFailed : std::string(strSomeFailed);
        }
        for (const std::string& name : failed) {
            text += "\n" + name;
        }
    }
    // The short panel holds four lines.
    const bool isLong = (bIsLauncherUpdate && !reset) || std::count(text.begin(), text.end(), '\n') > 3;
    // Cleared once the text is chosen, so the next job's closing popup does not announce the
    // launcher update again.
    bIsLauncherUpdate = false;
    notice->StartShow(isLong);
    notice->SetNoticeText(text);
    notice->SetNoticeButton(0);
}

// An install is just handed to the manager by name. For an uninstall, complete tells the half:
// false removes the content, true reports the outcome afterwards. A new call replaces a running
// uninstall routine.
void LauncherUIUpdatePage::InstallPackageItem(const std::string& name, const std::string& package, bool complete,
                                              bool install)
{
    if (install) {
        if (PackageManager* manager = PackageManager::Instance()) {
            manager->InstallItem(name);
        }
        return;
    }
    if (!GetActive()) {
        StartShow();
    }
    StopRoutine(coUninstall);
    coUninstall = StartRoutine(CoUninstall(name, package, complete));
}

// The waits add up frame times, as the circles do.
engine::Routine LauncherUIUpdatePage::WaitMoreThan(double seconds)
{
    double waited = 0;
    while (waited <= seconds) {
        co_await engine::NextFrame{};
        waited += GetWorld().DeltaTime();
    }
}

// Takes its strings by value because the routine lives on across frames, when references to the
// caller's strings could have died.
engine::Routine LauncherUIUpdatePage::CoUninstall(std::string name, std::string package, bool complete)
{
    PackageManager* manager = PackageManager::Instance();
    if (!complete) {
        ShowLine(fmt::format("{}\n{}", strUninstalling, name));
        // Gives the UNINSTALL line a frame to be drawn before the removal starts.
        co_await engine::NextFrame{};
        if (manager) {
            manager->RemoveItem(name, package, false);
        }
        co_return;
    }
    co_await WaitMoreThan(5);
    // Success is judged by asking the manager whether the package is still installed, not by the
    // complete flag. With no manager there is nothing to ask, and it counts as gone.
    const bool gone = !(manager && manager->IsInstalled(package));
    ShowLine(fmt::format("{}\n{}", name, gone ? strUninstallComplete : strUninstallFailed));
    co_await WaitMoreThan(2);
    Close();
    // Shown after Close, so the list is built anew and its icon for this content matches the
    // device.
    if (LauncherUIPackageManagerPage* page = LauncherUIPackageManagerPage::Instance()) {
        page->StartShow();
    }
}

const std::string& LauncherUIUpdatePage::InfoText() const
{
    return infoText ? infoText->text : kEmpty;
}

bool LauncherUIUpdatePage::DownloadBarShown() const
{
    return m_goDownloadBar && m_goDownloadBar->ActiveSelf();
}

const std::string& LauncherUIUpdatePage::DownloadText() const
{
    return m_txtDownload ? m_txtDownload->text : kEmpty;
}

float LauncherUIUpdatePage::DownloadFill() const
{
    return m_imgDownloadFill ? m_imgDownloadFill->fillAmount : 0.0f;
}
