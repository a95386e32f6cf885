#pragma once
// Sound through SDL_mixer: each clip is decoded once into a chunk and played on one of 32
// channels with its volume and looping. A voice id names one playing of a clip, so a stale id
// never stops or changes a newer sound that got the same channel. On a machine without a sound
// card it falls back to SDL's silent dummy driver, which still plays in real time.

#include "engine/AudioBackend.h"

#include <array>
#include <cstdint>

namespace host::sdl {

class MixerAudio final : public engine::AudioBackend {
public:
    static constexpr int kChannels = 32;

    MixerAudio();
    MixerAudio(const MixerAudio&) = delete;
    MixerAudio& operator=(const MixerAudio&) = delete;
    ~MixerAudio() override;

    // False when no audio device, not even the dummy one, could be opened; then nothing plays.
    bool IsOpen() const { return m_open; }

    engine::VoiceId Play(const engine::AudioClip& clip, float volume, bool loop) override;
    void Stop(engine::VoiceId voice) override;
    void SetVolume(engine::VoiceId voice, float volume) override;
    bool IsPlaying(engine::VoiceId voice) const override;

    // 0 to 1 as the engine gives it; SDL_mixer's 0 to 128.
    static int MixerVolume(float volume);

private:
    bool Open();
    // The channel of a voice that still owns it, or -1.
    int ChannelOf(engine::VoiceId voice) const;

    bool m_open = false;
    bool m_audioStarted = false;
    std::array<engine::VoiceId, kChannels> m_channelVoice{};
    engine::VoiceId m_nextVoice = 1;
};

}  // namespace host::sdl
