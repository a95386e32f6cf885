// Pictures of the PIN page from the real renderer: after a wrong PIN with two digits entered on
// the keypad (the one being changed shown, the other hidden), and during a lock-out.

#include "support/LauncherFixture.h"
#include "support/ScreenshotFolder.h"

#include "pages/LauncherUICommandPost.h"
#include "shell/LauncherMainScript.h"
#include "shell/OperatorLock.h"
#include "storage/SecretHash.h"
#include "storage/ZRFileManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

TEST(OperatorLockScreenshotTest, PinPage)
{
    std::string error;
    ASSERT_TRUE(OperatorLock::SetSecrets(SecretHash::Create("4711", SecretHash::kMinIterations)->ToString(), {}, error));
    {
        LauncherFixture::Options options;
        options.existingSettings = true;
        LauncherFixture launcher(options);
        ScreenshotFolder camera(launcher);
        // A device whose lock has been used: without its document the PIN is refused once.
        ASSERT_TRUE(ZRFileManager::Write(ZRFileManager::OutputDir() / "operatorLock.bin", "{\"failures\":0}"));
        launcher.Step(1);
        LauncherMainScript::eGAME_STATE = GAME_STATE::COMMANDPOST;
        LauncherUICommandPost::Instance()->StartShow();
        launcher.OpenInputGate();
        LauncherMainScript* script = launcher.MainScript();
        const auto tap = [&](const std::string& path) {
            const engine::Vector2 at = launcher.ScreenPointOf(path);
            script->OnTouchesEnded(at.x, at.y);
            launcher.Step(2);
        };
        // Frames until the lock's worker has checked the PIN (a pause each, for a busy machine).
        const auto awaitCheck = [&] {
            for (int frame = 0; frame < 20000 && OperatorLock::Instance()->IsChecking(); ++frame) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                launcher.Step(1);
            }
            ASSERT_FALSE(OperatorLock::Instance()->IsChecking());
        };
        script->OnKeypadBegan("SLR");
        launcher.Step(2);
        for (const char* key : {"1", "2", "3", "4", "Ok"}) {
            tap(std::string("Canvas/OperatorLockUIPanel/Pin Pad/Pin Key ") + key);
        }
        awaitCheck();
        for (const char* keys : {"U", "U", "U", "U", "R", "U", "U", "U", "U", "U", "U", "U"}) {
            script->OnKeypadBegan(keys);
        }
        launcher.RunFor(1);  // the marks of the taps fade
        camera.ShootAndCompare("operator-pin.png");

        for (int i = 0; i < 4; ++i) {
            script->OnKeypadBegan("U");
            script->OnKeypadBegan("S");
            awaitCheck();
        }
        launcher.RunFor(12);
        camera.ShootAndCompare("operator-pin-locked-out.png");
    }
    OperatorLock::SetSecrets("", {}, error);
}

}  // namespace
