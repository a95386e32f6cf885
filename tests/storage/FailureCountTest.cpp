// The failure counts the status report carries: each kind under the name the maker's server
// reads, counts from many threads at once all kept, and a Take that starts the next report's
// counts from nothing.

#include "storage/FailureCount.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(FailureCountTest, CountsFromManyThreadsAreTakenByNameAndStartAgain)
{
    FailureCount::Take();
    const std::vector<std::pair<FailureKind, std::string>> kinds{
        {FailureKind::Server, "server"}, {FailureKind::Download, "download"}, {FailureKind::Install, "install"},
        {FailureKind::Run, "run"},       {FailureKind::Board, "board"},       {FailureKind::Storage, "storage"},
        {FailureKind::Report, "report"}};
    constexpr int kThreads = 8;
    constexpr int kEach = 1000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&kinds] {
            for (int i = 0; i < kEach; ++i) {
                for (std::size_t k = 0; k < kinds.size(); ++k) {
                    // The first kind once per round, the next twice, and so on.
                    for (std::size_t n = 0; n <= k; ++n) {
                        FailureCount::Add(kinds[k].first);
                    }
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    const std::map<std::string, int> counts = FailureCount::Take();
    ASSERT_EQ(counts.size(), kinds.size());
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        EXPECT_EQ(counts.at(kinds[k].second), kThreads * kEach * static_cast<int>(k + 1)) << kinds[k].second;
    }

    FailureCount::Add(FailureKind::Board);
    EXPECT_EQ(FailureCount::Take(), (std::map<std::string, int>{{"board", 1}})) << "a kind without failures is left out";
    EXPECT_TRUE(FailureCount::Take().empty());
}

}  // namespace
