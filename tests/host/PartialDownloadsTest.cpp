// The partial files that a killed run leaves beside the installers: found by their name, removed
// at the next start, and nothing else in the folder touched.

#include "HostTestSupport.h"

#include "engine/Log.h"
#include "host/PartialDownloads.h"

#include <cstdlib>
#include <sys/stat.h>

namespace {

using hosttest::FilesBelow;

TEST(PartialDownloadsTest, TheNamesOfPartialFilesAreKnownAndNothingElse)
{
    const std::pair<const char*, bool> names[] = {
        {".game001.apk.part-Ab12Cd", true},
        {".game001.apk.part-Ab12Cd.old", true},
        {".launcher.apk.part-000000", true},
        {"game001.apk", false},
        {"game001.apk.part-Ab12Cd", false},   // not hidden: not ours
        {".game001.apk.part-Ab12C", false},   // five characters
        {".game001.apk.part-Ab12Cde", false}, // seven
        {".game001.apk.part-Ab/2Cd", false},
        {"..part-Ab12Cd", false},             // nothing before ".part-"
        {".game001.apk.old", false},
        {".hidden", false},
    };
    for (const auto& [name, partial] : names) {
        EXPECT_EQ(host::PartialDownloads::IsPartialName(name), partial) << name;
    }
    // The template the client fills is such a name once its six X are replaced.
    std::string made = host::PartialDownloads::TemplateFor("/d/QDV/Temp/game001.apk");
    EXPECT_EQ(made, "/d/QDV/Temp/.game001.apk.part-XXXXXX");
    EXPECT_TRUE(host::PartialDownloads::IsPartialName(std::filesystem::path(made).filename().string()));
}

TEST(PartialDownloadsTest, LeftOversOfAKilledRunAreRemovedAndNothingElse)
{
    TempDir dir;
    const auto folder = dir.Path() / "Temp";
    hosttest::WriteFile(folder / "game001.apk", "a finished installer");
    hosttest::WriteFile(folder / ".game001.apk.part-Ab12Cd", "half an installer");
    hosttest::WriteFile(folder / ".game002.apk.part-Zz99Yy.old", "the installer replaced last time");
    hosttest::WriteFile(folder / "notes.txt", "kept");
    hosttest::WriteFile(dir.Path() / "elsewhere.apk", "what a link points at");
    std::filesystem::create_symlink(dir.Path() / "elsewhere.apk", folder / ".game003.apk.part-Lk00Lk");
    std::filesystem::create_directories(folder / ".game004.apk.part-Dd00Dd" / "inside");
    hosttest::WriteFile(folder / "sub" / ".game005.apk.part-Ab12Cd", "not directly in the folder");

    engine::LogCapture log;
    EXPECT_EQ(host::PartialDownloads::RemoveLeftOvers(folder), 3u);
    EXPECT_EQ(FilesBelow(folder), (std::vector<std::string>{"game001.apk", "notes.txt", "sub/.game005.apk.part-Ab12Cd"}));
    EXPECT_TRUE(std::filesystem::is_directory(folder / ".game004.apk.part-Dd00Dd" / "inside"));
    EXPECT_EQ(hosttest::ReadFile(dir.Path() / "elsewhere.apk"), "what a link points at");
    EXPECT_TRUE(log.Contains((folder / ".game001.apk.part-Ab12Cd").string()));

    // A missing folder (a fresh device) is no error.
    EXPECT_EQ(host::PartialDownloads::RemoveLeftOvers(dir.Path() / "missing"), 0u);
}

}  // namespace
