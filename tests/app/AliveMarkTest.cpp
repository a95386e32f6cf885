// The launcher's alive mark: written once, when the main loop first reaches WARNING.

#include "app/AliveMark.h"

#include "engine/RegularFile.h"
#include "support/QuietLog.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

TEST(AliveMarkTest, IsWrittenWhenTheWarningsAreReachedAndNotBefore)
{
    TempDir temp;
    QuietLog log;
    const std::filesystem::path file = temp.Path() / "state/alive";
    AliveMark mark(file);
    for (GAME_STATE state : {GAME_STATE::PORTOPEN, GAME_STATE::BOOT, GAME_STATE::NOTICE}) {
        mark.Notice(state);
    }
    EXPECT_FALSE(std::filesystem::exists(file));

    mark.Notice(GAME_STATE::WARNING);
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_TRUE(log.Contains("alive mark written to " + file.string()));

    // Written once: the apply step may remove it meanwhile, a later WARNING does not bring it back.
    std::filesystem::remove(file);
    mark.Notice(GAME_STATE::COMMANDPOST);
    mark.Notice(GAME_STATE::WARNING);
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(AliveMarkTest, AMarkThatCannotBeWrittenIsLoggedAndTheLauncherGoesOn)
{
    TempDir temp;
    QuietLog log;
    // A plain file where the mark's folder should be.
    const std::filesystem::path blocker = temp.Path() / "blocker";
    std::ofstream(blocker) << "x";
    AliveMark mark(blocker / "alive");
    mark.Notice(GAME_STATE::WARNING);
    EXPECT_TRUE(log.ContainsError("the alive mark cannot be written"));
}

}  // namespace
