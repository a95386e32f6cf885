#include "packages/NetworkTitles.h"

#include "engine/Log.h"
#include "packages/IconService.h"
#include "packages/PackageNames.h"

#include <algorithm>

namespace {

constexpr std::string_view kTitleSuffix = " Title";
constexpr std::string_view kNetworkSuffix = " Network";

std::string PictureName(const std::string& title, bool banner)
{
    return title + std::string(banner ? kTitleSuffix : kNetworkSuffix);
}

}  // namespace

NetworkTitles::NetworkTitles(IconService& icons) : m_icons(icons) {}

void NetworkTitles::SetNetworkPackages(const std::vector<PackageInformation>& records)
{
    m_listNetPackageInformation.clear();
    for (const PackageInformation& record : records) {
        if (!packagenames::IsNetwork(record.name)) {
            continue;
        }
        const std::string title = packagenames::WithoutVariant(record.name);
        // Both variants of a title share one record and its two pictures.
        if (GetNetPackage(title)) {
            continue;
        }
        m_listNetPackageInformation.push_back(NetPackageInformation{nullptr, nullptr, nullptr, nullptr, title});
        GetNetworkGameThumbnail(title, true);
        GetNetworkGameThumbnail(title, false);
    }
}

void NetworkTitles::GetNetworkGameThumbnail(const std::string& title, bool banner)
{
    m_icons.Request(PictureName(title, banner),
                    banner ? IconLoader::Target::NetworkTitle : IconLoader::Target::NetworkMaster,
                    [this, title, banner](std::shared_ptr<engine::Texture> picture) {
                        SetNetworkPackageInformation(std::move(picture), title, banner);
                    });
}

bool NetworkTitles::Complete() const
{
    return std::all_of(m_listNetPackageInformation.begin(), m_listNetPackageInformation.end(),
                       [](const NetPackageInformation& net) {
                           return net.titletexture && net.titlesprite && net.mastertexture && net.mastersprite;
                       });
}

void NetworkTitles::UseFallbacks(double waited)
{
    for (NetPackageInformation& net : m_listNetPackageInformation) {
        if (!net.titletexture || !net.titlesprite) {
            engine::Log::Error("{}: no title picture after {} s", net.name, waited);
            net.titletexture = m_icons.FallbackIcon(PictureName(net.name, true));
            net.titlesprite = net.titletexture;
        }
        if (!net.mastertexture || !net.mastersprite) {
            engine::Log::Error("{}: no network picture after {} s", net.name, waited);
            net.mastertexture = m_icons.FallbackIcon(PictureName(net.name, false));
            net.mastersprite = net.mastertexture;
        }
    }
}

void NetworkTitles::SetNetworkPackageInformation(std::shared_ptr<engine::Texture> texture, const std::string& name,
                                                 bool title)
{
    for (NetPackageInformation& net : m_listNetPackageInformation) {
        if (net.name != name) {
            continue;
        }
        if (title) {
            net.titletexture = texture;
            net.titlesprite = texture;
        } else {
            net.mastertexture = texture;
            net.mastersprite = texture;
        }
        return;
    }
}

std::shared_ptr<engine::Texture> NetworkTitles::GetNetworkThumnail(const std::string& name, bool title) const
{
    const std::optional<NetPackageInformation> net = GetNetPackage(packagenames::WithoutVariant(name));
    if (!net) {
        return nullptr;
    }
    return title ? net->titlesprite : net->mastersprite;
}

std::optional<NetPackageInformation> NetworkTitles::GetNetPackage(const std::string& title) const
{
    for (const NetPackageInformation& net : m_listNetPackageInformation) {
        if (net.name == title) {
            return net;
        }
    }
    return std::nullopt;
}
