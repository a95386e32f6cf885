#pragma once
// The package manager page's rows of the install records: each content's name, application id,
// whether it is wanted, and its thumbnail, asked for again on every rebuild.

#include "packages/PackageInstallInformation.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

class IconService;

class InstallRecordRows {
public:
    using Json = nlohmann::ordered_json;

    explicit InstallRecordRows(IconService& icons);

    // A row added for each named record that has none; every thumbnail asked for again.
    void SetInstallPackageStruct(const Json& records);
    // The row's wanted mark, when the content has a row.
    void SetInstall(const std::string& name, bool wanted);
    const std::vector<PackageInstallInformation>& List() const { return m_listPackageInstallInformation; }

private:
    IconService& m_icons;
    std::vector<PackageInstallInformation> m_listPackageInstallInformation;
};
