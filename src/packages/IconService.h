#pragma once
// The contents' pictures: command post icons, package manager thumbnails and the two pictures of
// each network title, from disk (decoded on the icon loader's worker), from the server, or the
// packaged fallback. Whoever asks for a picture says where it goes; every request is answered
// once with a picture, unless it is cancelled. Pictures stored as files come back opened from
// their file, within the picture cache's budget: their pixels are decoded when they are shown. Names from the device or the server become file
// names only when they are plain file names; any other name gets the fallback and never a file.
// Also the icon folder itself: single icons removed, and the factory icons restored.

#include "engine/Component.h"
#include "engine/Routine.h"
#include "engine/Texture.h"
#include "packages/IconLoader.h"
#include "packages/PackageOutside.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace host {
class HttpRequest;
}

class IconService {
public:
    using Deliver = std::function<void(std::shared_ptr<engine::Texture>)>;

    IconService(engine::Component& owner, const PackageOutside& outside);

    // The picture named picture: a thumbnail (the "thumbnail" folder and the server's thumbnail
    // address) for Target::Thumbnail, otherwise an icon of the "Icon" folder.
    void Request(const std::string& picture, IconLoader::Target target, Deliver deliver);
    // Forgets the file decodes asked for and not answered yet.
    void CancelPending();
    // File decodes asked for and not answered yet; only the server can leave a request unanswered long.
    std::size_t PendingCount() const { return m_iconLoader.PendingCount(); }
    // Hands out the decoded pictures; once a frame.
    void Update();

    // Where icons are fetched from: the server's base address until a launcher check names another.
    void SetBaseAddress(std::string address) { strIconBaseAddress = std::move(address); }
    const std::string& BaseAddress() const { return strIconBaseAddress; }

    // The packaged picture of that name when there is one, else the packaged empty thumbnail.
    std::shared_ptr<engine::Texture> FallbackIcon(const std::string& game) const;
    // Stores a downloaded picture in the icon ("Icon") or thumbnail ("thumbnail") folder.
    void SaveThumbnail(const std::filesystem::path& path, const std::vector<std::uint8_t>& data, bool commandPost);
    void RemoveIcon(const std::string& name);
    // The icon folder emptied and filled again from the factory icon folder.
    void CopyIcon();

private:
    engine::Routine GetIconRequest(std::filesystem::path path, std::string picture, bool thumbnail);
    // The picture of a finished icon request, stored at path; nullptr (logged) when it failed.
    std::shared_ptr<engine::Texture> KeepFetchedPicture(const host::HttpRequest& request,
                                                        const std::filesystem::path& path, bool commandPost);
    void OnIconLoaded(const IconLoader::Result& result);
    void RemoveAllIcon();

    engine::Component& m_owner;
    const PackageOutside& m_outside;
    IconLoader m_iconLoader;
    // Who waits for each file the loader decodes, in the order they asked.
    std::map<std::string, std::deque<Deliver>> m_decoding;
    // Who waits for each icon download under way, by file, so that two rebuilds in a row fetch
    // each icon once.
    std::map<std::string, std::vector<Deliver>> m_iconRequests;
    std::string strIconBaseAddress;
};
