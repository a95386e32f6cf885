/*
 * Plays one clip at a time through the world's audio back end: Play keeps the voice id it gets,
 * the other methods act on that id, and 0 means there is nothing to act on.
 */
#include "engine/AudioSource.h"

#include "engine/World.h"

#include <algorithm>

namespace engine {

void AudioSource::SetVolume(float volume)
{
    m_volume = std::clamp(volume, 0.0f, 1.0f);
    if (m_voice != 0 && HasObject()) {
        GetWorld().Audio().SetVolume(m_voice, m_volume);
    }
}

void AudioSource::Play()
{
    if (!clip || !HasObject()) {
        return;
    }
    AudioBackend& audio = GetWorld().Audio();
    if (m_voice != 0) {
        audio.Stop(m_voice);
    }
    m_voice = audio.Play(*clip, m_volume, loop);
}

void AudioSource::Stop()
{
    // Checks the world too, because OnDestroy also comes through here and GetWorld dereferences
    // the pointer.
    if (m_voice != 0 && HasObject() && Object().GetWorld()) {
        GetWorld().Audio().Stop(m_voice);
    }
    m_voice = 0;
}

bool AudioSource::IsPlaying() const
{
    return m_voice != 0 && HasObject() && GetWorld().Audio().IsPlaying(m_voice);
}

}  // namespace engine
