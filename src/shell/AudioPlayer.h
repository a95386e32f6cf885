#pragma once
// Sound effects and background music by group and name. Each loaded group is a child of the
// scene object "AudioPlayer" holding one audio player per clip of "Audio/<group>"; group "BGM"
// plays at the music volume, every other group at the effect volume.

#include "engine/SingletonA.h"

#include <string>
#include <string_view>

namespace engine {
class AudioSource;
class GameObject;
}  // namespace engine

class AudioPlayer : public engine::SingletonA<AudioPlayer> {
public:
    float fEffectVolume = 1.0f;
    float fBGMVolume = 1.0f;
    engine::AudioSource* audioSourceBGM = nullptr;

    // Loads every clip under "Audio/<groupName>"; false (logged) when there is none.
    bool Load(const std::string& groupName);
    engine::AudioSource* FindAudioSource(std::string_view groupName, std::string_view soundName) const;
    void Play(std::string_view groupName, std::string_view soundName, bool loop = false);
    void Play(engine::AudioSource* audioSource, bool loop);
    void Stop(std::string_view groupName, std::string_view soundName);
    void Stop(engine::AudioSource* audioSource);
    bool IsPlaying(std::string_view groupName, std::string_view soundName) const;
    void SetBGMVolume(float vol);

private:
    friend class engine::SingletonA<AudioPlayer>;
    AudioPlayer();

    engine::GameObject* m_goAudioPlayer = nullptr;
};
