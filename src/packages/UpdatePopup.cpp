/*
 * Collects the found updates as text between Start and PopupStep, which shows them or ends the
 * check through RunPackageCheck. The title comes with the first line, so an empty text means
 * nothing was found.
 */
#include "packages/UpdatePopup.h"

UpdatePopup::UpdatePopup(const PackageHooks& hooks) : m_hooks(hooks) {}

void UpdatePopup::Start(bool popup, bool boot)
{
    bIsBoot = boot;
    bIsPopup = popup;
    m_stringBuilder.clear();
}

void UpdatePopup::AddLine(const std::string& line)
{
    if (m_stringBuilder.empty()) {
        m_stringBuilder += std::string(strUpdateTitle) + "\n";
    }
    m_stringBuilder += line + "\n";
}

void UpdatePopup::PopupStep(int returnState)
{
    bool isLong = true;
    if (m_stringBuilder.empty()) {
        // Boot wins over popup: after Start(true, true) an empty result still ends silently.
        if (bIsBoot || !bIsPopup) {
            PackageHooks::Call(m_hooks.RunPackageCheck, false);
            return;
        }
        m_stringBuilder += std::string(strNotUpdateTitle) + "\n";
        isLong = false;
    }
    PackageHooks::Call(m_hooks.ShowUpdatePopup, m_stringBuilder, isLong, returnState);
}
