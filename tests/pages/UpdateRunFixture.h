#pragma once
// What the update run tests share: the development content server on a copy of the sample
// catalogue, the launcher on the real main loop as a device (the real Linux device plugin on a
// temporary contents folder) or as a desktop (a temporary games folder and its installer),
// entering the command post online, the popups and the stored documents read back.

#include "ContentsTestSupport.h"

#include "engine/GameObject.h"
#include "engine/Text.h"
#include "host/ProcessRunner.h"
#include "packages/DesktopInstaller.h"
#include "pages/LauncherUIBootPage.h"
#include "pages/LauncherUINoticePage.h"
#include "pages/LauncherUIUpdatePage.h"
#include "shell/LauncherMainScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace updaterun {

using contentstest::Json;
using contentstest::StepUntil;
using contentstest::StepUntilListShown;
using Names = std::vector<std::string>;

inline const char* const kTitle =
    "THERE ARE UPDATES.\nPLEASE REFER TO THE HOMEPAGE FOR PATCH CONTENTS.\nWANT TO UPDATE?\n\n"
    "<color=\"#FF0000\">UPDATE LIST</color>\n";
inline const char* const kNetError = "COULD NOT CONNECT\nTO SERVER.";
inline const char* const kComplete = "DOWNLOAD AND UPDATE\nIS COMPLETE.";

// Changes the served catalogue.json before the server loads it.
inline std::function<void(const std::filesystem::path&)> EditCatalogue(const std::function<void(Json&)>& edit)
{
    return [edit](const std::filesystem::path& folder) {
        Json catalogue = Json::parse(hosttest::ReadFile(folder / "catalogue.json"));
        edit(catalogue);
        hosttest::WriteFile(folder / "catalogue.json", catalogue.dump(2));
    };
}

inline Json& CatalogueContent(Json& catalogue, const std::string& name)
{
    for (Json& content : catalogue["contents"]) {
        if (content["name"] == name) {
            return content;
        }
    }
    throw std::runtime_error("no content " + name);
}

inline Names Sorted(Names names)
{
    std::sort(names.begin(), names.end());
    return names;
}

class UpdateRunFixture : public ::testing::Test {
protected:
    ~UpdateRunFixture() override
    {
        launcher.reset();
        AppManager::SetDesktop(nullptr, {});
    }

    void Serve(const std::function<void(const std::filesystem::path&)>& prepare = {},
               const std::string& serial = "DEV-0001")
    {
        server = std::make_unique<contentstest::ServerLink>(prepare, serial, limits);
    }

    // Starts the launcher on the device (on the desktop with `desktop` set), online, with its list
    // and install records loaded.
    void Start(const std::function<void()>& beforeStart = {})
    {
        if (!server) {
            Serve();
        }
        LauncherFixture::Options options;
        if (desktop) {
            installer = std::make_unique<DesktopInstaller>(games.Path(), device.settings.publicKeyFile);
            AppManager::SetDesktop(&runner, games.Path(), installer.get());
        } else {
            options.plugin = scripted ? static_cast<host::DevicePlugin*>(scripted.get()) : device.plugin.get();
        }
        options.storage = storage.Path();
        launcher = std::make_unique<LauncherFixture>(options);
        if (!scripted && !desktop) {
            device.Attach(*launcher);
        }
        server->Attach(*launcher);
        if (beforeStart) {
            beforeStart();
        }
        // The start-up state starts the network check and the install records check.
        ASSERT_TRUE(StepUntil(*launcher, [] { return LauncherMainScript::eGAME_STATE == GAME_STATE::BOOT; }));
        LauncherMainScript::eGAME_STATE = GAME_STATE::WAITING;
        ASSERT_TRUE(StepUntilListShown(*launcher, 0));
        ASSERT_TRUE(StepUntil(*launcher, [] { return LauncherUIBootPage::Instance()->bIsInternet; }));
        ASSERT_TRUE(StepUntil(*launcher, [] { return !PackageManager::Instance()->InstallRecordsLoading(); }));
        // Input is taken once the start-up gate opens.
        ASSERT_TRUE(StepUntil(*launcher, [&] { return launcher->MainScript()->bIsInstallBootCheck; }));
    }

    // A restart of the launcher on the same storage, contents and games folder.
    void Restart()
    {
        launcher.reset();
        installer.reset();
        Start();
    }

    // Enters the command post as the main loop does after the warnings.
    void EnterCommandPost()
    {
        LauncherMainScript::eGAME_STATE = GAME_STATE::COMMANDPOST;
        LauncherUICommandPost::Instance()->StartShow();
    }

    // Starts the launcher and enters the command post, until the check's popup is shown.
    void OpenUpdatePopup()
    {
        ASSERT_NO_FATAL_FAILURE(Start());
        EnterCommandPost();
        ASSERT_TRUE(StepUntil(*launcher, [&] { return PopupShown(); }, 6000));
    }

    void Fault(const std::string& path, const char* fault)
    {
        std::string error;
        const auto parsed = contentserver::ServerFault::Parse(fault, error);
        ASSERT_TRUE(parsed) << error;
        server->catalogue.Server().SetFault(path, *parsed);
    }

    bool PopupShown() { return LauncherMainScript::eGAME_STATE == GAME_STATE::NOTICE; }
    bool LongPopup() { return Find("Canvas/NoticeUIPanel/Long Notice")->ActiveSelf(); }
    std::string PopupText()
    {
        const char* path = LongPopup() ? "Canvas/NoticeUIPanel/Long Notice/Scroll View/Viewport/Content/Long Info Text"
                                       : "Canvas/NoticeUIPanel/Short Notice/Background Image Mask/Short InfoText";
        return Find(path)->GetComponent<engine::Text>()->text;
    }
    engine::GameObject* Find(std::string_view path) { return launcher->World().FindPath(path); }

    void Key(const std::string& keys) { launcher->MainScript()->OnKeypadBegan(keys); }

    // Until a popup is shown with the progress page gone, then until the install records are
    // reloaded and the reports sent.
    void WaitForClosingPopup(int maxFrames = 20000)
    {
        ASSERT_TRUE(StepUntil(
            *launcher, [&] { return PopupShown() && !LauncherUIUpdatePage::Instance()->GetActive(); }, maxFrames));
        ASSERT_TRUE(StepUntil(*launcher, [] { return !PackageManager::Instance()->InstallRecordsLoading(); }));
        hosttest::PollUntilIdle(server->http);
    }

    // "S" on the update popup's focused Update button, then until the closing popup.
    void UpdateAndWait()
    {
        Key("S");
        ASSERT_FALSE(PopupShown()) << "the update popup closes when the downloads start";
        ASSERT_TRUE(LauncherUIUpdatePage::Instance()->GetActive());
        WaitForClosingPopup();
    }

    // The folders of installed contents (the device's application ids, the desktop's keys);
    // work folders are hidden.
    Names InstalledIds() const
    {
        Names ids;
        std::error_code ec;
        for (const auto& entry :
             std::filesystem::directory_iterator(desktop ? games.Path() : device.settings.contentsDir, ec)) {
            if (entry.path().filename().string().front() != '.') {
                ids.push_back(entry.path().filename().string());
            }
        }
        return Sorted(ids);
    }

    // Everything below the contents (or games) folder, hidden work folders included.
    Names ContentFiles() const
    {
        return hosttest::FilesBelow(desktop ? games.Path() : device.settings.contentsDir);
    }

    static Names StoredListNames()
    {
        Names names;
        const Json stored = contentstest::StoredDocument(ZRFileManager::PackageListPath());
        for (const Json& entry : stored.is_object() ? stored.value("qvnd", Json::array()) : Json::array()) {
            names.push_back(entry["name"]);
        }
        return Sorted(names);
    }

    static Json StoredRecords() { return contentstest::StoredDocument(ZRFileManager::ThumbnailRecordsPath()); }

    static Names RecordNames()
    {
        Names names;
        const Json records = StoredRecords();
        for (const Json& record : records.is_object() ? records.value("item", Json::array()) : Json::array()) {
            names.push_back(record["name"]);
        }
        return Sorted(names);
    }

    // Time-outs of the HTTP client for the server link, from the deployment settings.
    host::HttpLimits limits;
    // Start on the desktop: no plugin, the games folder and its installer.
    bool desktop = false;
    contentstest::RealDevice device;
    // A device that never answers an install, instead of the real one, when set before Start.
    std::unique_ptr<contentstest::ScriptedPackagesPlugin> scripted;
    hosttest::TempDir storage;
    hosttest::TempDir games;
    host::ProcessRunner runner;
    std::unique_ptr<DesktopInstaller> installer;
    std::unique_ptr<contentstest::ServerLink> server;
    std::unique_ptr<LauncherFixture> launcher;
};

}  // namespace updaterun
