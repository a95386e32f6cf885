#include "packages/OfferedInstallers.h"

#include "host/PartialDownloads.h"
#include "packages/PackageNames.h"
#include "storage/ZRFileManager.h"

#include <set>

using packagenames::TextMember;

std::pair<std::string, host::ContentExpectation> OfferedInstallers::TakeFirst()
{
    std::pair<std::string, host::ContentExpectation> first{std::move(apkList.front()), {}};
    apkList.pop_front();
    if (!m_offeredFor.empty()) {
        first.second = std::move(m_offeredFor.front());
        m_offeredFor.pop_front();
    }
    return first;
}

void OfferedInstallers::SetOffered(Json offered, const std::string& launcherUri)
{
    GetUserPackageData = std::move(offered);
    if (!GetUserPackageData.is_object() || !GetUserPackageData.contains("package") ||
        !GetUserPackageData["package"].is_array()) {
        return;
    }
    std::set<std::string> offeredUris;
    for (const Json& entry : GetUserPackageData["package"]) {
        if (entry.is_object()) {
            offeredUris.insert(TextMember(entry, "uri"));
        }
    }
    if (!launcherUri.empty()) {
        offeredUris.insert(launcherUri);
    }
    host::PartialDownloads::RemoveUnlisted(ZRFileManager::DownloadDir(), offeredUris);
}

host::ContentExpectation OfferedInstallers::ExpectedFor(const std::string& uri, const std::string& saveName) const
{
    const Json* byName = nullptr;
    if (GetUserPackageData.is_object() && GetUserPackageData.contains("package") &&
        GetUserPackageData["package"].is_array()) {
        for (const Json& entry : GetUserPackageData["package"]) {
            if (!entry.is_object()) {
                continue;
            }
            if (TextMember(entry, "uri") == uri) {
                return {TextMember(entry, "fullname"), TextMember(entry, "name")};
            }
            if (!byName && TextMember(entry, "name") == saveName) {
                byName = &entry;
            }
        }
    }
    // Queued addresses come from the list's entries; without one, the save name's entry speaks.
    return byName ? host::ContentExpectation{TextMember(*byName, "fullname"), saveName} : host::ContentExpectation{};
}
