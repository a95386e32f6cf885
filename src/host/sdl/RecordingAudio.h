#pragma once
// The headless sound back end: nothing is heard, every call is recorded for tests to inspect,
// and a clip "plays" in frame time for its real length (read from the file), or until stopped
// when it loops, so waiting for a sound to end works the same as on the device.

#include "engine/AudioBackend.h"

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace host::sdl {

struct AudioCall {
    enum class Kind { Play, Stop, SetVolume };
    Kind kind = Kind::Play;
    engine::VoiceId voice = 0;  // 0 for a clip that could not be read
    std::string clip;           // the clip's name (for stop and volume: of the voice, when known)
    float volume = 1.0f;
    bool loop = false;
    double time = 0;  // frame time of the call, as advanced so far
};

class RecordingAudio final : public engine::AudioBackend {
public:
    engine::VoiceId Play(const engine::AudioClip& clip, float volume, bool loop) override;
    void Stop(engine::VoiceId voice) override;
    void SetVolume(engine::VoiceId voice, float volume) override;
    bool IsPlaying(engine::VoiceId voice) const override;
    void Advance(double deltaSeconds) override;

    const std::vector<AudioCall>& Calls() const { return m_calls; }
    void ClearCalls() { m_calls.clear(); }
    // Names of the clips playing now, in the order they were started.
    std::vector<std::string> PlayingClips() const;
    // The current volume of a playing voice.
    std::optional<float> VolumeOf(engine::VoiceId voice) const;

private:
    struct Voice {
        std::string clip;
        double length = 0;
        double elapsed = 0;
        float volume = 1.0f;
        bool loop = false;
    };

    std::optional<double> LengthOf(const engine::AudioClip& clip);
    std::string ClipOf(engine::VoiceId voice) const;

    std::vector<AudioCall> m_calls;
    std::map<engine::VoiceId, Voice> m_voices;  // playing voices; ids grow, so the map keeps start order
    std::map<std::filesystem::path, std::optional<double>> m_lengths;
    engine::VoiceId m_nextVoice = 1;
    double m_time = 0;
};

}  // namespace host::sdl
