// The device simulator's commands against what a script or a terminal may hand it: durations that
// are no numbers of seconds, a script that is not a file, lines without end. Each is one error
// line and the simulator goes on; nothing sleeps for ever or grows without bound.

#include "SimCommands.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace {

// GoogleTest builds this fixture anew for each test, so a quit or a failed wait in one test leaves
// nothing behind for the next.
class SimCommandsTest : public ::testing::Test {
protected:
    // Must stay declared above commands: members are built in declaration order, and commands is
    // constructed from this simulator.
    devsim::DeviceSimulator simulator {devsim::DeviceSimulator::Options {}};
    devsim::SimCommands commands {simulator};
};

TEST_F(SimCommandsTest, DurationsAreFiniteSecondsUpToADay)
{
    using Result = devsim::SimCommands::Result;
    // The rows close in on the range from both sides: 86400.5 is half a second too long and -1 is
    // below it, while 0 itself is accepted.
    const struct {
        const char* line;
        Result result;
        const char* message;  // in the message; empty: none
    } cases[] = {
        {"sleep nan", Result::Failed, "sleep: expects seconds (0 to 86400)"},
        {"sleep inf", Result::Failed, "sleep: expects seconds (0 to 86400)"},
        {"sleep 1e300", Result::Failed, "sleep: expects seconds (0 to 86400)"},
        {"sleep 86400.5", Result::Failed, "sleep: expects seconds (0 to 86400)"},
        {"sleep -1", Result::Failed, "sleep: expects seconds (0 to 86400)"},
        {"wait sensor Q nan", Result::Failed, "wait: expects sensor|keypad, the query and optionally seconds (0 to 86400)"},
        {"wait keypad S -inf", Result::Failed, "optionally seconds (0 to 86400)"},
        {"wait sensor Q 1e300", Result::Failed, "optionally seconds (0 to 86400)"},
        {"sleep 0", Result::Done, ""},
        {"sleep 0.01", Result::Done, ""},
        // A valid time that runs out: the launcher is not there to ask.
        {"wait sensor Q 0.01", Result::Failed, "wait: no Q within the time"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::string message;
        // One commands object runs every row, so a refused duration must leave it able to run the
        // next line.
        EXPECT_EQ(commands.Execute(c.line, message), c.result);
        // An empty expected text is found at position 0 of whatever came back, so the Done rows
        // check the result alone.
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
}

TEST_F(SimCommandsTest, AScriptIsReadOnlyAsASmallRegularFile)
{
    const TempDir dir;
    const std::filesystem::path fifo = dir.Path() / "fifo";
    // Nobody ever opens this FIFO for writing, so a plain blocking open for reading would hang the
    // test here instead of failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::filesystem::path large = dir.Path() / "large.txt";
    // The text after the filler adds six bytes to kMaxScriptBytes, which puts the file just over
    // the limit. The temporary stream closes at the end of the statement, so the file is complete
    // before it is read.
    std::ofstream(large) << std::string(devsim::SimCommands::kMaxScriptBytes, '#') << "\nquit\n";
    const std::filesystem::path ends = dir.Path() / "ends.txt";
    // The line after quit would report an error if it ran.
    std::ofstream(ends) << "sleep 0\nquit\nsleep nan\n";
    using Result = devsim::SimCommands::Result;
    const struct {
        std::filesystem::path file;
        Result result;
        std::string error;
    } cases[] = {
        {"/dev/zero", Result::Failed, "cannot read the script: /dev/zero is a device, not a regular file"},
        {fifo, Result::Failed, "is a FIFO, not a regular file"},
        {dir.Path(), Result::Failed, "is a directory, not a regular file"},
        {large, Result::Failed, "is larger than 1048576 bytes"},
        {dir.Path() / "missing.txt", Result::Failed, "cannot open"},
        {ends, Result::Quit, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::ostringstream err;
        EXPECT_EQ(commands.RunScript(c.file, err), c.result);
        EXPECT_NE(err.str().find(c.error), std::string::npos) << err.str();
        // The search above cannot fail for an empty text; this comparison proves that nothing was
        // reported, and so that the script stopped at quit.
        if (c.error.empty()) {
            EXPECT_EQ(err.str(), "");
        }
    }
}

TEST_F(SimCommandsTest, ALineWithoutEndIsSkippedAndTheNextOneRuns)
{
    // The last line has 5000 characters and no newline: the end of the input must end it, and it
    // is still reported.
    std::istringstream in(std::string(10'000'000, '\0') + "\nsleep nan\n" + std::string(5000, 'x'));
    std::ostringstream err;
    EXPECT_TRUE(commands.Run(in, err));
    // The whole output is compared, so each overlong line gives one message however long it is,
    // and the command between them runs in its turn.
    EXPECT_EQ(err.str(), "a line longer than 4096 characters is skipped\n"
                         "sleep: expects seconds (0 to 86400)\n"
                         "a line longer than 4096 characters is skipped\n");
}

}  // namespace
