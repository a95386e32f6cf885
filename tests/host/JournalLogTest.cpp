/*
 * Compares the field lists the journal log builds for three levels, and checks how it decides
 * whether a descriptor is the journal's stream. The first test keeps one log object throughout,
 * because the run id belongs to the object and ends each expected list. The second builds its text
 * from fstat of a real descriptor, so that the right answer holds on whatever machine runs it.
 */
#include "host/JournalLog.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

TEST(JournalLogTest, EachLineCarriesItsPriorityTheProgramAndTheRunsId)
{
    const host::JournalLog journal("vlx-launcher");
    // A run id is 128 random bits, shown as 32 hex digits; two runs never share one.
    ASSERT_EQ(journal.RunId().size(), 32u);
    EXPECT_EQ(journal.RunId().find_first_not_of("0123456789abcdef"), std::string::npos);
    // The second log has the same program name, so an id derived from the name alone would fail
    // here.
    EXPECT_NE(journal.RunId(), host::JournalLog("vlx-launcher").RunId());

    const std::string run = "VLX_RUN_ID=" + journal.RunId();
    // syslog priorities: 6 is info, 4 is warning, 3 is err.
    EXPECT_EQ(journal.Fields(engine::LogLevel::Info, "File Write Ok"),
              (std::vector<std::string>{"MESSAGE=File Write Ok", "PRIORITY=6", "SYSLOG_IDENTIFIER=vlx-launcher", run}));
    EXPECT_EQ(journal.Fields(engine::LogLevel::Warning, "NetworkError"),
              (std::vector<std::string>{"MESSAGE=NetworkError", "PRIORITY=4", "SYSLOG_IDENTIFIER=vlx-launcher", run}));
    EXPECT_EQ(journal.Fields(engine::LogLevel::Error, "File Write Fall"),
              (std::vector<std::string>{"MESSAGE=File Write Fall", "PRIORITY=3", "SYSLOG_IDENTIFIER=vlx-launcher", run}));
}

TEST(JournalLogTest, OnlyTheStreamNamedByTheServiceManagerIsTheJournal)
{
    const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct stat info {};
    ASSERT_EQ(::fstat(fd, &info), 0);
    const std::string device = std::to_string(info.st_dev);
    const std::string inode = std::to_string(info.st_ino);
    // Each wrong text differs from the right one in a single way. The trailing x catches a parser
    // that stops at the last digit.
    const std::pair<std::string, bool> cases[] = {
        {device + ":" + inode, true},
        {device + ":" + std::to_string(info.st_ino + 1), false},  // another file: a terminal, a pipe
        {std::to_string(info.st_dev + 1) + ":" + inode, false},
        {device + ":" + inode + "x", false},
        {device, false},
        {"", false},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(host::JournalLog::IsJournalStream(text.c_str(), fd), expected) << text;
    }
    // getenv gives null for a variable that is not set, so null must count as no journal.
    EXPECT_FALSE(host::JournalLog::IsJournalStream(nullptr, fd));
    ::close(fd);
}

}  // namespace
