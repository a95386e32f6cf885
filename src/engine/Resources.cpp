/*
 * Finds packaged files by path in an ordered list of root folders and caches the objects made from
 * them. Pictures, templates and clips follow one pattern: look in the map, locate the file, build
 * the object, store it under the requested path. Failures are not stored, so a later call searches
 * again, and text is read afresh each time. The maps have no lock, so loading and unloading must
 * not overlap between threads.
 */
#include "engine/Resources.h"

#include "engine/Log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

namespace engine {
namespace {

// The order matters in these lists: within one root the first extension that matches wins, so a
// .png hides a .jpg of the same name.
const std::vector<std::string> kImageExtensions{".png", ".jpg", ".jpeg"};
const std::vector<std::string> kAudioExtensions{".wav", ".ogg", ".mp3", ".flac"};
const std::vector<std::string> kPrefabExtensions{".json"};
// Plain ".json" is left out on purpose: the packaged documents' plain sources sit beside their
// encrypted build outputs and must never be read in their place.
const std::vector<std::string> kTextExtensions{"", ".bytes", ".txt"};

std::optional<std::string> ReadFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The comparison is case-sensitive, so a file ending in .WAV is not counted.
bool IsAudioFile(const std::filesystem::path& file)
{
    const std::string ext = file.extension().string();
    return std::find(kAudioExtensions.begin(), kAudioExtensions.end(), ext) != kAudioExtensions.end();
}

}  // namespace

Resources::Resources(std::vector<std::filesystem::path> roots) : m_roots(std::move(roots)) {}

// The new root is searched last, so it only supplies files the earlier ones lack. Objects already
// cached stay as they are.
void Resources::AddRoot(std::filesystem::path root)
{
    m_roots.push_back(std::move(root));
}

std::optional<std::filesystem::path> Resources::Locate(std::string_view path,
                                                       const std::vector<std::string>& extensions) const
{
    // With an error code the check does not throw on a file system error; such a candidate counts
    // as not found.
    std::error_code ec;
    // Roots form the outer loop, so an earlier root wins whatever the extension: a.jpg in the
    // first is chosen over a.png in the second.
    for (const auto& root : m_roots) {
        for (const std::string& ext : extensions) {
            std::filesystem::path candidate = root / (std::string(path) + ext);
            if (std::filesystem::is_regular_file(candidate, ec)) {
                return candidate;
            }
        }
    }
    return std::nullopt;
}

std::shared_ptr<Texture> Resources::LoadImage(std::string_view path)
{
    if (auto it = m_images.find(path); it != m_images.end()) {
        return it->second;
    }
    const auto file = Locate(path, kImageExtensions);
    if (!file) {
        return nullptr;
    }
    std::shared_ptr<Texture> texture = Texture::Open(*file, m_pictures);
    if (!texture) {
        Log::Error("Could not decode the picture {}", file->string());
        return nullptr;
    }
    m_images.emplace(std::string(path), texture);
    return texture;
}

std::shared_ptr<const Prefab> Resources::LoadPrefab(std::string_view path)
{
    if (auto it = m_prefabs.find(path); it != m_prefabs.end()) {
        return it->second;
    }
    const auto file = Locate(path, kPrefabExtensions);
    if (!file) {
        return nullptr;
    }
    const auto text = ReadFile(*file);
    // Exceptions are off, so bad JSON comes back as a discarded value, tested below; the last
    // argument allows comments in the file.
    auto description = std::make_shared<nlohmann::ordered_json>(
        nlohmann::ordered_json::parse(text.value_or(""), nullptr, false, true));
    if (description->is_discarded() || !description->is_object()) {
        Log::Error("The template {} is not a JSON object", file->string());
        return nullptr;
    }
    auto prefab = std::make_shared<const Prefab>(Prefab{std::string(path), std::move(description)});
    m_prefabs.emplace(std::string(path), prefab);
    return prefab;
}

std::shared_ptr<AudioClip> Resources::LoadAudio(std::string_view path)
{
    if (auto it = m_clips.find(path); it != m_clips.end()) {
        return it->second;
    }
    const auto file = Locate(path, kAudioExtensions);
    if (!file) {
        return nullptr;
    }
    // Only the name and the file's path are filled in here; no sound is read. The name is the
    // file's stem, without the folder part of the requested path.
    auto clip = std::make_shared<AudioClip>(AudioClip{file->stem().string(), *file, nullptr});
    m_clips.emplace(std::string(path), clip);
    return clip;
}

std::vector<std::shared_ptr<AudioClip>> Resources::LoadAllAudio(std::string_view folder)
{
    // The set sorts the names and merges repeats across roots and extensions. With hit.wav and
    // hit.ogg in one folder there is one clip, and LoadAudio picks the .wav.
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& root : m_roots) {
        const std::filesystem::path dir = root / std::string(folder);
        if (!std::filesystem::is_directory(dir, ec)) {
            continue;
        }
        for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
            if (entry.is_regular_file(ec) && IsAudioFile(entry.path())) {
                names.insert(entry.path().stem().string());
            }
        }
    }
    std::vector<std::shared_ptr<AudioClip>> clips;
    for (const std::string& name : names) {
        // Going through LoadAudio caches each clip under folder/name, so asking for that path
        // singly later returns the same object.
        if (auto clip = LoadAudio(std::string(folder) + "/" + name)) {
            clips.push_back(std::move(clip));
        }
    }
    return clips;
}

// Within a root, a file named exactly like the path wins over one with .bytes, and that over .txt.
std::optional<std::string> Resources::LoadText(std::string_view path)
{
    const auto file = Locate(path, kTextExtensions);
    if (!file) {
        return std::nullopt;
    }
    return ReadFile(*file);
}

void Resources::UnloadUnused()
{
    // A count of 1 means that the map holds the last reference. Anything still used elsewhere
    // stays cached, so later loads share it instead of making a second copy.
    std::erase_if(m_images, [](const auto& entry) { return entry.second.use_count() == 1; });
    std::erase_if(m_prefabs, [](const auto& entry) { return entry.second.use_count() == 1; });
    std::erase_if(m_clips, [](const auto& entry) { return entry.second.use_count() == 1; });
}

// Includes entries nobody uses any more until UnloadUnused removes them; texts are not counted.
std::size_t Resources::CachedCount() const
{
    return m_images.size() + m_prefabs.size() + m_clips.size();
}

}  // namespace engine
