/*
 * Checks what the launcher shows and plays in answer to the user: touch marks, sounds by group,
 * the self-hiding bullet mark and the pulsing fade. Each test gets a new LauncherFixture, runs its
 * first frame and then calls the components directly. Time passes only through Step and RunFor, so
 * delays are checked by looking just before and just after they end.
 */
#include "support/LauncherFixture.h"

#include "engine/AudioSource.h"
#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/World.h"
#include "host/sdl/RecordingAudio.h"
#include "shell/AudioPlayer.h"
#include "shell/FadeController.h"
#include "shell/InputDisplay.h"
#include "shell/LauncherMainScript.h"
#include "shell/PrefabBulletAnim.h"
#include "storage/Config.h"

#include <gtest/gtest.h>

namespace {

class FeedbackTest : public ::testing::Test {
protected:
    // The main loop is kept idle so that it opens no page meanwhile.
    FeedbackTest()
    {
        // The first frame runs the scene start, which has its own idea of the state, so WAITING is
        // set only after it.
        launcher.Step(1);
        LauncherMainScript::eGAME_STATE = GAME_STATE::WAITING;
    }

    engine::GameObject* Layer() { return InputDisplay::Instance()->Layer(); }
    // New marks are appended, so the last child is the newest. The layer must hold at least one
    // mark, or the index means nothing.
    engine::GameObject* NewestMark() { return Layer()->Child(Layer()->ChildCount() - 1); }

    LauncherFixture launcher;
};

TEST_F(FeedbackTest, MarkPositionFollowsTheScreenCentreAndCanvasScale)
{
    ASSERT_NE(Layer(), nullptr);
    EXPECT_FLOAT_EQ(InputDisplay::Instance()->Scale(), 1.0f);
    // A mark sits at its pixel minus the screen centre (540, 960), with y not flipped: pixel (541,
    // 100) gives (1, -860).
    const std::vector<std::pair<engine::Vector2, engine::Vector3>> cases{
        {{540, 960}, {0, 0, 0}}, {{0, 0}, {-540, -960, 0}}, {{1080, 1920}, {540, 960, 0}}, {{541, 100}, {1, -860, 0}}};
    for (const auto& [pixel, position] : cases) {
        InputDisplay::Instance()->Display(pixel.x, pixel.y);
        EXPECT_EQ(NewestMark()->LocalPosition(), position) << pixel.x << ", " << pixel.y;
    }
    // Display adds a mark and leaves the earlier ones, so the four cases leave four marks.
    EXPECT_EQ(Layer()->ChildCount(), cases.size());
    EXPECT_EQ(NewestMark()->Layer(), Layer()->Layer());
}

TEST_F(FeedbackTest, MarkScaleFollowsTheSettings)
{
    struct Case {
        int type;
        int shotPointSize;
        float scale;
        float inner;  // the first child's scale
    };
    // Without growth (scale 1 or less) the inner mark keeps its own scale of 1.
    const std::vector<Case> cases{{0, 50, 1.0f, 1.0f}, {2, 50, 1.6f, 0.4f}, {1, 50, 0.64f, 1.0f}};
    for (const Case& c : cases) {
        // Both settings are written before Display, because the new mark takes its scale from
        // them. The size stays 50 in the three rows, so the differences come from the type alone.
        Config::Instance()->SetObjectValue("type", c.type);
        Config::Instance()->SetObjectValue("shotpointsize", c.shotPointSize);
        InputDisplay::Instance()->Display(540, 960);
        engine::GameObject* mark = NewestMark();
        EXPECT_NEAR(mark->LocalScale().x, c.scale, 1e-5f) << "type " << c.type;
        EXPECT_NEAR(mark->LocalScale().z, c.scale, 1e-5f);
        ASSERT_GT(mark->ChildCount(), 0U);
        EXPECT_NEAR(mark->Child(0)->LocalScale().x, c.inner, 1e-5f) << "type " << c.type;
    }
}

TEST_F(FeedbackTest, HideTakesTheNewestMarkAfterItsDelayAndClearRemovesAll)
{
    InputDisplay* marks = InputDisplay::Instance();
    marks->Display(100, 100);
    marks->Display(200, 200);
    engine::GameObject* older = Layer()->Child(0);
    engine::GameObject* newest = NewestMark();
    // The routine advances only while frames run. Still shown after 0.15 s and hidden after 0.25
    // s, the mark has a default delay between the two.
    launcher.World().Routines().Start(this, marks->HideObjcet());
    launcher.RunFor(0.15);
    EXPECT_TRUE(newest->ActiveSelf());
    launcher.RunFor(0.1);
    EXPECT_FALSE(newest->ActiveSelf());
    EXPECT_TRUE(older->ActiveSelf());

    // A mark cleared before its delay ends is left alone.
    marks->Display(300, 300);
    // The 0.6 s run passes the 0.5 s delay, so the routine wakes up after its mark has been
    // cleared.
    launcher.World().Routines().Start(this, marks->HideObjcet(0.5));
    marks->Clear();
    launcher.RunFor(0.6);
    EXPECT_EQ(Layer()->ChildCount(), 0U);
}

TEST_F(FeedbackTest, SoundsPlayByGroupWithTheirVolumes)
{
    AudioPlayer* audio = AudioPlayer::Instance();
    // The list of played clips is compared whole below, so earlier sounds must be dropped first.
    launcher.ClearSounds();
    audio->fEffectVolume = 0.5f;
    audio->Play("BGM", "Opening_BGM", false);
    audio->Play("Etc", "Button");
    // An unknown sound or group is skipped without a clip, which is why four Play calls give two
    // played clips.
    audio->Play("Etc", "NoSuchSound");
    audio->Play("NoSuchGroup", "Button");
    audio->SetBGMVolume(0.25f);

    const auto& calls = launcher.Audio().Calls();
    ASSERT_EQ(launcher.PlayedClips(), (std::vector<std::string>{"Opening_BGM", "Button"}));
    EXPECT_EQ(calls.back().kind, host::sdl::AudioCall::Kind::SetVolume);
    EXPECT_EQ(calls.back().clip, "Opening_BGM") << "the volume change goes to the music";
    EXPECT_FLOAT_EQ(calls.back().volume, 0.25f);
    EXPECT_FLOAT_EQ(audio->FindAudioSource("Etc", "Button")->Volume(), 0.5f);
    EXPECT_TRUE(audio->IsPlaying("BGM", "Opening_BGM"));

    // Starting another piece makes it the music; the opening music plays on until stopped.
    audio->Play("BGM", "CommandPost_BGM", true);
    // Only the piece started last follows the music volume: the new one goes to 0.75 while the
    // opening music keeps 0.25.
    audio->SetBGMVolume(0.75f);
    EXPECT_FLOAT_EQ(audio->FindAudioSource("BGM", "CommandPost_BGM")->Volume(), 0.75f);
    EXPECT_FLOAT_EQ(audio->FindAudioSource("BGM", "Opening_BGM")->Volume(), 0.25f);
    EXPECT_TRUE(audio->IsPlaying("BGM", "Opening_BGM"));
    audio->Stop("BGM", "Opening_BGM");
    EXPECT_FALSE(audio->IsPlaying("BGM", "Opening_BGM"));
    EXPECT_TRUE(audio->IsPlaying("BGM", "CommandPost_BGM"));
    EXPECT_TRUE(audio->FindAudioSource("BGM", "CommandPost_BGM")->loop);
}

TEST_F(FeedbackTest, BulletAnimHidesItsMarkAfterItsFirstFrame)
{
    engine::GameObject* mark = launcher.World().CreateObject("Mark", Layer());
    mark->AddComponent<PrefabBulletAnim>();
    // The scale is set as soon as the component is added, before any frame has run.
    EXPECT_EQ(mark->LocalScale(), (engine::Vector3{200, 200, 1}));
    launcher.Step(1);  // its first frame
    launcher.RunFor(0.1);
    EXPECT_TRUE(mark->ActiveSelf());
    // Shown at 0.1 s and hidden at 0.17 s, counted from the first frame.
    launcher.RunFor(0.07);
    EXPECT_FALSE(mark->ActiveSelf());
}

TEST_F(FeedbackTest, FadeControllerPulsesWhileEnabled)
{
    engine::GameObject* picture = launcher.World().CreateObject("Pulse", Layer());
    auto* image = picture->AddComponent<engine::Image>();
    auto* fade = picture->AddComponent<FadeController>();
    fade->fadeInTime = 0.5f;
    fade->fadeOutTime = 1.0f;
    // Switching off and on again makes the fade start with the times set above.
    picture->SetActive(false);
    picture->SetActive(true);
    // Fading in over 0.5 s is 2 per second, so one frame of 1/60 s adds 1/30.
    EXPECT_NEAR(image->color.a, 1.0f / 30.0f, 1e-4f) << "the first step comes with enabling";
    launcher.RunFor(0.25);
    EXPECT_NEAR(image->color.a, 0.5f, 0.04f) << "2 per second, give or take the frame it started in";
    launcher.RunFor(0.5);  // up at 0.5 s, then down at 1 per second
    EXPECT_GT(image->color.a, 0.7f);
    EXPECT_LT(image->color.a, 0.85f);
    // About 1.65 s have passed: alpha reached 0 near 1.5 s and has climbed back to roughly 0.3.
    launcher.RunFor(0.9);  // down to 0 at about 1.5 s, then up again
    EXPECT_LT(image->color.a, 0.5f);
    picture->SetActive(false);
    // Disabling puts the picture back to full alpha, so it is not left half faded.
    EXPECT_FLOAT_EQ(image->color.a, 1.0f);
    launcher.RunFor(0.5);
    EXPECT_FLOAT_EQ(image->color.a, 1.0f) << "no fade runs while disabled";
}

}  // namespace
