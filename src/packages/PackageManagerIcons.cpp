// The package manager's icons: command post icons, package manager thumbnails and the two pictures
// of each network title, from disk (decoded on the icon loader's worker), from the server, or the
// packaged fallback. Names from the device or the server become file names only when they are
// plain file names; any other name gets the fallback picture and never a file.

#include "packages/PackageManager.h"

#include "engine/Log.h"
#include "engine/World.h"
#include "host/ContentServer.h"
#include "host/HttpRequest.h"
#include "packages/PackageNames.h"
#include "storage/ZRFileManager.h"

#include <cstdio>
#include <fstream>

namespace {

// Written beside the target and renamed over it, so an icon is never half a file.
bool WriteFileAtomically(const std::filesystem::path& path, const std::vector<std::uint8_t>& data)
{
    std::filesystem::path temporary = path;
    // The suffix is added to the whole file name, so "a.png" is written as "a.png.part" in the
    // same folder, and the rename stays within one directory.
    temporary += ".part";
    {
        // The stream lives only in this inner block: leaving it closes the file, so buffered bytes
        // are written out before the rename.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

std::shared_ptr<engine::Texture> EmptyPicture()
{
    // 16 zero bytes are four for each of the 2 x 2 pixels.
    return std::make_shared<engine::Texture>(2, 2, std::vector<std::uint8_t>(16, 0), "empty");
}

}  // namespace

// Ends in one of three ways: a name without a usable path gets the fallback at once, an existing
// file goes to the loader and comes back through OnIconLoaded, and a missing one is fetched by
// GetIconRequest. The last two set the picture later, so the record may have none for a while.
void PackageManager::GetGameThumbnail(const std::string& game, bool commandPost)
{
    const std::string name = commandPost ? packagenames::CommandPostIconName(game) : game;
    const std::optional<std::filesystem::path> path =
        commandPost ? ZRFileManager::IconPath(name) : ZRFileManager::ThumbnailPath(name);
    if (!path) {
        engine::Log::Error("\"{}\" is not a plain file name: no icon file, the fallback picture is shown", name);
        SetPackageInformation(FallbackIcon(name), name, commandPost);
        return;
    }
    std::error_code ec;
    if (std::filesystem::exists(*path, ec)) {
        m_iconLoader.Load({*path, name, commandPost ? IconLoader::Target::CommandPost : IconLoader::Target::Thumbnail});
        return;
    }
    // insert reports true only for a path not yet in the set, so a second call while the same
    // picture is being fetched starts no second request. GetIconRequest takes the path out again.
    if (m_iconRequests.insert(path->string()).second) {
        StartRoutine(GetIconRequest(*path, name, commandPost));
    }
}

// The record is searched by name when the picture arrives, not remembered from the request. If the
// list was cleared or rebuilt meanwhile, as OnDestroyItem does, a picture without a record is
// simply dropped. Only the first record of that name is set.
void PackageManager::SetPackageInformation(std::shared_ptr<engine::Texture> texture, const std::string& name,
                                           bool commandPost)
{
    if (commandPost) {
        // Network icons carry " NET" in their name but the records do not, so it is taken off
        // before the comparison.
        const std::string record = packagenames::IsNetwork(name) ? packagenames::Without(name, " NET") : name;
        for (PackageInformation& information : m_listPackageInformation) {
            if (information.name == record) {
                information.texture = texture;
                information.sprite = texture;
                return;
            }
        }
        return;
    }
    for (PackageInstallInformation& information : m_listPackageInstallInformation) {
        if (information.name == name) {
            information.texture = texture;
            information.sprite = texture;
            return;
        }
    }
}

void PackageManager::SaveThumbnail(const std::filesystem::path& path, const std::vector<std::uint8_t>& data,
                                   bool commandPost)
{
    ZRFileManager::CreateDirectory(commandPost ? "Icon" : "thumbnail");
    // A failed write is only logged: the caller still shows the picture it holds in memory, and
    // with no file on disk a later call fetches it again.
    if (!WriteFileAtomically(path, data)) {
        engine::Log::Error("cannot store the picture {}", path.string());
    }
}

void PackageManager::RemoveIcon(const std::string& name)
{
    const std::optional<std::filesystem::path> path = ZRFileManager::IconPath(name);
    std::error_code ec;
    if (path && std::filesystem::exists(*path, ec)) {
        std::filesystem::remove(*path, ec);
    }
}

// The parameters are taken by value because the routine outlives the call that started it, whose
// name is a local variable.
engine::Routine PackageManager::GetIconRequest(std::filesystem::path path, std::string game, bool commandPost)
{
    std::shared_ptr<engine::Texture> picture;
    if (m_outside.server) {
        std::shared_ptr<host::HttpRequest> request = commandPost ? m_outside.server->Icon(strIconBaseAddress, game)
                                                                 : m_outside.server->Thumbnail(strIconBaseAddress, game);
        auto answered = engine::WaitUntil([request] { return request->IsDone(); });
        co_await answered;
        picture = KeepFetchedPicture(*request, path, commandPost);
    }
    // Released on success and failure alike, and also without a server; a path left in the set
    // would block every later fetch of that picture.
    m_iconRequests.erase(path.string());
    SetPackageInformation(picture ? picture : FallbackIcon(game), game, commandPost);
}

std::shared_ptr<engine::Texture> PackageManager::KeepFetchedPicture(const host::HttpRequest& request,
                                                                    const std::filesystem::path& path, bool commandPost)
{
    // A successful answer without a picture counts as a failure; the null result makes
    // GetIconRequest use the fallback.
    if (request.IsSuccess() && request.Picture()) {
        SaveThumbnail(path, request.Picture()->EncodePng(), commandPost);
        return request.Picture();
    }
    engine::Log::Error("Thumbnail Load error");
    engine::Log::Error(request.ErrorText());
    return nullptr;
}

// A file that does not decode is deleted, so that the next rebuild fetches it again.
void PackageManager::OnIconLoaded(const IconLoader::Result& result)
{
    std::shared_ptr<engine::Texture> texture = result.texture;
    const IconLoader::Request& request = result.request;
    if (!texture) {
        engine::Log::Error("{} does not decode; it is deleted and fetched again next time", request.file.string());
        std::error_code ec;
        // While the file exists, GetGameThumbnail keeps choosing it over the server, so it has to
        // go.
        std::filesystem::remove(request.file, ec);
        texture = FallbackIcon(request.name);
    }
    switch (request.target) {
    case IconLoader::Target::CommandPost:
        SetPackageInformation(texture, request.name, true);
        break;
    case IconLoader::Target::Thumbnail:
        SetPackageInformation(texture, request.name, false);
        break;
    case IconLoader::Target::NetworkTitle:
    case IconLoader::Target::NetworkMaster:
        // These requests carry a variant in their name, which is removed to find the title; the
        // flag tells its two pictures apart.
        SetNetworkPackageInformation(texture, packagenames::WithoutVariant(request.name),
                                     request.target == IconLoader::Target::NetworkTitle);
        break;
    }
}

// The packaged picture of that name when there is one, else the packaged empty thumbnail.
std::shared_ptr<engine::Texture> PackageManager::FallbackIcon(const std::string& game)
{
    engine::Resources& resources = GetWorld().GetResources();
    // The name becomes part of a resource path here, so the plain name check is repeated for
    // callers that come with a refused name.
    if (ZRFileManager::IsPlainFileName(game)) {
        if (auto packaged = resources.Locate("Image/Thumbnails/CP/" + game, {".png", ".jpg"})) {
            if (auto picture = resources.LoadImage("Image/Thumbnails/CP/" + game)) {
                return picture;
            }
        }
    }
    if (auto empty = resources.LoadImage("Image/ItemBackground/Thumbnail_Empty")) {
        return empty;
    }
    // The last resort keeps the result from ever being null, which callers rely on as they pass it
    // on unchecked.
    return EmptyPicture();
}
