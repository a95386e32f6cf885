#pragma once
// The update check: the launcher's own version, the server's content list for this device and the
// synchronisation of the device with it (removals first, then what is missing or outdated is
// queued for download), ending with the update popup and its list (UpdatePopup). An answer that
// is not what the server promises counts as a failed request: nothing is removed, the list is
// reloaded from its file and the popup says so.

#include "engine/Component.h"
#include "engine/Routine.h"
#include "packages/PackageHooks.h"
#include "packages/PackageOutside.h"
#include "packages/RemoveItem.h"
#include "packages/UpdatePopup.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

class ContentRemoval;
class DownloadQueue;
class DownloadRun;
class IconService;
class Installer;
class InstallRecords;
class PackageRecords;

class ContentSync {
public:
    using Json = nlohmann::ordered_json;

    struct Parts {
        PackageRecords& records;
        InstallRecords& installRecords;
        IconService& icons;
        Installer& installer;
        ContentRemoval& removal;
        DownloadQueue& queue;
        // The state the check started from, which its popups close back to.
        DownloadRun& run;
    };
    ContentSync(engine::Component& owner, const PackageOutside& outside, const PackageHooks& hooks, Parts parts);

    // popup: a check that finds nothing says so; boot: the start-up check, which never does.
    void UpdateCheck(bool popup, bool boot);
    bool Running() const { return m_owner.IsRoutineRunning(coUpdateCheck); }
    // The newer launcher the last check offered, or empty.
    const std::string& LauncherVer() const { return launcherDownloadVer; }
    const std::string& LauncherUri() const { return launcherDownloadUri; }
    const std::string& stringBuilder() const { return m_popup.stringBuilder(); }

private:
    void UpdateRequestFailed();
    engine::Routine GetLauncherVer();
    engine::Routine GetBasePackageRequest();
    engine::Routine LoadThisPackageList(Json js);
    std::vector<::RemoveItem> Unwanted(const Json& packages);
    engine::Routine InstallCheck(Json packages);
    void AddToUpdateList(const Json& entry);

    engine::Component& m_owner;
    const PackageOutside& m_outside;
    const PackageHooks& m_hooks;
    Parts m_parts;
    std::string launcherDownloadVer;
    std::string launcherDownloadUri;
    UpdatePopup m_popup;
    engine::RoutineHandle coUpdateCheck;
};
