// Network titles: a title played by two devices is installed as a "(MASTER)" and a "(SLAVE)"
// variant. One record per title holds its list picture ("{title} Network") and its banner
// ("{title} Title"); both are icons like any other.

#include "packages/PackageManager.h"

#include "engine/Log.h"
#include "host/ContentServer.h"
#include "packages/PackageNames.h"
#include "storage/ZRFileManager.h"

namespace {

// SetNetworkPackages appends these suffixes and TitleOf takes them off again, so both sides must
// agree. CoInstallSuccess writes the same two suffixes out as literals when it removes the icons,
// so a change here has to be made there too.
constexpr std::string_view kTitleSuffix = " Title";
constexpr std::string_view kNetworkSuffix = " Network";

bool EndsWith(std::string_view text, std::string_view suffix)
{
    // The size test comes first because the unsigned subtraction would wrap for a shorter text and
    // substr would throw.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The title a picture name belongs to: its name without the picture's suffix.
std::string TitleOf(const std::string& picture)
{
    // At most one suffix is removed: "Foo Network" gives "Foo", and a name with neither suffix
    // comes back whole.
    for (const std::string_view suffix : {kNetworkSuffix, kTitleSuffix}) {
        if (EndsWith(picture, suffix)) {
            return picture.substr(0, picture.size() - suffix.size());
        }
    }
    return picture;
}

}  // namespace

// Nothing is awaited here: the routine ends once the records exist, while missing pictures are
// still being fetched by routines of their own.
engine::Routine PackageManager::CheckNetworkGames()
{
    SetNetworkPackages(m_listPackageInformation);
    co_return;
}

void PackageManager::SetNetworkPackages(const std::vector<PackageInformation>& packages)
{
    // The rebuild also drops the pictures held so far. A request still under way is not lost,
    // since its result is matched to the new record by title.
    NetworkPackageReset();
    for (const PackageInformation& record : packages) {
        if (!packagenames::IsNetwork(record.name)) {
            continue;
        }
        const std::string title = packagenames::WithoutVariant(record.name);
        // Both variants of a title share one record and its two pictures.
        if (GetNetPackage(title)) {
            continue;
        }
        // The record has to exist before its pictures are asked for: a fallback picture can be set
        // within the call, and a picture without a matching record is dropped.
        CreateNetworkPackage(title);
        GetNetworkGameThumbnail(title + std::string(kTitleSuffix));
        GetNetworkGameThumbnail(title + std::string(kNetworkSuffix));
    }
}

void PackageManager::NetworkPackageReset()
{
    m_listNetPackageInformation.clear();
}

void PackageManager::CreateNetworkPackage(const std::string& name)
{
    if (!GetNetPackage(name)) {
        m_listNetPackageInformation.push_back(NetPackageInformation{nullptr, nullptr, nullptr, nullptr, name});
    }
}

void PackageManager::GetNetworkGameThumbnail(const std::string& game)
{
    const bool banner = EndsWith(game, kTitleSuffix);
    const std::optional<std::filesystem::path> path = ZRFileManager::IconPath(game);
    if (!path) {
        engine::Log::Error("\"{}\" is not a plain file name: no picture file, the fallback picture is shown", game);
        SetNetworkPackageInformation(FallbackIcon(game), TitleOf(game), banner);
        return;
    }
    std::error_code ec;
    // With the error code, a failed check does not throw; it counts as a missing file and leads to
    // a request.
    if (std::filesystem::exists(*path, ec)) {
        m_iconLoader.Load(
            {*path, TitleOf(game), banner ? IconLoader::Target::NetworkTitle : IconLoader::Target::NetworkMaster});
        return;
    }
    // The insert succeeds only if no request for this path is under way, so a repeated rebuild
    // does not fetch the same picture twice.
    if (m_iconRequests.insert(path->string()).second) {
        StartRoutine(GetNetworkIconRequest(*path, game, banner));
    }
}

// The path and name are taken by value because the routine outlives the caller's temporaries while
// it waits.
engine::Routine PackageManager::GetNetworkIconRequest(std::filesystem::path path, std::string game, bool title)
{
    std::shared_ptr<engine::Texture> picture;
    if (m_outside.server) {
        std::shared_ptr<host::HttpRequest> request = m_outside.server->Icon(strIconBaseAddress, game);
        auto answered = engine::WaitUntil([request] { return request->IsDone(); });
        co_await answered;
        picture = KeepFetchedPicture(*request, path, true);
    }
    // Released whether or not a picture came, so that a later call can ask again.
    m_iconRequests.erase(path.string());
    SetNetworkPackageInformation(picture ? picture : FallbackIcon(game),
                                 packagenames::WithoutVariant(TitleOf(game)), title);
}

void PackageManager::SetNetworkPackageInformation(std::shared_ptr<engine::Texture> texture, const std::string& name,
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

// Takes a title or either variant's name. Null means that there is no record or that its picture
// has not arrived yet.
std::shared_ptr<engine::Texture> PackageManager::GetNetworkThumnail(const std::string& name, bool title) const
{
    const std::optional<NetPackageInformation> net = GetNetPackage(packagenames::WithoutVariant(name));
    if (!net) {
        return nullptr;
    }
    return title ? net->titlesprite : net->mastersprite;
}

// The master comes before the slave; a variant that is not listed is left out, so the result holds
// zero to two records.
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
    // 0 selects the master and any other number the slave. The title must come without a variant,
    // as the suffix is simply appended.
    const std::string name = title + std::string(v == 0 ? packagenames::kMaster : packagenames::kSlave);
    for (const PackageInformation& record : m_listPackageInformation) {
        if (record.name == name) {
            return record;
        }
    }
    return std::nullopt;
}

// Returns a copy, so changes to it do not reach the list; SetNetworkPackageInformation walks the
// list itself to store pictures.
std::optional<NetPackageInformation> PackageManager::GetNetPackage(const std::string& title) const
{
    for (const NetPackageInformation& net : m_listNetPackageInformation) {
        if (net.name == title) {
            return net;
        }
    }
    return std::nullopt;
}
