/*
 * Fills the engine's component registry, which ties the type names written in scene and template
 * files to the C++ classes. It has to run before the scene is loaded, because loading looks the
 * names up here. The page classes, the main script and the helpers they use are all entered in one
 * function. IdleWatch and FleetStatus are not among them: the main script brings those up itself
 * through Instance().
 */
#include "shell/LauncherComponents.h"

#include "engine/ComponentRegistry.h"
#include "pages/CommandPostMarks.h"
#include "pages/GameSettingPage.h"
#include "pages/LauncherUIAccuracyPage.h"
#include "pages/LauncherUIAnnouncementPage.h"
#include "pages/LauncherUIAttractPage.h"
#include "pages/LauncherUIClosedPage.h"
#include "pages/LauncherUIBootPage.h"
#include "pages/LauncherUICommandPost.h"
#include "pages/LauncherUIMasterCommand.h"
#include "pages/LauncherUINoticePage.h"
#include "pages/LauncherUIOperatorLockPage.h"
#include "pages/LauncherUIPackageManagerPage.h"
#include "pages/LauncherUISensorPage.h"
#include "pages/LauncherUISettingPage.h"
#include "pages/LauncherUIUpdatePage.h"
#include "pages/LauncherUIUsagePage.h"
#include "pages/LauncherUIWarningPage.h"
#include "pages/PrefabPackageItem.h"
#include "packages/PackageManager.h"
#include "shell/FadeController.h"
#include "shell/LauncherMainScript.h"
#include "shell/PrefabBulletAnim.h"
#include "shell/ZRTime.h"

void RegisterLauncherComponents()
{
    using engine::ComponentRegistry;
    // The string is the key the files use and is independent of the class name: a class can be
    // renamed freely, but a changed string needs the same change in the files.
    ComponentRegistry::Register<LauncherMainScript>("LauncherMainScript");
    ComponentRegistry::Register<LauncherUIBootPage>("LauncherUIBootPage");
    ComponentRegistry::Register<LauncherUIWarningPage>("LauncherUIWarningPage");
    ComponentRegistry::Register<LauncherUICommandPost>("LauncherUICommandPost");
    ComponentRegistry::Register<LauncherUIAnnouncementPage>("LauncherUIAnnouncementPage");
    ComponentRegistry::Register<LauncherUISettingPage>("LauncherUISettingPage");
    // Entered apart from the settings page, though it works inside that frame: the main script
    // looks it up as an instance of its own to pass it taps and keys.
    ComponentRegistry::Register<GameSettingPage>("GameSettingPage");
    ComponentRegistry::Register<LauncherUISensorPage>("LauncherUISensorPage");
    ComponentRegistry::Register<LauncherUIAccuracyPage>("LauncherUIAccuracyPage");
    ComponentRegistry::Register<LauncherUINoticePage>("LauncherUINoticePage");
    ComponentRegistry::Register<LauncherUIMasterCommand>("LauncherUIMasterCommand");
    ComponentRegistry::Register<LauncherUIPackageManagerPage>("LauncherUIPackageManagerPage");
    ComponentRegistry::Register<LauncherUIUpdatePage>("LauncherUIUpdatePage");
    ComponentRegistry::Register<LauncherUIOperatorLockPage>("LauncherUIOperatorLockPage");
    ComponentRegistry::Register<LauncherUIUsagePage>("LauncherUIUsagePage");
    // IdleWatch tests for this page and the closed page before using them, so a missing one raises
    // no error there; without this page the attract loop simply never starts.
    ComponentRegistry::Register<LauncherUIAttractPage>("LauncherUIAttractPage");
    ComponentRegistry::Register<LauncherUIClosedPage>("LauncherUIClosedPage");
    ComponentRegistry::Register<ZRTime>("ZRTime");
    ComponentRegistry::Register<PrefabBulletAnim>("PrefabBulletAnim");
    ComponentRegistry::Register<FadeController>("FadeController");
    ComponentRegistry::Register<CommandPostMarks>("CommandPostMarks");
    ComponentRegistry::Register<PrefabPackageItem>("PrefabPackageItem");
    // The main script hooks up and starts the manager during its own Start, so the manager has to
    // be there by then.
    ComponentRegistry::Register<PackageManager>("PackageManager");
}
