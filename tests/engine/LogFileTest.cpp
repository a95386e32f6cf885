// The log file of the deployment settings: a file that cannot be used for appending (a system
// file, a folder, a FIFO, a path below a plain file) is refused with its reason, and the log goes
// on without it; a usable one receives every line.

#include "engine/Log.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace {

TEST(LogFileTest, AFileThatCannotBeAppendedToIsRefusedAndTheLogGoesOn)
{
    const TempDir folder;
    const std::filesystem::path& dir = folder.Path();
    std::ofstream(dir / "plain");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    const std::pair<std::filesystem::path, const char*> cases[] = {
        {"/proc/version", "cannot use /proc/version as the log file"},
        {dir, "not a regular file"},
        {dir / "fifo", "not a regular file"},
        {dir / "plain/launcher.log", "cannot use"},
    };
    for (const auto& [path, expected] : cases) {
        std::string error;
        EXPECT_FALSE(engine::Log::SetFile(path.string(), &error)) << path;
        EXPECT_NE(error.find(expected), std::string::npos) << error;
        engine::Log::Info("still logging");
    }

    const std::filesystem::path good = dir / "logs/launcher.log";
    std::string error;
    ASSERT_TRUE(engine::Log::SetFile(good.string(), &error)) << error;
    engine::Log::Info("a line for the file");
    ASSERT_TRUE(engine::Log::SetFile(""));
    std::ifstream in(good);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("a line for the file"), std::string::npos);
}

}  // namespace
