#pragma once
// A picture in memory: RGBA8 pixels, decoded from PNG or JPEG files or downloaded bytes, and
// encodable as PNG. The renderer uploads it once and keeps its copy in backendData; changing the
// pixels bumps the version so the copy is refreshed.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

class Texture {
public:
    Texture(int width, int height, std::vector<std::uint8_t> rgba, std::string name = {});

    static std::shared_ptr<Texture> Decode(std::span<const std::uint8_t> bytes, std::string name = {});
    static std::shared_ptr<Texture> LoadFile(const std::filesystem::path& file);

    std::vector<std::uint8_t> EncodePng() const;
    bool SavePng(const std::filesystem::path& file) const;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    const std::string& Name() const { return m_name; }
    const std::vector<std::uint8_t>& Pixels() const { return m_rgba; }
    void SetPixels(int width, int height, std::vector<std::uint8_t> rgba);
    std::uint64_t Version() const { return m_version; }

    mutable std::shared_ptr<void> backendData;
    mutable std::uint64_t backendVersion = 0;

private:
    int m_width;
    int m_height;
    std::vector<std::uint8_t> m_rgba;
    std::string m_name;
    std::uint64_t m_version = 1;
};

}  // namespace engine
