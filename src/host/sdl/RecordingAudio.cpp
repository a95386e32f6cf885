/*
 * Simulates playback without a device: it logs calls and keeps a table of running voices. Play,
 * Stop and SetVolume append to m_calls, stamped with m_time, and update m_voices. Time moves only
 * in Advance, which also removes finished voices, so without it no clip ever ends. A clip's length
 * comes from LengthOf, which remembers its answer per file.
 */
#include "host/sdl/RecordingAudio.h"

#include "engine/Log.h"
#include "host/sdl/SoundFileInfo.h"

#include <algorithm>

namespace host::sdl {
namespace {

// Frame times summed in floating point fall a hair short of a clip's exact length.
constexpr double kFinishedSlack = 1e-6;
// MP3 and FLAC lengths need a decoder; such clips count as this long.
constexpr double kUnmeasuredLength = 1.0;

}  // namespace

engine::VoiceId RecordingAudio::Play(const engine::AudioClip& clip, float volume, bool loop)
{
    volume = std::clamp(volume, 0.0f, 1.0f);
    const std::optional<double> length = LengthOf(clip);
    // A clip whose length cannot be found gets voice 0. The call is still logged, but nothing
    // starts playing and no id is used up.
    const engine::VoiceId voice = length ? m_nextVoice++ : 0;
    m_calls.push_back({AudioCall::Kind::Play, voice, clip.name, volume, loop, m_time});
    if (voice != 0) {
        m_voices.emplace(voice, Voice{clip.name, *length, 0, volume, loop});
    }
    return voice;
}

void RecordingAudio::Stop(engine::VoiceId voice)
{
    // The name is looked up before the erase, which would lose it. Stopping an unknown or finished
    // voice is logged with an empty name.
    m_calls.push_back({AudioCall::Kind::Stop, voice, ClipOf(voice), 0, false, m_time});
    m_voices.erase(voice);
}

void RecordingAudio::SetVolume(engine::VoiceId voice, float volume)
{
    volume = std::clamp(volume, 0.0f, 1.0f);
    // Logged after clamping, so a request for 1.5 appears as 1. A voice that has ended is logged
    // too, but nothing else changes.
    m_calls.push_back({AudioCall::Kind::SetVolume, voice, ClipOf(voice), volume, false, m_time});
    if (const auto it = m_voices.find(voice); it != m_voices.end()) {
        it->second.volume = volume;
    }
}

bool RecordingAudio::IsPlaying(engine::VoiceId voice) const
{
    return m_voices.contains(voice);
}

void RecordingAudio::Advance(double deltaSeconds)
{
    m_time += deltaSeconds;
    for (auto it = m_voices.begin(); it != m_voices.end();) {
        Voice& voice = it->second;
        voice.elapsed += deltaSeconds;
        // Ten steps of 0.1 sum to 0.9999999999999999, so without the slack a 1 s clip would last
        // one frame longer. A looping voice never finishes here and runs until Stop.
        const bool finished = !voice.loop && voice.elapsed + kFinishedSlack >= voice.length;
        // Erasing invalidates the iterator, so the loop continues from the one erase returns.
        it = finished ? m_voices.erase(it) : std::next(it);
    }
}

std::vector<std::string> RecordingAudio::PlayingClips() const
{
    std::vector<std::string> names;
    // A clip played twice at once is listed twice, once for each voice.
    for (const auto& [id, voice] : m_voices) {
        names.push_back(voice.clip);
    }
    return names;
}

std::optional<float> RecordingAudio::VolumeOf(engine::VoiceId voice) const
{
    const auto it = m_voices.find(voice);
    return it == m_voices.end() ? std::nullopt : std::optional<float>(it->second.volume);
}

std::optional<double> RecordingAudio::LengthOf(const engine::AudioClip& clip)
{
    const auto cached = m_lengths.find(clip.file);
    if (cached != m_lengths.end()) {
        return cached->second;
    }
    std::optional<double> length = SoundFileInfo::Duration(clip.file);
    std::error_code error;
    // Three outcomes: a measured length is used as it is, an existing file of a kind that cannot
    // be measured counts as 1 s, and a missing or unreadable file has no length.
    if (!length && std::filesystem::is_regular_file(clip.file, error) && !SoundFileInfo::IsMeasurable(clip.file)) {
        engine::Log::Info("The length of the sound {} is not measured; it counts as {} s", clip.file.string(),
                          kUnmeasuredLength);
        length = kUnmeasuredLength;
    } else if (!length) {
        engine::Log::Error("Could not read the sound {} ({})", clip.name, clip.file.string());
    }
    // Failures are cached as well, so each file is examined and logged about only once.
    m_lengths.emplace(clip.file, length);
    return length;
}

std::string RecordingAudio::ClipOf(engine::VoiceId voice) const
{
    const auto it = m_voices.find(voice);
    return it == m_voices.end() ? std::string() : it->second.clip;
}

}  // namespace host::sdl
