#pragma once
// A picture in memory: RGBA8 pixels, decoded from PNG or JPEG files or downloaded bytes, and
// encodable as PNG. A picture opened from a file knows its size from the file's header at once
// and decodes its pixels when they are first needed (or ahead, on the decoder's thread, when
// asked to prefetch); a picture cache may drop them again, and they are read again when next
// needed. The renderer uploads a picture once and keeps its copy in backendData; changing the
// pixels bumps the version so the copy is refreshed.

#include "engine/PictureDecoder.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine {

class PictureCache;

class Texture {
public:
    Texture(int width, int height, std::vector<std::uint8_t> rgba, std::string name = {});
    // A copy holds the pixels in memory and is a picture of its own (its own identity, no file).
    Texture(const Texture& other);
    Texture& operator=(const Texture&) = delete;
    ~Texture();

    // Every decode is bounded: a file of 1 MB can claim a picture of gigabytes, so its size is
    // read from the header first and a picture wider or taller than maxSide, or of more than
    // kMaxPixels, is refused (logged) before any pixel is decoded.
    static constexpr int kMaxSide = 8192;
    static constexpr std::int64_t kMaxPixels = std::int64_t{4096} * 4096;
    static bool SizeAllowed(int width, int height, int maxSide = kMaxSide);

    static std::shared_ptr<Texture> Decode(std::span<const std::uint8_t> bytes, std::string name = {},
                                           int maxSide = kMaxSide);
    static std::shared_ptr<Texture> LoadFile(const std::filesystem::path& file, int maxSide = kMaxSide);
    // A picture whose size comes from the file's header now and whose pixels are decoded from
    // the file when first needed; nullptr when the file is not a picture. The cache, when given,
    // keeps it within its budget.
    static std::shared_ptr<Texture> Open(const std::filesystem::path& file,
                                         const std::shared_ptr<PictureCache>& cache = nullptr);

    std::vector<std::uint8_t> EncodePng() const;
    bool SavePng(const std::filesystem::path& file) const;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    const std::string& Name() const { return m_name; }
    // The pixels, decoded now if they are not in memory (waiting for the decoder's thread when
    // it is decoding them). Empty when the file cannot be decoded (logged once). Main thread
    // only; the reference is valid until the picture cache trims after the frame.
    const std::vector<std::uint8_t>& Pixels() const;
    void SetPixels(int width, int height, std::vector<std::uint8_t> rgba);
    std::uint64_t Version() const { return m_version; }
    // Different for every picture of the process, so a new picture at a freed one's address is
    // still told apart.
    std::uint64_t Id() const { return m_id; }
    // No pixel is transparent in any way (worked out once per version).
    bool IsOpaque() const;

    // Only for pictures opened from a file: their pixels can be dropped and read again.
    bool FromFile() const { return !m_file.empty(); }
    const std::filesystem::path& File() const { return m_file; }
    bool HasPixels() const { return !m_rgba.empty(); }
    // Pixels, a renderer's copy or a decode asked of the decoder's thread are held in memory.
    bool IsResident() const { return HasPixels() || backendData != nullptr || m_job != nullptr; }
    // The picture can be drawn now without decoding on this thread: it is not read from a file,
    // or its pixels are in memory, uploaded, or decoded ahead by the decoder's thread.
    bool PixelsReady() const;
    std::size_t ByteSize() const { return static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height) * 4; }
    // Starts decoding on the decoder's thread, so the pixels are ready when first drawn.
    void Prefetch() const;
    // The renderer has its own copy: the pixels can go (they are read again if needed).
    void DropPixels() const;
    // Drops the pixels and every renderer's copy.
    void Unload() const;
    // Drawn in the picture cache's current frame.
    void MarkUsed() const;
    std::uint64_t LastUsed() const { return m_lastUsed; }

    mutable std::shared_ptr<void> backendData;
    mutable std::uint64_t backendVersion = 0;

private:
    void Load() const;

    int m_width;
    int m_height;
    mutable std::vector<std::uint8_t> m_rgba;
    std::string m_name;
    std::uint64_t m_version = 1;
    std::uint64_t m_id;
    std::filesystem::path m_file;
    std::weak_ptr<PictureCache> m_cache;
    mutable std::shared_ptr<PictureDecoder::Job> m_job;
    mutable std::optional<bool> m_opaque;
    mutable std::uint64_t m_opaqueVersion = 0;
    mutable std::uint64_t m_lastUsed = 0;
    mutable bool m_decodeFailed = false;
};

}  // namespace engine
