#pragma once
// Packaged resources by path: "Image/..." pictures, "Prefab/..." object templates, "Audio/..."
// sound folders and clips, "Config/..." documents, and "Scene/..." scenes. A path has no file
// extension; the folders are searched in order, so a build folder can hold generated files (the
// encrypted default documents) beside the source folder. Pictures are opened, not decoded: their
// sizes are known at once and their pixels are read when first drawn, within the budget of the
// picture cache that copies of these resources share.

#include "engine/AudioClip.h"
#include "engine/PictureCache.h"
#include "engine/Texture.h"

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct Prefab {
    std::string path;
    std::shared_ptr<const nlohmann::ordered_json> description;
};

class Resources {
public:
    explicit Resources(std::vector<std::filesystem::path> roots = {});

    void AddRoot(std::filesystem::path root);
    const std::vector<std::filesystem::path>& Roots() const { return m_roots; }

    std::shared_ptr<Texture> LoadImage(std::string_view path);
    PictureCache& Pictures() const { return *m_pictures; }
    // The same cache, for pictures opened elsewhere that share its budget.
    const std::shared_ptr<PictureCache>& SharedPictures() const { return m_pictures; }
    std::shared_ptr<const Prefab> LoadPrefab(std::string_view path);
    std::shared_ptr<AudioClip> LoadAudio(std::string_view path);
    // Every clip directly in the folder, by file name.
    std::vector<std::shared_ptr<AudioClip>> LoadAllAudio(std::string_view folder);
    // The bytes of a text or binary resource.
    std::optional<std::string> LoadText(std::string_view path);

    // The file behind a path, trying the extensions in order ("" for the path as given).
    std::optional<std::filesystem::path> Locate(std::string_view path, const std::vector<std::string>& extensions) const;

    // Drops cached resources that nothing else holds any more.
    void UnloadUnused();
    std::size_t CachedCount() const;

private:
    std::vector<std::filesystem::path> m_roots;
    std::shared_ptr<PictureCache> m_pictures = std::make_shared<PictureCache>();
    std::map<std::string, std::shared_ptr<Texture>, std::less<>> m_images;
    std::map<std::string, std::shared_ptr<const Prefab>, std::less<>> m_prefabs;
    std::map<std::string, std::shared_ptr<AudioClip>, std::less<>> m_clips;
};

}  // namespace engine
