#include "engine/Texture.h"

#include "engine/Log.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <fstream>

namespace engine {

Texture::Texture(int width, int height, std::vector<std::uint8_t> rgba, std::string name)
    : m_width(width), m_height(height), m_rgba(std::move(rgba)), m_name(std::move(name))
{
}

std::shared_ptr<Texture> Texture::Decode(std::span<const std::uint8_t> bytes, std::string name)
{
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
        return nullptr;
    }
    int width = 0;
    int height = 0;
    int channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height,
                                            &channels, 4);
    if (!pixels) {
        return nullptr;
    }
    std::vector<std::uint8_t> rgba(pixels, pixels + static_cast<std::size_t>(width) * height * 4);
    stbi_image_free(pixels);
    return std::make_shared<Texture>(width, height, std::move(rgba), std::move(name));
}

std::shared_ptr<Texture> Texture::LoadFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return nullptr;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Decode(bytes, file.stem().string());
}

std::vector<std::uint8_t> Texture::EncodePng() const
{
    std::vector<std::uint8_t> out;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* sink = static_cast<std::vector<std::uint8_t>*>(context);
            const auto* bytes = static_cast<const std::uint8_t*>(data);
            sink->insert(sink->end(), bytes, bytes + size);
        },
        &out, m_width, m_height, 4, m_rgba.data(), m_width * 4);
    return out;
}

bool Texture::SavePng(const std::filesystem::path& file) const
{
    const std::vector<std::uint8_t> png = EncodePng();
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    if (!out) {
        Log::Error("Could not write the picture {}", file.string());
        return false;
    }
    return true;
}

void Texture::SetPixels(int width, int height, std::vector<std::uint8_t> rgba)
{
    m_width = width;
    m_height = height;
    m_rgba = std::move(rgba);
    ++m_version;
}

}  // namespace engine
