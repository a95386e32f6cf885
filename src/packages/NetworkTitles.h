#pragma once
// Network titles: a title played by two devices is installed as a "(MASTER)" and a "(SLAVE)"
// variant. One record per title holds its list picture ("{title} Network") and its banner
// ("{title} Title"); both are icons like any other.

#include "packages/NetPackageInformation.h"
#include "packages/PackageInformation.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class IconService;

class NetworkTitles {
public:
    explicit NetworkTitles(IconService& icons);

    // One record for each title among records, its two pictures asked for anew.
    void SetNetworkPackages(const std::vector<PackageInformation>& records);
    // Both pictures of every title are there.
    bool Complete() const;
    // Every missing picture becomes the fallback (logged with waited, the seconds waited).
    void UseFallbacks(double waited);

    std::shared_ptr<engine::Texture> GetNetworkThumnail(const std::string& name, bool title) const;
    // The network record of a title.
    std::optional<NetPackageInformation> GetNetPackage(const std::string& title) const;
    const std::vector<NetPackageInformation>& List() const { return m_listNetPackageInformation; }

private:
    void GetNetworkGameThumbnail(const std::string& title, bool banner);
    void SetNetworkPackageInformation(std::shared_ptr<engine::Texture> texture, const std::string& name, bool title);

    IconService& m_icons;
    std::vector<NetPackageInformation> m_listNetPackageInformation;
};
