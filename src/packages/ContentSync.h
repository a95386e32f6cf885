#pragma once
// The update check: the launcher's own version, the server's content list for this device and the
// synchronisation of the device with it (removals first, then what is missing or outdated is
// queued for download), and the update popup with its list. An answer that is not what the
// server promises counts as a failed request: nothing is removed, the list is reloaded from its
// file and the popup says so.

#include "engine/Component.h"
#include "engine/Routine.h"
#include "packages/PackageHooks.h"
#include "packages/PackageOutside.h"
#include "packages/RemoveItem.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

class DownloadQueue;
class IconService;
class Installer;
class InstallRecords;
class PackageRecords;

class ContentSync {
public:
    using Json = nlohmann::ordered_json;

    static constexpr const char* strUpdateTitle =
        "THERE ARE UPDATES.\nPLEASE REFER TO THE HOMEPAGE FOR PATCH CONTENTS.\nWANT TO UPDATE?\n\n"
        "<color=\"#FF0000\">UPDATE LIST</color>";
    static constexpr const char* strNotUpdateTitle = "THERE IS NO LIST OF UPDATES.";

    struct Parts {
        PackageRecords& records;
        InstallRecords& installRecords;
        IconService& icons;
        Installer& installer;
        DownloadQueue& queue;
    };
    ContentSync(engine::Component& owner, const PackageOutside& outside, const PackageHooks& hooks, Parts parts);

    // popup: a check that finds nothing says so; boot: the start-up check, which never does.
    void UpdateCheck(bool popup, bool boot);
    bool Running() const { return m_owner.IsRoutineRunning(coUpdateCheck); }
    // The newer launcher the last check offered, or empty.
    const std::string& LauncherVer() const { return launcherDownloadVer; }
    const std::string& LauncherUri() const { return launcherDownloadUri; }
    const std::string& stringBuilder() const { return m_stringBuilder; }

private:
    void UpdateRequestFailed();
    engine::Routine GetLauncherVer();
    engine::Routine GetBasePackageRequest();
    engine::Routine LoadThisPackageList(Json js);
    std::vector<::RemoveItem> Unwanted(const Json& packages);
    engine::Routine InstallCheck(Json packages);
    void AddToUpdateList(const Json& entry);
    void PopupStep();

    engine::Component& m_owner;
    const PackageOutside& m_outside;
    const PackageHooks& m_hooks;
    Parts m_parts;
    std::string launcherDownloadVer;
    std::string launcherDownloadUri;
    std::string m_stringBuilder;
    engine::RoutineHandle coUpdateCheck;
    bool bIsBoot = false;
    bool bIsPopup = false;
};
