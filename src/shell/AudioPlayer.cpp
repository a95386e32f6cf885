/*
 * Plays sounds by group and clip name. Load builds one object per group under the scene's
 * "AudioPlayer" object, with one AudioSource for each clip, and Play, Stop and IsPlaying search
 * that tree. A group therefore has to be loaded before it can be heard; until then Play does
 * nothing and logs nothing. The music group has its own volume, and its last started source is
 * remembered so that the volume can change while it plays.
 */
#include "shell/AudioPlayer.h"

#include "engine/AudioSource.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "shell/ZRGameObjectManager.h"

namespace {
constexpr std::string_view kMusicGroup = "BGM";
}

AudioPlayer::AudioPlayer()
{
    engine::World* world = engine::World::Current();
    m_goAudioPlayer = world ? world->FindByName("AudioPlayer") : nullptr;
    if (!m_goAudioPlayer) {
        engine::Log::Error("AudioPlayer: the scene has no object \"AudioPlayer\"; no sound will play.");
    }
}

bool AudioPlayer::Load(const std::string& groupName)
{
    engine::World* world = engine::World::Current();
    if (!world || !m_goAudioPlayer) {
        return false;
    }
    const auto clips = world->GetResources().LoadAllAudio("Audio/" + groupName);
    // Checked before the group object is created, so a failed load leaves no empty group behind to
    // be found by name.
    if (clips.empty()) {
        engine::Log::Error("AudioPlayer: no sound clips under Audio/{}", groupName);
        return false;
    }
    engine::GameObject* group = world->CreateObject(groupName);
    for (const auto& clip : clips) {
        auto* source = group->AddComponent<engine::AudioSource>();
        // Loading must stay silent; a source sounds only once Play is called on it.
        source->playOnAwake = false;
        source->clip = clip;
    }
    ZRGameObjectManager::AddChild(m_goAudioPlayer, group);
    return true;
}

engine::AudioSource* AudioPlayer::FindAudioSource(std::string_view groupName, std::string_view soundName) const
{
    if (!m_goAudioPlayer) {
        return nullptr;
    }
    for (const auto& group : m_goAudioPlayer->Children()) {
        // A group that is about to be destroyed is passed over, so a newly loaded one with the
        // same name is found instead.
        if (group->Name() != groupName || group->IsDestroyRequested()) {
            continue;
        }
        for (engine::AudioSource* source : group->GetComponents<engine::AudioSource>()) {
            if (source->clip && source->clip->name == soundName) {
                return source;
            }
        }
        // The first live group with the name decides; a later group of the same name is not
        // searched.
        return nullptr;
    }
    return nullptr;
}

void AudioPlayer::Play(std::string_view groupName, std::string_view soundName, bool loop)
{
    engine::AudioSource* source = FindAudioSource(groupName, soundName);
    if (!source) {
        return;
    }
    // The volume is applied at each start, so an effect takes the value current at that moment.
    // The overload that takes a source directly sets no volume and does not register the source as
    // music.
    if (groupName == kMusicGroup) {
        audioSourceBGM = source;
        source->SetVolume(fBGMVolume);
    } else {
        source->SetVolume(fEffectVolume);
    }
    Play(source, loop);
}

void AudioPlayer::Play(engine::AudioSource* audioSource, bool loop)
{
    if (audioSource) {
        audioSource->loop = loop;
        audioSource->Play();
    }
}

void AudioPlayer::Stop(std::string_view groupName, std::string_view soundName)
{
    Stop(FindAudioSource(groupName, soundName));
}

void AudioPlayer::Stop(engine::AudioSource* audioSource)
{
    if (audioSource) {
        audioSource->Stop();
    }
}

bool AudioPlayer::IsPlaying(std::string_view groupName, std::string_view soundName) const
{
    const engine::AudioSource* source = FindAudioSource(groupName, soundName);
    return source && source->IsPlaying();
}

void AudioPlayer::SetBGMVolume(float vol)
{
    // Kept even when no music has started yet, so the next Play of the music group picks it up;
    // effects are not touched.
    fBGMVolume = vol;
    if (audioSourceBGM) {
        audioSourceBGM->SetVolume(vol);
    }
}
