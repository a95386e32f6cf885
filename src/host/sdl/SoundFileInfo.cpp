/*
 * Works out how many seconds a sound file plays. Duration picks the reader by extension: .ogg goes
 * to stb_vorbis and any other name to the WAV reader, which checks the RIFF and WAVE tags itself.
 * The readers keep no state between calls, and a failure shows only as nullopt, with nothing
 * logged.
 */
#include "host/sdl/SoundFileInfo.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>

namespace host::sdl {
namespace {

// WAV numbers are little-endian, so the bytes 44 AC 00 00 give 44100 on any host. Widening each
// byte before the shift keeps a high top byte out of an int's sign bit.
std::uint32_t Le32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

bool HasExtension(const std::filesystem::path& file, const char* extension)
{
    std::string ext = file.extension().string();
    for (char& c : ext) {
        // tolower is undefined for negative values other than EOF, which a plain char can hold,
        // hence the unsigned step.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return ext == extension;
}

}  // namespace

std::optional<double> SoundFileInfo::Duration(const std::filesystem::path& file)
{
    if (HasExtension(file, ".ogg")) {
        return OggDuration(file);
    }
    return WavDuration(file);
}

bool SoundFileInfo::IsMeasurable(const std::filesystem::path& file)
{
    return !HasExtension(file, ".mp3") && !HasExtension(file, ".flac");
}

std::optional<double> SoundFileInfo::WavDuration(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::array<std::uint8_t, 12> riff{};
    if (!in.read(reinterpret_cast<char*>(riff.data()), riff.size()) || std::memcmp(riff.data(), "RIFF", 4) != 0 ||
        std::memcmp(riff.data() + 8, "WAVE", 4) != 0) {
        return std::nullopt;
    }
    std::uint32_t byteRate = 0;
    std::array<std::uint8_t, 8> header{};
    // Walks the chunks in file order, so fmt has to come before data; unknown chunks are skipped
    // by their size.
    while (in.read(reinterpret_cast<char*>(header.data()), header.size())) {
        const std::uint32_t size = Le32(header.data() + 4);
        if (std::memcmp(header.data(), "fmt ", 4) == 0) {
            std::array<std::uint8_t, 16> format{};
            if (size < format.size() || !in.read(reinterpret_cast<char*>(format.data()), format.size())) {
                return std::nullopt;
            }
            byteRate = Le32(format.data() + 8);
            // Chunks are padded to an even length: a 17-byte fmt leaves 1 byte plus 1 of padding
            // to skip.
            in.seekg(static_cast<std::streamoff>(size - format.size() + (size & 1)), std::ios::cur);
        } else if (std::memcmp(header.data(), "data", 4) == 0) {
            if (byteRate == 0) {
                return std::nullopt;
            }
            // A writer that never finished the file leaves the size open; the rest of the file counts.
            std::uint64_t dataSize = size;
            const auto dataStart = in.tellg();
            in.seekg(0, std::ios::end);
            const auto remaining = static_cast<std::uint64_t>(in.tellg() - dataStart);
            if (size == 0xFFFFFFFFu || dataSize > remaining) {
                dataSize = remaining;
            }
            // For example, 352800 bytes at 176400 bytes per second give 2.0 seconds.
            return static_cast<double>(dataSize) / byteRate;
        } else {
            in.seekg(static_cast<std::streamoff>(size) + (size & 1), std::ios::cur);
        }
    }
    return std::nullopt;
}

std::optional<double> SoundFileInfo::OggDuration(const std::filesystem::path& file)
{
    int error = 0;
    stb_vorbis* vorbis = stb_vorbis_open_filename(file.c_str(), &error, nullptr);
    if (!vorbis) {
        return std::nullopt;
    }
    const float seconds = stb_vorbis_stream_length_in_seconds(vorbis);
    stb_vorbis_close(vorbis);
    // A length of zero is reported as unknown, not as a silent sound.
    return seconds > 0 ? std::optional<double>(seconds) : std::nullopt;
}

}  // namespace host::sdl
