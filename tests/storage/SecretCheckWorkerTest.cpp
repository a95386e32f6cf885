// The worker that checks an operator secret beside the frame loop: it answers whether the
// candidate matches any of the hashes, and refuses a second check while one runs, so the answer
// read is always the one of the check started.

#include "storage/SecretCheckWorker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// Polls as the frame loop does; the limit is far beyond any check here.
bool AwaitEnd(const SecretCheckWorker& worker)
{
    for (int poll = 0; poll < 20000 && worker.IsChecking(); ++poll) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return !worker.IsChecking();
}

SecretHash Hash(std::string_view secret)
{
    return *SecretHash::Create(secret, SecretHash::kMinIterations);
}

TEST(SecretCheckWorkerTest, AnswersWhetherAnyHashMatches)
{
    const std::vector<SecretHash> cards = {Hash("04A3B2C1D5"), Hash("0000000001"), Hash("7F7F7F7F7F")};
    const struct {
        const char* candidate;
        std::vector<SecretHash> hashes;
        bool matched;
    } cases[] = {
        {"04A3B2C1D5", cards, true},
        {"7F7F7F7F7F", cards, true},
        {"0000000002", cards, false},
        {"", cards, false},
        {"04A3B2C1D5", {}, false},
    };
    SecretCheckWorker worker;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.candidate);
        ASSERT_TRUE(worker.Start(c.candidate, c.hashes));
        ASSERT_TRUE(AwaitEnd(worker));
        EXPECT_EQ(worker.Matched(), c.matched);
    }
}

TEST(SecretCheckWorkerTest, ASecondCheckWaitsForTheFirstToEnd)
{
    // Five times the device's iterations, written by hand (no secret gives this hash), so the
    // first check is still running when the second is asked for.
    std::string reason;
    const std::optional<SecretHash> slow =
        SecretHash::Parse("pbkdf2-sha256$1000000$00112233445566778899AABBCCDDEEFF$" + std::string(64, 'A'), reason);
    ASSERT_TRUE(slow) << reason;
    SecretCheckWorker worker;
    ASSERT_TRUE(worker.Start("4711", {*slow}));
    EXPECT_TRUE(worker.IsChecking());
    EXPECT_FALSE(worker.Start("4711", {Hash("4711")}));
    ASSERT_TRUE(AwaitEnd(worker));
    EXPECT_FALSE(worker.Matched()) << "the answer is the first check's";

    ASSERT_TRUE(worker.Start("4711", {Hash("4711")}));
    ASSERT_TRUE(AwaitEnd(worker));
    EXPECT_TRUE(worker.Matched());
}

}  // namespace
