/*
 * Opens an SDL_mixer device and plays clips on its channels, tracking which voice last started on
 * each. The constructor tries the real device and then the silent one; if both fail, Play returns
 * 0 and the other calls find no voice. Play gets the decoded chunk from ChunkOf, picks a free
 * channel and writes a new id into m_channelVoice. Stop, SetVolume and IsPlaying go back from id
 * to channel through ChannelOf.
 */
#include "host/sdl/MixerAudio.h"

#include "engine/Log.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace host::sdl {
namespace {

constexpr int kFrequency = 48000;
// At 48000 Hz a buffer of 1024 samples lasts about 21 ms, which bounds how finely a sound's start
// is timed.
constexpr int kChunkSamples = 1024;

// What an AudioClip keeps in backendData: its decoded chunk, in the output format it was
// converted to (a later device with another format decodes again).
struct DecodedClip {
    Mix_Chunk* chunk = nullptr;
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;

    DecodedClip() = default;
    DecodedClip(const DecodedClip&) = delete;
    DecodedClip& operator=(const DecodedClip&) = delete;
    ~DecodedClip()
    {
        if (chunk) {
            Mix_FreeChunk(chunk);
        }
    }
};

// Returns the clip's chunk for the current output format, decoding on first use. The clip owns the
// result, so the pointer must not be freed by the caller.
Mix_Chunk* ChunkOf(const engine::AudioClip& clip)
{
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    Mix_QuerySpec(&frequency, &format, &channels);
    if (auto* decoded = static_cast<DecodedClip*>(clip.backendData.get());
        decoded && decoded->frequency == frequency && decoded->format == format && decoded->channels == channels) {
        return decoded->chunk;
    }
    auto decoded = std::make_shared<DecodedClip>();
    decoded->chunk = Mix_LoadWAV(clip.file.c_str());
    decoded->frequency = frequency;
    decoded->format = format;
    decoded->channels = channels;
    if (!decoded->chunk) {
        engine::Log::Error("Could not load the sound {}: {}", clip.file.string(), Mix_GetError());
    }
    // Stored even when loading failed: later calls in the same format get the null chunk back
    // without reading the file or logging again.
    clip.backendData = decoded;
    return decoded->chunk;
}

}  // namespace

MixerAudio::MixerAudio()
{
    m_open = Open();
    if (m_open) {
        // SDL_mixer starts with 8 channels, fewer than m_channelVoice has slots for.
        Mix_AllocateChannels(kChannels);
    }
}

MixerAudio::~MixerAudio()
{
    // Torn down in reverse order: channels, device, subsystem. The two flags are separate because
    // the subsystem can be running although no device could be opened.
    if (m_open) {
        Mix_HaltChannel(-1);
        Mix_CloseAudio();
    }
    if (m_audioStarted) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

bool MixerAudio::Open()
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        m_audioStarted = true;
        if (Mix_OpenAudio(kFrequency, MIX_DEFAULT_FORMAT, 2, kChunkSamples) == 0) {
            return true;
        }
        engine::Log::Info("No sound device ({}); sound goes to the silent driver", Mix_GetError());
        // SDL picks its driver when the subsystem starts, so it has to be shut down before another
        // driver can be chosen.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_audioStarted = false;
    } else {
        engine::Log::Info("No sound driver ({}); sound goes to the silent driver", SDL_GetError());
    }
    // A driver named in SDL_AUDIODRIVER does not fall through at open time, so the dummy
    // driver is chosen explicitly (over the environment) and the subsystem started again.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        engine::Log::Error("Could not start sound: {}", SDL_GetError());
        return false;
    }
    m_audioStarted = true;
    if (Mix_OpenAudio(kFrequency, MIX_DEFAULT_FORMAT, 2, kChunkSamples) != 0) {
        engine::Log::Error("Could not open sound: {}", Mix_GetError());
        return false;
    }
    return true;
}

int MixerAudio::MixerVolume(float volume)
{
    // 0.5 becomes 64, 0.3 becomes 38 (from 38.4), and anything above 1 stays at 128.
    return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

engine::VoiceId MixerAudio::Play(const engine::AudioClip& clip, float volume, bool loop)
{
    if (!m_open) {
        return 0;
    }
    Mix_Chunk* chunk = ChunkOf(clip);
    if (!chunk) {
        return 0;
    }
    // The volume is set on a free channel before it starts, so no sound begins at the
    // channel's old volume.
    const int channel = Mix_GroupAvailable(-1);
    // Mix_GroupAvailable gives -1 when all channels are busy. A new sound is then dropped; no
    // playing one is cut off.
    if (channel < 0 || channel >= kChannels) {
        engine::Log::Error("No free sound channel for {}", clip.name);
        return 0;
    }
    Mix_Volume(channel, MixerVolume(volume));
    if (Mix_PlayChannel(channel, chunk, loop ? -1 : 0) < 0) {
        engine::Log::Error("Could not play the sound {}: {}", clip.name, Mix_GetError());
        return 0;
    }
    const engine::VoiceId voice = m_nextVoice++;
    // Overwriting the slot is what makes the old id stale. If voice 5 ended on channel 2 and voice
    // 9 starts there, Stop(5) finds no channel and voice 9 plays on.
    m_channelVoice[static_cast<std::size_t>(channel)] = voice;
    return voice;
}

int MixerAudio::ChannelOf(engine::VoiceId voice) const
{
    // Unused slots hold 0, so searching for 0 would match an idle channel.
    if (voice == 0) {
        return -1;
    }
    const auto it = std::find(m_channelVoice.begin(), m_channelVoice.end(), voice);
    return it == m_channelVoice.end() ? -1 : static_cast<int>(it - m_channelVoice.begin());
}

void MixerAudio::Stop(engine::VoiceId voice)
{
    const int channel = ChannelOf(voice);
    if (channel >= 0) {
        Mix_HaltChannel(channel);
        m_channelVoice[static_cast<std::size_t>(channel)] = 0;
    }
}

void MixerAudio::SetVolume(engine::VoiceId voice, float volume)
{
    const int channel = ChannelOf(voice);
    if (channel >= 0) {
        // A finished voice keeps its slot until the channel is reused, so this may touch an idle
        // channel. Play sets the volume again before the next start.
        Mix_Volume(channel, MixerVolume(volume));
    }
}

bool MixerAudio::IsPlaying(engine::VoiceId voice) const
{
    const int channel = ChannelOf(voice);
    // Owning the slot is not enough, since a voice that ended by itself still has it; the mixer
    // must also report the channel as active.
    return channel >= 0 && Mix_Playing(channel) != 0;
}

}  // namespace host::sdl
