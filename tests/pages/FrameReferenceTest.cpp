// The boot page and the warning pages, drawn by the real renderer, against reference pictures
// recorded from the renderer as it drew before it learnt to skip blending, filtering and covered
// fills: what the operator sees must stay the same.

#include "support/LauncherFixture.h"
#include "support/ReferenceImage.h"

#include "engine/Texture.h"
#include "engine/World.h"
#include "host/sdl/HeadlessFrontend.h"
#include "shell/LauncherMainScript.h"

#include <gtest/gtest.h>

namespace {

const std::filesystem::path kReferences = std::filesystem::path(VLX_SOURCE_DIR) / "tests/pages/reference";

// Channel differences up to this are rounding in the blitters, not a changed picture.
constexpr int kTolerance = 2;
constexpr double kAllowedFraction = 0.0005;

// The first drawing of a frame, and a repeat that uses what the renderer kept from the first
// (uploaded and stretched pictures), must both look as recorded.
void ExpectMatches(LauncherFixture& launcher, const char* reference)
{
    for (const char* drawing : {"first", "repeated"}) {
        const std::shared_ptr<engine::Texture> frame = launcher.Frontend().Capture(launcher.World());
        ASSERT_TRUE(frame);
        const ReferenceComparison comparison = CompareWithReference(*frame, kReferences / reference, kTolerance);
        EXPECT_TRUE(comparison.Matches(kAllowedFraction)) << drawing << " drawing: " << comparison.message;
    }
}

TEST(FrameReferenceTest, StartUpPagesLookAsRecorded)
{
    LauncherFixture launcher;
    launcher.RunFor(8.0);
    ASSERT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::BOOT);
    ExpectMatches(launcher, "boot-page.png");

    launcher.RunFor(8.0);  // 16 s: the first warning page
    ASSERT_EQ(LauncherMainScript::eGAME_STATE, GAME_STATE::WARNING);
    ExpectMatches(launcher, "warning-first-page.png");

    launcher.RunFor(7.0);  // 23 s: the last page with its buttons
    ExpectMatches(launcher, "warning-last-page.png");
}

}  // namespace
