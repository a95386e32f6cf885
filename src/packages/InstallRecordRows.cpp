#include "packages/InstallRecordRows.h"

#include "packages/IconService.h"
#include "packages/PackageNames.h"

#include <algorithm>

using packagenames::TextMember;

InstallRecordRows::InstallRecordRows(IconService& icons) : m_icons(icons) {}

void InstallRecordRows::SetInstallPackageStruct(const Json& records)
{
    for (const Json& record : records) {
        const std::string name = TextMember(record, "name");
        const bool listed = std::any_of(m_listPackageInstallInformation.begin(), m_listPackageInstallInformation.end(),
                                        [&](const PackageInstallInformation& info) { return info.name == name; });
        if (!listed && !name.empty()) {
            m_listPackageInstallInformation.push_back(
                {nullptr, nullptr, name, TextMember(record, "package"), packagenames::IsTrue(record, "install")});
        }
    }
    std::vector<std::string> names;
    for (PackageInstallInformation& info : m_listPackageInstallInformation) {
        info.texture.reset();
        info.sprite.reset();
        names.push_back(info.name);
    }
    for (const std::string& name : names) {
        m_icons.Request(name, IconLoader::Target::Thumbnail, [this, name](std::shared_ptr<engine::Texture> picture) {
            for (PackageInstallInformation& info : m_listPackageInstallInformation) {
                if (info.name == name) {
                    info.texture = picture;
                    info.sprite = picture;
                    return;
                }
            }
        });
    }
}

void InstallRecordRows::SetInstall(const std::string& name, bool wanted)
{
    for (PackageInstallInformation& info : m_listPackageInstallInformation) {
        if (info.name == name) {
            info.install = wanted;
            break;
        }
    }
}
