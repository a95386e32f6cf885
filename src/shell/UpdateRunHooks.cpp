#include "shell/UpdateRunHooks.h"

#include "pages/LauncherUIBootPage.h"
#include "pages/LauncherUICommandPost.h"
#include "pages/LauncherUINoticePage.h"
#include "pages/LauncherUIPackageManagerPage.h"
#include "pages/LauncherUIUpdatePage.h"
#include "shell/LauncherMainScript.h"

namespace {

// Anything f returns is lost, so a hook that needs a value either captures a variable with a
// fallback already in it or fetches the instance itself.
template <typename T, typename F>
void WithInstance(F&& f)
{
    if (T* instance = T::Instance()) {
        f(*instance);
    }
}

// A popup must never close back to the popup's own state: nothing would then take input.
GAME_STATE ReturnState(int state)
{
    const auto returnState = static_cast<GAME_STATE>(state);
    return returnState == GAME_STATE::NOTICE ? GAME_STATE::COMMANDPOST : returnState;
}

}  // namespace

void UpdateRunHooks::Add(PackageManager::Hooks& hooks)
{
    hooks.CurrentState = [] {
        GAME_STATE state = LauncherMainScript::eGAME_STATE;
        if (state == GAME_STATE::NOTICE) {
            WithInstance<LauncherUINoticePage>([&state](auto& p) { state = p.eLastGAME_STATE; });
        }
        return static_cast<int>(state);
    };
    hooks.IsInternet = [] {
        const LauncherUIBootPage* boot = LauncherUIBootPage::Instance();
        return boot && boot->bIsInternet;
    };
    // The page the check was started from stays under the popup, dimmed.
    hooks.ShowUpdatePopup = [](const std::string& text, bool isLong, int returnState) {
        WithInstance<LauncherUINoticePage>([&](auto& p) {
            p.SetLastState(ReturnState(returnState));
            p.StartShow(isLong);
            p.SetNoticeText(text);
            p.SetNoticeButton(isLong ? 1 : 0);
        });
    };
    hooks.ShowErrorPopup = [](const std::optional<std::string>& text, int returnState) {
        WithInstance<LauncherUINoticePage>([&](auto& p) {
            p.SetLastState(ReturnState(returnState));
            p.ErrorMessage(text ? 1 : 0, text);
        });
    };
    hooks.ClosePopup = [] {
        if (LauncherMainScript::eGAME_STATE == GAME_STATE::NOTICE) {
            WithInstance<LauncherUINoticePage>([](auto& p) { p.Close(); });
        }
    };
    hooks.ProgressStartShow = [] { WithInstance<LauncherUIUpdatePage>([](auto& p) { p.StartShow(); }); };
    hooks.ProgressText = [](const std::optional<std::string>& text, int type) {
        WithInstance<LauncherUIUpdatePage>([&](auto& p) { p.SetText(text, type); });
    };
    hooks.ProgressTable = [](int index) { WithInstance<LauncherUIUpdatePage>([index](auto& p) { p.SetText(index); }); };
    hooks.ProgressDownload = [](const DownloadProgress& progress) {
        WithInstance<LauncherUIUpdatePage>([&](auto& p) { p.SetDownload(progress); });
    };
    hooks.ProgressClose = [] { WithInstance<LauncherUIUpdatePage>([](auto& p) { p.Close(); }); };
    hooks.ProgressDelayClose = [](bool reset) {
        WithInstance<LauncherUIUpdatePage>([reset](auto& p) { p.DelayClose(reset); });
    };
    hooks.RemoveFinished = [](const std::string& name, const std::string& package) {
        WithInstance<LauncherUIUpdatePage>([&](auto& p) { p.InstallPackageItem(name, package, true, false); });
    };
    hooks.CommandPostTab = [] {
        const LauncherUICommandPost* commandPost = LauncherUICommandPost::Instance();
        return commandPost ? commandPost->nSelectTabIndex : 1;
    };
    hooks.ReturnToPackageManagerPage = [] {
        WithInstance<LauncherUIPackageManagerPage>([](auto& p) { p.StartShow(); });
    };
}
