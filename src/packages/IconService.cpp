/*
 * Gets pictures for callers from the disk, from the server or from a fallback, and hands each over
 * through the caller's Deliver. A file that exists goes through the icon loader, whose results
 * Update collects and OnIconLoaded passes on; a missing one is fetched by a GetIconRequest routine
 * and stored for the next time. Two maps keyed by path hold the waiting callers: m_decoding has
 * one loader request for each caller, while m_iconRequests shares one fetch among all of them. The
 * remaining methods remove the stored icons or restore them from the factory folder.
 */
#include "packages/IconService.h"

#include "engine/Log.h"
#include "engine/World.h"
#include "host/ContentServer.h"
#include "host/HttpRequest.h"
#include "storage/FailureCount.h"
#include "storage/ZRFileManager.h"

#include <fstream>

namespace {

// Written beside the target and renamed over it, so an icon is never half a file.
bool WriteFileAtomically(const std::filesystem::path& path, const std::vector<std::uint8_t>& data)
{
    std::filesystem::path temporary = path;
    temporary += ".part";
    {
        // The stream has a block of its own, so that the file is closed before it is renamed.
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
    // Two by two pixels of four bytes each make the 16 zero bytes.
    return std::make_shared<engine::Texture>(2, 2, std::vector<std::uint8_t>(16, 0), "empty");
}

}  // namespace

IconService::IconService(engine::Component& owner, const PackageOutside& outside) : m_owner(owner), m_outside(outside)
{
}

// A name that gives no path is answered before this returns, so a caller must be ready for deliver
// to run inside the call. Whichever way is taken, deliver receives a picture and not nullptr.
void IconService::Request(const std::string& picture, IconLoader::Target target, Deliver deliver)
{
    const bool thumbnail = target == IconLoader::Target::Thumbnail;
    const std::optional<std::filesystem::path> path =
        thumbnail ? ZRFileManager::ThumbnailPath(picture) : ZRFileManager::IconPath(picture);
    if (!path) {
        engine::Log::Error("\"{}\" is not a plain file name: no icon file, the fallback picture is shown", picture);
        deliver(FallbackIcon(picture));
        return;
    }
    std::error_code ec;
    if (std::filesystem::exists(*path, ec)) {
        // Each caller queues a load of its own, even for a file already queued, so that the number
        // of results matches the number of callers waiting under the path.
        m_decoding[path->string()].push_back(std::move(deliver));
        m_iconLoader.Load({*path, picture, target, m_owner.GetWorld().GetResources().SharedPictures()});
        return;
    }
    std::vector<Deliver>& callers = m_iconRequests[path->string()];
    callers.push_back(std::move(deliver));
    // Only the first caller starts a fetch; later ones for the same path join its list. The
    // routine erases that list when it ends, so the reference must not be used after this.
    if (callers.size() == 1) {
        m_owner.StartRoutine(GetIconRequest(*path, picture, thumbnail));
    }
}

void IconService::CancelPending()
{
    // Both are emptied together, as queued loads and waiting callers belong in pairs. A load the
    // worker has already begun still gives a result, which OnIconLoaded drops when nobody waits
    // for it. Fetches under way are not cancelled and still deliver.
    m_iconLoader.CancelPending();
    m_decoding.clear();
}

void IconService::Update()
{
    for (const IconLoader::Result& result : m_iconLoader.Poll()) {
        OnIconLoaded(result);
    }
}

// The path and the name are taken by value, because the routine outlives the Request call that
// started it. Without a server, fetched stays null and every caller gets the fallback.
engine::Routine IconService::GetIconRequest(std::filesystem::path path, std::string picture, bool thumbnail)
{
    std::shared_ptr<engine::Texture> fetched;
    if (m_outside.server) {
        std::shared_ptr<host::HttpRequest> request = thumbnail ? m_outside.server->Thumbnail(strIconBaseAddress, picture)
                                                               : m_outside.server->Icon(strIconBaseAddress, picture);
        auto answered = engine::WaitUntil([request] { return request->IsDone(); });
        co_await answered;
        fetched = KeepFetchedPicture(*request, path, !thumbnail);
    }
    const auto waiting = m_iconRequests.find(path.string());
    if (waiting == m_iconRequests.end()) {
        co_return;
    }
    // The list is taken out of the map before anyone is called, so a deliver that requests the
    // same path again starts a new entry instead of changing the list being walked.
    const std::vector<Deliver> callers = std::move(waiting->second);
    m_iconRequests.erase(waiting);
    for (const Deliver& deliver : callers) {
        deliver(fetched ? fetched : FallbackIcon(picture));
    }
}

std::shared_ptr<engine::Texture> IconService::KeepFetchedPicture(const host::HttpRequest& request,
                                                                 const std::filesystem::path& path, bool commandPost)
{
    // The picture is stored as a newly encoded PNG, whatever format the server sent. An answer
    // that succeeds but carries no picture counts as a failure.
    if (request.IsSuccess() && request.Picture()) {
        SaveThumbnail(path, request.Picture()->EncodePng(), commandPost);
        // Read back from its file, the picture's pixels can be dropped while its row is far from
        // the view; one that could not be stored stays in memory.
        if (auto stored = engine::Texture::Open(path, m_owner.GetWorld().GetResources().SharedPictures())) {
            return stored;
        }
        return request.Picture();
    }
    FailureCount::Add(FailureKind::Server);
    engine::Log::Error("Thumbnail Load error");
    engine::Log::Error(request.ErrorText());
    return nullptr;
}

// A file that does not decode is deleted, so that the next rebuild fetches it again.
void IconService::OnIconLoaded(const IconLoader::Result& result)
{
    std::shared_ptr<engine::Texture> texture = result.texture;
    const IconLoader::Request& request = result.request;
    if (!texture) {
        engine::Log::Error("{} does not decode; it is deleted and fetched again next time", request.file.string());
        std::error_code ec;
        std::filesystem::remove(request.file, ec);
        texture = FallbackIcon(request.name);
    }
    const auto waiting = m_decoding.find(request.file.string());
    if (waiting == m_decoding.end() || waiting->second.empty()) {
        return;
    }
    // The loader has one worker and keeps the order of its queue, so the oldest caller for this
    // path gets this result. With three callers for one file, three results each take one off the
    // front. The entry is removed before the call, because deliver may come back into Request.
    const Deliver deliver = std::move(waiting->second.front());
    waiting->second.pop_front();
    if (waiting->second.empty()) {
        m_decoding.erase(waiting);
    }
    deliver(texture);
}

// Tries the packaged picture of that name, then the general empty one, then a picture made in
// memory, so the result is not null even if no resource loads. The name is checked again because
// Request also passes names here that it has just refused.
std::shared_ptr<engine::Texture> IconService::FallbackIcon(const std::string& game) const
{
    engine::Resources& resources = m_owner.GetWorld().GetResources();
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
    return EmptyPicture();
}

// commandPost must fit the folder that path lies in, as it decides which folder is created before
// the write.
void IconService::SaveThumbnail(const std::filesystem::path& path, const std::vector<std::uint8_t>& data,
                                bool commandPost)
{
    ZRFileManager::CreateDirectory(commandPost ? "Icon" : "thumbnail");
    if (!WriteFileAtomically(path, data)) {
        FailureCount::Add(FailureKind::Storage);
        engine::Log::Error("cannot store the picture {}", path.string());
    }
}

void IconService::RemoveIcon(const std::string& name)
{
    const std::optional<std::filesystem::path> path = ZRFileManager::IconPath(name);
    std::error_code ec;
    if (path && std::filesystem::exists(*path, ec)) {
        std::filesystem::remove(*path, ec);
    }
}

void IconService::RemoveAllIcon()
{
    std::error_code ec;
    // A folder that does not exist is no error for remove_all, so a reset without stored icons
    // also logs Ok.
    std::filesystem::remove_all(ZRFileManager::IconDir(), ec);
    if (ec) {
        FailureCount::Add(FailureKind::Storage);
        engine::Log::Error("Output/Icon Remove Fail: {}", ec.message());
    } else {
        engine::Log::Info("Output/Icon Remove Ok");
    }
}

void IconService::CopyIcon()
{
    // The old icons go before the factory folder is looked for. If that is missing, the icon
    // folder stays empty, and later requests fetch their icons from the server.
    RemoveAllIcon();
    ZRFileManager::CreateDirectory("Icon");
    const std::filesystem::path source = ZRFileManager::FactoryIconDir();
    std::error_code ec;
    if (!std::filesystem::is_directory(source, ec)) {
        engine::Log::Error("the factory icon folder {} does not exist; no icon is restored", source.string());
        return;
    }
    for (const auto& entry : std::filesystem::directory_iterator(source, ec)) {
        // A code for each entry lets one icon fail without ending the loop or hiding an error in
        // opening the folder, which is reported after it.
        std::error_code copyError;
        if (!entry.is_regular_file(copyError)) {
            continue;
        }
        const std::filesystem::path copy = ZRFileManager::IconDir() / entry.path().filename();
        std::filesystem::copy_file(entry.path(), copy, std::filesystem::copy_options::overwrite_existing, copyError);
        if (copyError) {
            engine::Log::Error("cannot restore the icon {}: {}", entry.path().string(), copyError.message());
        }
    }
    if (ec) {
        engine::Log::Error("cannot read the factory icon folder {}: {}", source.string(), ec.message());
    }
}
