#pragma once
// Sound output as the engine sees it: play a clip on a voice with a volume and looping, stop it,
// change its volume, ask whether it still plays. SDL_mixer on the device, a recorder in tests.

#include "engine/AudioClip.h"

#include <cstdint>

namespace engine {

using VoiceId = std::uint64_t;  // 0: no voice

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual VoiceId Play(const AudioClip& clip, float volume, bool loop) = 0;
    virtual void Stop(VoiceId voice) = 0;
    virtual void SetVolume(VoiceId voice, float volume) = 0;
    virtual bool IsPlaying(VoiceId voice) const = 0;
    // Frame time goes on; a back end that plays by frame time (headless) advances here.
    virtual void Advance(double /*deltaSeconds*/) {}
};

}  // namespace engine
