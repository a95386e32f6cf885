#pragma once
// The update check's popup: the list of what the check found (the launcher and each content with
// its version, under the update title) and whether the check ends with a popup at all. A check
// at boot or one started without a popup ends silently when it finds nothing.

#include "packages/PackageHooks.h"

#include <string>

class UpdatePopup {
public:
    static constexpr const char* strUpdateTitle =
        "THERE ARE UPDATES.\nPLEASE REFER TO THE HOMEPAGE FOR PATCH CONTENTS.\nWANT TO UPDATE?\n\n"
        "<color=\"#FF0000\">UPDATE LIST</color>";
    static constexpr const char* strNotUpdateTitle = "THERE IS NO LIST OF UPDATES.";

    explicit UpdatePopup(const PackageHooks& hooks);

    // A new check: the list empty. popup: a check that finds nothing says so; boot: the start-up
    // check, which never does.
    void Start(bool popup, bool boot);
    // One line of the list; the first one brings the title.
    void AddLine(const std::string& line);
    // The check's end: the popup (closing back to returnState), or only the busy overlay ended.
    void PopupStep(int returnState);
    const std::string& stringBuilder() const { return m_stringBuilder; }

private:
    const PackageHooks& m_hooks;
    std::string m_stringBuilder;
    bool bIsBoot = false;
    bool bIsPopup = false;
};
