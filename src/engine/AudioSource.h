#pragma once
// An audio player on a scene object: one clip, a volume and a looping flag.

#include "engine/AudioBackend.h"
#include "engine/Component.h"

#include <memory>

namespace engine {

class AudioSource : public Component {
public:
    std::shared_ptr<AudioClip> clip;
    bool loop = false;
    bool playOnAwake = false;

    float Volume() const { return m_volume; }
    void SetVolume(float volume);
    void Play();
    void Stop();
    bool IsPlaying() const;

    void OnDestroy() override { Stop(); }

private:
    float m_volume = 1.0f;
    VoiceId m_voice = 0;
};

}  // namespace engine
