/*
 * Checks clip playback without a sound card, first through a recorder whose time is advanced by
 * the test, then through SDL_mixer on SDL's dummy driver in real time. The sounds are silent WAV
 * files written on demand into one shared temporary folder, so their lengths are known exactly.
 * Typically a test plays a clip, keeps the returned voice id and later asks whether that id still
 * plays; an id of 0 means nothing started. The mixer tests need the driver variable set before a
 * mixer is opened, and read channel 0 as the first free one.
 */
#include "engine/AudioSource.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "host/sdl/HeadlessFrontend.h"
#include "host/sdl/MixerAudio.h"
#include "host/sdl/RecordingAudio.h"
#include "host/sdl/SoundFileInfo.h"
#include "support/TempDir.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

using host::sdl::AudioCall;

// The test's own folder for the sound files it writes, removed with them when it ends.
const std::filesystem::path& SoundFolder()
{
    // Built on the first call and shared by all the tests of this process, so writing a name twice
    // replaces the earlier file.
    static const TempDir folder;
    return folder.Path();
}

// A 16-bit mono WAV of silence, with an extra chunk before the data as some editors write.
std::filesystem::path WriteWav(const std::string& name, double seconds, int rate = 8000)
{
    const auto file = SoundFolder() / (name + ".wav");
    // The fraction of a sample is cut off: 2.25 s at 11025 Hz is 24806.25, so 24806 samples are
    // written and the file is about 0.00002 s short.
    const auto samples = static_cast<std::uint32_t>(seconds * rate);
    const std::uint32_t dataBytes = samples * 2;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    const auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size leaves out its own 8-byte header: 36 covers "WAVE", the format chunk and the
    // data header, 12 is the extra chunk with its header and padding.
    u32(36 + 12 + dataBytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(static_cast<std::uint32_t>(rate));
    u32(static_cast<std::uint32_t>(rate) * 2);
    u16(2);
    u16(16);
    out.write("LIST", 4);
    // The declared size is 3 although 4 bytes follow. A reader that skips just 3 lands on the
    // padding byte and misses the data chunk.
    u32(3);
    out.write("abc\0", 4);  // an odd-sized chunk is padded to even
    out.write("data", 4);
    u32(dataBytes);
    const std::vector<char> silence(dataBytes, 0);
    out.write(silence.data(), static_cast<std::streamsize>(silence.size()));
    return file;
}

engine::AudioClip Clip(const std::string& name, double seconds)
{
    return {name, WriteWav(name, seconds), nullptr};
}

TEST(SoundFileInfoTest, WavLengthComesFromItsHeader)
{
    EXPECT_NEAR(*host::sdl::SoundFileInfo::Duration(WriteWav("vlx_len_half", 0.5)), 0.5, 1e-9);
    // The looser tolerance allows for the fraction of a sample that WriteWav drops at this rate.
    EXPECT_NEAR(*host::sdl::SoundFileInfo::Duration(WriteWav("vlx_len_long", 2.25, 11025)), 2.25, 1e-3);
    const auto junk = SoundFolder() / "vlx_not_a_sound.wav";
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // Duration opens the file.
    std::ofstream(junk) << "not a sound";
    EXPECT_FALSE(host::sdl::SoundFileInfo::Duration(junk));
    EXPECT_FALSE(host::sdl::SoundFileInfo::Duration("/nonexistent/sound.ogg"));
}

TEST(RecordingAudioTest, RecordsEveryCallAndPlaysForTheClipsLength)
{
    host::sdl::RecordingAudio audio;
    const engine::AudioClip button = Clip("Button", 0.5);
    const engine::AudioClip music = Clip("CommandPost_BGM", 0.25);

    const engine::VoiceId shortVoice = audio.Play(button, 0.8f, false);
    const engine::VoiceId loopVoice = audio.Play(music, 1.5f, true);
    ASSERT_NE(shortVoice, 0u);
    ASSERT_NE(loopVoice, shortVoice);
    EXPECT_EQ(audio.PlayingClips(), (std::vector<std::string>{"Button", "CommandPost_BGM"}));

    // 29 frames make about 0.483 s, just short of the clip's 0.5 s.
    for (int frame = 0; frame < 29; ++frame) {
        audio.Advance(1.0 / 60.0);
    }
    EXPECT_TRUE(audio.IsPlaying(shortVoice));
    audio.Advance(1.0 / 60.0);  // 30 frames: half a second
    EXPECT_FALSE(audio.IsPlaying(shortVoice));
    // Ten seconds is forty times the length of the 0.25 s music, so only looping can keep it
    // playing.
    audio.Advance(10.0);
    EXPECT_TRUE(audio.IsPlaying(loopVoice));

    audio.SetVolume(loopVoice, -1.0f);
    EXPECT_EQ(audio.VolumeOf(loopVoice), 0.0f);
    audio.Stop(loopVoice);
    EXPECT_FALSE(audio.IsPlaying(loopVoice));
    audio.Stop(shortVoice);  // ended already: recorded, harmless

    // Two plays, one volume change and two stops. Advancing time and asking about a voice leave no
    // entry.
    const auto& calls = audio.Calls();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].kind, AudioCall::Kind::Play);
    EXPECT_EQ(calls[0].clip, "Button");
    EXPECT_FLOAT_EQ(calls[0].volume, 0.8f);
    EXPECT_FALSE(calls[0].loop);
    EXPECT_EQ(calls[1].clip, "CommandPost_BGM");
    EXPECT_FLOAT_EQ(calls[1].volume, 1.0f);  // clamped
    EXPECT_TRUE(calls[1].loop);
    EXPECT_EQ(calls[2].kind, AudioCall::Kind::SetVolume);
    EXPECT_EQ(calls[2].clip, "CommandPost_BGM");
    EXPECT_EQ(calls[3].kind, AudioCall::Kind::Stop);
    EXPECT_EQ(calls[3].voice, loopVoice);
    // Entries carry the recorder's own time: 30 frames of 1/60 s plus the 10 s step.
    EXPECT_NEAR(calls[3].time, 10.5, 1e-9);
    EXPECT_EQ(calls[4].voice, shortVoice);
    EXPECT_EQ(calls[4].clip, "");
}

TEST(RecordingAudioTest, AnUnreadableClipIsRecordedButDoesNotPlay)
{
    host::sdl::RecordingAudio audio;
    // Has to exist before the first Play, whose error it is meant to catch.
    engine::LogCapture log;
    const engine::AudioClip missing{"MissA1", "/nonexistent/MissA1.wav", nullptr};
    EXPECT_EQ(audio.Play(missing, 1.0f, false), 0u);
    EXPECT_EQ(audio.Play(missing, 1.0f, false), 0u);
    ASSERT_EQ(audio.Calls().size(), 2u);
    EXPECT_EQ(audio.Calls()[0].clip, "MissA1");
    // Said once, not on every play.
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.ContainsError("Could not read the sound MissA1"));
}

TEST(RecordingAudioTest, AnAudioSourceInAHeadlessWorldPlaysInFrameTime)
{
    // Declared before the world, which holds a pointer to it, so that it is destroyed after the
    // world.
    host::sdl::HeadlessFrontend frontend;
    engine::World world(std::make_unique<engine::FixedClock>(), engine::Resources{}, &frontend);
    auto* source = world.CreateObject("Player")->AddComponent<engine::AudioSource>();
    source->clip = std::make_shared<engine::AudioClip>(Clip("Next", 0.25));
    source->Play();
    EXPECT_TRUE(source->IsPlaying());
    world.RunFor(0.2);
    EXPECT_TRUE(source->IsPlaying());
    // Brings the total to 0.25 s, the whole length of the clip.
    world.RunFor(0.05);
    EXPECT_FALSE(source->IsPlaying());
    // The one entry is the Play; a clip that runs out by itself adds no Stop.
    EXPECT_EQ(frontend.Recorder().Calls().size(), 1u);
}

class MixerAudioTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so SDL finds the variable when audio is first
    // opened. The last argument replaces a value set outside.
    static void SetUpTestSuite() { setenv("SDL_AUDIODRIVER", "dummy", 1); }

    // The dummy driver plays in real time.
    static bool EndsWithin(host::sdl::MixerAudio& audio, engine::VoiceId voice, std::chrono::milliseconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (audio.IsPlaying(voice)) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
};

TEST_F(MixerAudioTest, PlaysLoopsStopsAndSetsVolumeOnItsChannel)
{
    host::sdl::MixerAudio audio;
    ASSERT_TRUE(audio.IsOpen());
    // An argument of -1 only asks for the number of channels and changes nothing.
    EXPECT_EQ(Mix_AllocateChannels(-1), host::sdl::MixerAudio::kChannels);
    const engine::AudioClip blip = Clip("vlx_blip", 0.1);
    const engine::AudioClip loop = Clip("vlx_loop", 0.05);

    const engine::VoiceId once = audio.Play(blip, 0.5f, false);
    ASSERT_NE(once, 0u);
    EXPECT_TRUE(audio.IsPlaying(once));
    // A volume of -1 likewise only reads the setting: 0.5 of the mixer's 128 is 64.
    EXPECT_EQ(Mix_Volume(0, -1), 64);
    EXPECT_TRUE(EndsWithin(audio, once, std::chrono::seconds(3)));

    // The first sound has ended by now, so channel 0 is free again and the volume check below
    // reads this voice's channel.
    const engine::VoiceId looping = audio.Play(loop, 1.0f, true);
    ASSERT_NE(looping, 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // four times its length
    EXPECT_TRUE(audio.IsPlaying(looping));
    audio.SetVolume(looping, 0.25f);
    EXPECT_EQ(Mix_Volume(0, -1), 32);
    audio.Stop(looping);
    EXPECT_FALSE(audio.IsPlaying(looping));
}

TEST_F(MixerAudioTest, AStaleVoiceDoesNotControlANewerSoundOnTheSameChannel)
{
    host::sdl::MixerAudio audio;
    ASSERT_TRUE(audio.IsOpen());
    // Looped below, so the second voice cannot run out by itself while it is being checked.
    const engine::AudioClip clip = Clip("vlx_reuse", 1.0);
    const engine::VoiceId first = audio.Play(clip, 1.0f, true);
    audio.Stop(first);
    const engine::VoiceId second = audio.Play(clip, 1.0f, true);
    ASSERT_NE(second, 0u);
    ASSERT_NE(second, first);
    EXPECT_EQ(Mix_Playing(0), 1);  // the same, first free channel

    // The old id must no longer reach channel 0. If it did, this Stop would end the second voice
    // and the next call would leave the channel at volume 0.
    audio.Stop(first);
    audio.SetVolume(first, 0.0f);
    EXPECT_FALSE(audio.IsPlaying(first));
    EXPECT_TRUE(audio.IsPlaying(second));
    EXPECT_EQ(Mix_Volume(0, -1), MIX_MAX_VOLUME);
    audio.Stop(second);
}

TEST_F(MixerAudioTest, VolumeMapsOntoTheMixersScale)
{
    // Values outside 0..1 are clamped to the ends of the scale; 0.01 gives 1.28, which becomes 1,
    // so a faint sound is not silenced.
    const std::vector<std::pair<float, int>> cases{{0.0f, 0},   {0.5f, 64},  {1.0f, 128},
                                                   {-0.5f, 0}, {2.0f, 128}, {0.01f, 1}};
    for (const auto& [volume, mixer] : cases) {
        EXPECT_EQ(host::sdl::MixerAudio::MixerVolume(volume), mixer) << volume;
    }
}

TEST_F(MixerAudioTest, AnUnopenableDriverFallsBackToTheSilentOne)
{
    // The disk driver cannot write into a folder that does not exist, as a machine without a
    // sound card cannot open its device.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/nonexistent-folder/out.raw", 1);
    {
        // The inner scope closes this mixer before the driver settings are put back.
        host::sdl::MixerAudio audio;
        EXPECT_TRUE(audio.IsOpen());
        EXPECT_STREQ(SDL_GetCurrentAudioDriver(), "dummy");
        EXPECT_NE(audio.Play(Clip("vlx_fallback", 0.05), 1.0f, false), 0u);
    }
    // The hint and the environment variable steer the same SDL setting, so both are restored;
    // otherwise later tests in this process could open another driver.
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("SDL_DISKAUDIOFILE");
}

TEST_F(MixerAudioTest, AClipThatCannotBeDecodedDoesNotPlay)
{
    host::sdl::MixerAudio audio;
    engine::LogCapture log;
    const engine::AudioClip missing{"Gone", "/nonexistent/Gone.wav", nullptr};
    // A failed load gives 0, the same answer as the recorder's for an unreadable clip.
    EXPECT_EQ(audio.Play(missing, 1.0f, false), 0u);
    EXPECT_TRUE(log.ContainsError("Could not load the sound /nonexistent/Gone.wav"));
}

}  // namespace
