#include "app/InputScript.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

namespace {

TEST(InputScriptTest, LinesComeDueInTimeOrder)
{
    std::string error;
    // The 6 s key stands before the 2.5 s tap, so the tap coming out first shows that time
    // decides, not position.
    auto script = InputScript::Parse("# boot, then agree\n6 key S\n\n2.5 tap 540 960\n6 screenshot a.png\n", "s", error);
    ASSERT_TRUE(script) << error;
    EXPECT_TRUE(script->TakeDue(2.4).empty());
    const auto tap = script->TakeDue(150 * (1.0 / 60.0));  // 2.5 s as the fixed clock sums it
    ASSERT_EQ(tap.size(), 1u);
    EXPECT_EQ(tap[0].kind, InputScriptLine::Kind::Tap);
    EXPECT_FLOAT_EQ(tap[0].x, 540);
    EXPECT_FLOAT_EQ(tap[0].y, 960);
    const auto later = script->TakeDue(10);
    // Both lines are due at 6 s and keep their written order.
    ASSERT_EQ(later.size(), 2u);
    EXPECT_EQ(later[0].text, "S");
    EXPECT_EQ(later[1].kind, InputScriptLine::Kind::Screenshot);
    EXPECT_TRUE(script->Done());
}

TEST(InputScriptTest, BadLinesNameTheirPlace)
{
    // The second case opens with an empty line, which still counts, hence s:2.
    const std::pair<const char*, const char*> cases[] = {
        {"1 tap 5\n", "s:1: a tap needs x and y"},
        {"\nx key S\n", "s:2: expected"},
        {"1 jump\n", "s:1: unknown input \"jump\""},
        {"-1 key S\n", "s:1: expected"},
        {"1 key\n", "s:1: a key line needs"},
    };
    for (const auto& [text, expected] : cases) {
        std::string error;
        EXPECT_FALSE(InputScript::Parse(text, "s", error));
        EXPECT_NE(error.find(expected), std::string::npos) << error;
    }
}

// A script and its screenshots are files of the run's own: a FIFO would hang the run, a device
// would be read without end or fed a picture, a folder would be replaced.
TEST(InputScriptTest, OnlyRegularFilesAreReadOrWritten)
{
    const TempDir dir;
    const std::filesystem::path fifo = dir.Path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::ofstream(dir.Path() / "old.png") << "an older picture";
    const struct {
        std::string script;  // a file to load, or the text of a script when it holds a newline
        std::string expected;  // in the error; empty: loaded
    } cases[] = {
        {"/dev/zero", "cannot read the script: /dev/zero is a device, not a regular file"},
        {fifo.string(), "is a FIFO, not a regular file"},
        {dir.Path().string(), "is a directory, not a regular file"},
        {"1 key S\n2 screenshot /dev/null\n", ":2: the screenshot /dev/null is a device, not a regular file"},
        {"1 screenshot " + fifo.string() + "\n", ":1: the screenshot " + fifo.string() + " is a FIFO"},
        {"1 screenshot " + dir.Path().string() + "\n", ":1: the screenshot " + dir.Path().string() + " is a directory"},
        {"1 screenshot " + (dir.Path() / "new.png").string() + "\n", ""},
        {"1 screenshot " + (dir.Path() / "old.png").string() + "\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        std::filesystem::path file = c.script;
        if (c.script.find('\n') != std::string::npos) {
            file = dir.Path() / "script.txt";
            std::ofstream(file) << c.script;
        }
        std::string error;
        const auto script = InputScript::Load(file, error);
        EXPECT_EQ(script.has_value(), c.expected.empty()) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

}  // namespace
