#pragma once
// The playing time of a sound file without decoding it: from a WAV file's header (its data size
// and byte rate) or from an Ogg Vorbis stream's length.

#include <filesystem>
#include <optional>

namespace host::sdl {

class SoundFileInfo {
public:
    // Seconds, or nullopt when the file cannot be read or its format is not one of these.
    static std::optional<double> Duration(const std::filesystem::path& file);

    // WAV and Ogg files; other formats (MP3, FLAC) need decoding to know their length.
    static bool IsMeasurable(const std::filesystem::path& file);

    static std::optional<double> WavDuration(const std::filesystem::path& file);
    static std::optional<double> OggDuration(const std::filesystem::path& file);
};

}  // namespace host::sdl
