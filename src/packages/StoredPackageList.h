#pragma once
// The stored list of installed contents ("package.bin", its entries under the key "qvnd"): loaded,
// merged with what the device reports (on the desktop: its games folder), bookmarks and "new"
// marks set, and saved after every change.

#include "packages/NameMap.h"
#include "packages/PackageOutside.h"

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

class StoredPackageList {
public:
    using Json = nlohmann::ordered_json;

    static constexpr const char* key = "qvnd";
    static constexpr const char* kContentIdPrefix = "kestrion.game";

    explicit StoredPackageList(const PackageOutside& outside);

    // "package.bin" into the list. The synchronisation logs its own messages and clears the "new"
    // marks only after its device check.
    void LoadListFile(bool forSync = false);
    void SaveJsonData();
    // An empty list, not saved (the factory reset's list until its end).
    void Clear();
    // What the device reports merged in: known entries take its version, new ones come marked "new".
    // On the desktop the games folder is the report, its folders named by names.
    void GetInstallPackageInformation(const NameMap& names);
    // The device's descriptions of its installed contents by handle, parsed as it gives them.
    std::vector<std::pair<int, Json>> GetInstallPackageIndex();
    void MergeDesktopGames(const NameMap& names);
    // The device's list is what is really installed: an entry whose content it does not report
    // (lost to a kill during its install) goes, so that the next update check offers it again.
    void DropUninstalled();
    void SetBookmark(const std::string& game, bool bookmark);
    void AllUndisableNew();
    // Drops the last entry whose member (a "name" or a "package") is value.
    void Erase(const char* member, const std::string& value);
    const Json& jArrayList() const { return m_jArrayList; }
    bool Contains(const std::string& name) const;

private:
    const PackageOutside& m_outside;
    Json m_jObjectPackageInformation = Json::object();
    Json m_jArrayList = Json::array();
};
