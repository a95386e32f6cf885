/*
 * Holds RGBA pictures whose pixels are either given in memory or read from a file on demand. Open
 * reads only a file's size; Pixels later calls Load, which takes the result of a job queued by
 * Prefetch or else decodes on the calling thread. Pixels, job and failure flag are mutable, so
 * const methods can fill and drop them, and a non-empty m_file marks the pixels as replaceable.
 * SetPixels cuts the link to the file.
 */
#include "engine/Texture.h"

#include "engine/Log.h"
#include "engine/PictureCache.h"
#include "engine/PngWriter.h"

#include <stb_image.h>

#include <atomic>
#include <fstream>

namespace engine {
namespace {

std::uint64_t NextId()
{
    static std::atomic<std::uint64_t> next{1};
    // Relaxed order is enough, since the ids only have to differ and order no other memory.
    return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

Texture::Texture(int width, int height, std::vector<std::uint8_t> rgba, std::string name)
    : m_width(width), m_height(height), m_rgba(std::move(rgba)), m_name(std::move(name)), m_id(NextId())
{
}

// Copying a file picture may decode it here, through Pixels(). The copy starts at version 1
// without the renderer's data.
Texture::Texture(const Texture& other) : Texture(other.m_width, other.m_height, other.Pixels(), other.m_name) {}

Texture::~Texture()
{
    if (m_job) {
        PictureDecoder::Cancel(*m_job);
    }
}

bool Texture::SizeAllowed(int width, int height, int maxSide)
{
    // The product is taken in 64 bits so that it cannot overflow. 8192 x 2048 is exactly
    // kMaxPixels and passes; 8192 x 8192 passes the side test but not this one.
    return width > 0 && height > 0 && width <= maxSide && height <= maxSide &&
           std::int64_t{width} * height <= kMaxPixels;
}

std::shared_ptr<Texture> Texture::Decode(std::span<const std::uint8_t> bytes, std::string name, int maxSide)
{
    // The decoder takes the length as an int.
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
        return nullptr;
    }
    int width = 0;
    int height = 0;
    int channels = 0;
    if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels)) {
        return nullptr;
    }
    if (!SizeAllowed(width, height, maxSide)) {
        Log::Error("the picture {} is {} x {}: too large to be decoded (at most {} a side, {} pixels)", name, width,
                   height, maxSide, kMaxPixels);
        return nullptr;
    }
    // The final 4 asks for four channels whatever the file holds, which the size of the copy below
    // relies on.
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height,
                                            &channels, 4);
    if (!pixels) {
        return nullptr;
    }
    std::vector<std::uint8_t> rgba(pixels, pixels + static_cast<std::size_t>(width) * height * 4);
    stbi_image_free(pixels);
    return std::make_shared<Texture>(width, height, std::move(rgba), std::move(name));
}

std::shared_ptr<Texture> Texture::LoadFile(const std::filesystem::path& file, int maxSide)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return nullptr;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Decode(bytes, file.stem().string(), maxSide);
}

std::shared_ptr<Texture> Texture::Open(const std::filesystem::path& file, const std::shared_ptr<PictureCache>& cache)
{
    int width = 0;
    int height = 0;
    int channels = 0;
    if (!stbi_info(file.c_str(), &width, &height, &channels)) {
        return nullptr;
    }
    if (!SizeAllowed(width, height)) {
        Log::Error("the picture {} is {} x {}: too large to be decoded", file.string(), width, height);
        return nullptr;
    }
    auto texture = std::make_shared<Texture>(width, height, std::vector<std::uint8_t>{}, file.stem().string());
    // From here on, empty pixels mean "not decoded yet".
    texture->m_file = file;
    if (cache) {
        // Held weakly, so a picture does not keep its cache alive.
        texture->m_cache = cache;
        cache->Add(texture);
    }
    return texture;
}

const std::vector<std::uint8_t>& Texture::Pixels() const
{
    // The failure flag keeps a damaged file from being decoded and logged again on every call.
    if (m_rgba.empty() && FromFile() && !m_decodeFailed) {
        Load();
    }
    return m_rgba;
}

void Texture::Load() const
{
    // Moving the job out leaves m_job empty, so a result is taken once, on failure too.
    std::shared_ptr<PictureDecoder::Job> job = std::move(m_job);
    PictureDecoder::Result result = job ? PictureDecoder::Take(*job) : PictureDecoder::DecodeFile(m_file);
    if (!result.ok || result.width != m_width || result.height != m_height) {
        // Its size was read from the header; a file that changed or is damaged stays blank.
        m_decodeFailed = true;
        Log::Error("Could not decode the picture {}", m_file.string());
        return;
    }
    m_rgba = std::move(result.rgba);
}

bool Texture::PixelsReady() const
{
    if (!FromFile()) {
        return true;
    }
    // A failed decode stays "not ready" until SetPixels replaces the picture.
    if (m_decodeFailed) {
        return false;
    }
    return HasPixels() || backendData != nullptr || (m_job && PictureDecoder::Finished(*m_job));
}

void Texture::Prefetch() const
{
    // At most one job is pending, and none is queued for pixels already in memory.
    if (FromFile() && m_rgba.empty() && !m_job && !m_decodeFailed) {
        m_job = PictureDecoder::Shared().Queue(m_file);
    }
}

void Texture::DropPixels() const
{
    if (FromFile()) {
        // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
        std::vector<std::uint8_t>().swap(m_rgba);
    }
}

void Texture::Unload() const
{
    // Pixels that came from memory could not be read again, so such a picture keeps everything.
    if (!FromFile()) {
        return;
    }
    DropPixels();
    if (m_job) {
        PictureDecoder::Cancel(*m_job);
        m_job.reset();
    }
    backendData.reset();
}

void Texture::MarkUsed() const
{
    // Without a cache, or once it is gone, the last use stays unchanged.
    if (const auto cache = m_cache.lock()) {
        m_lastUsed = cache->Frame();
    }
}

bool Texture::IsOpaque() const
{
    if (m_opaque && m_opaqueVersion == m_version) {
        return *m_opaque;
    }
    const std::vector<std::uint8_t>& pixels = Pixels();
    bool opaque = !pixels.empty();
    // Looks at every fourth byte, the alpha, and stops at the first that is not 255. A picture
    // without pixels counts as not opaque.
    for (std::size_t i = 3; opaque && i < pixels.size(); i += 4) {
        opaque = pixels[i] == 255;
    }
    m_opaque = opaque;
    m_opaqueVersion = m_version;
    return opaque;
}

std::vector<std::uint8_t> Texture::EncodePng() const
{
    return PngWriter::Encode(Pixels(), m_width, m_height);
}

bool Texture::SavePng(const std::filesystem::path& file) const
{
    const std::vector<std::uint8_t> png = EncodePng();
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    // Writing zero bytes would succeed, so an empty encoding is tested separately.
    if (png.empty() || !out) {
        Log::Error("Could not write the picture {}", file.string());
        return false;
    }
    return true;
}

void Texture::SetPixels(int width, int height, std::vector<std::uint8_t> rgba)
{
    if (m_job) {
        PictureDecoder::Cancel(*m_job);
        m_job.reset();
    }
    // Pixels set here are the picture now; they are no longer read from the file.
    m_file.clear();
    m_decodeFailed = false;
    m_width = width;
    m_height = height;
    m_rgba = std::move(rgba);
    // Makes IsOpaque's remembered answer outdated, along with any copy tagged with the old
    // version.
    ++m_version;
}

}  // namespace engine
