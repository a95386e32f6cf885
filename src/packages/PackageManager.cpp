#include "packages/PackageManager.h"

#include "host/ContentServer.h"
#include "host/DevicePlugin.h"
#include "host/PartialDownloads.h"
#include "storage/ZRFileManager.h"

PackageManager::PackageManager()
    : m_icons(*this, m_outside),
      m_records(*this, m_outside, m_hooks, m_icons),
      m_update(*this, m_outside, m_hooks, m_records, m_icons),
      m_runner(*this, m_outside, m_hooks)
{
}

void PackageManager::StartA()
{
    host::PartialDownloads::RemoveLeftOvers(ZRFileManager::DownloadDir());
    if (m_outside.IsAndroid()) {
        m_outside.plugin->Packages().SetHandlers(
            {[this](const std::string& result) { GetInstallSuccess(result); }, [](const std::string&) {}});
        m_outside.plugin->Packages().Initialize();
    }
    if (m_outside.server) {
        m_icons.SetBaseAddress(m_outside.server->BaseAddress());
    }
    LoadThisPackageList(true);
}

std::shared_ptr<engine::Texture> PackageManager::GetNetworkThumnail(const std::string& name, bool title) const
{
    return m_records.Titles().GetNetworkThumnail(name, title);
}

std::vector<PackageInformation> PackageManager::GetPackage(const std::string& title) const
{
    std::vector<PackageInformation> found;
    for (const int v : {0, 1}) {
        if (std::optional<PackageInformation> record = GetPackage(title, v)) {
            found.push_back(std::move(*record));
        }
    }
    return found;
}

std::optional<PackageInformation> PackageManager::GetPackage(const std::string& title, int v) const
{
    return m_records.Find(title + std::string(v == 0 ? packagenames::kMaster : packagenames::kSlave));
}

std::optional<NetPackageInformation> PackageManager::GetNetPackage(const std::string& title) const
{
    return m_records.Titles().GetNetPackage(title);
}

const std::vector<std::string>& PackageManager::FailedInstalls() const
{
    return m_update.Failed().Names();
}

void PackageManager::OnFocusRegained()
{
    m_runner.OnFocusRegained();
    m_records.RecheckDevice();
}

void PackageManager::Update()
{
    m_icons.Update();
    m_update.Installs().PollDesktopResults();
}

void PackageManager::OnDestroy()
{
    m_icons.CancelPending();
    if (m_outside.IsAndroid()) {
        m_outside.plugin->Packages().SetHandlers({});
    }
}
