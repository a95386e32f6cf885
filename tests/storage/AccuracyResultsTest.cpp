// The kept accuracy checks: the summary of five distances (worked by hand), a damaged document
// replaced by its whole entries and the new one, and a document that cannot be read left as it
// is, never replaced by a list that lacks its entries.

#include "StorageFixture.h"
#include "storage/AccuracyResults.h"
#include "support/OtherUser.h"

#include <array>
#include <chrono>

namespace {

using AccuracyResultsTest = StorageFixture;
using Status = LibAES256::Stored::Status;

TEST_F(AccuracyResultsTest, TheSummaryPassesUpToTheToleranceItself)
{
    // 2026-12-24 09:30:00 UTC.
    const auto when = std::chrono::system_clock::time_point(std::chrono::seconds(1798104600));
    const struct {
        std::array<double, AccuracyResult::kPoints> errors;
        double mean;
        double max;
        bool pass;
    } cases[] = {
        {{1, 2, 3, 4, 10}, 4, 10, true},
        {{1, 2, 3, 4, 10.5}, 4.1, 10.5, false},
        {{12, 0, 0, 0, 0}, 2.4, 12, false},  // one point off fails, whatever the mean
    };
    for (const auto& c : cases) {
        const AccuracyResult result = AccuracyResult::FromErrors(when, c.errors, 10);
        EXPECT_EQ(result.time, "2026-12-24T09:30:00Z");
        EXPECT_DOUBLE_EQ(result.meanMm, c.mean);
        EXPECT_EQ(result.maxMm, c.max);
        EXPECT_EQ(result.pass, c.pass) << c.max;
        EXPECT_EQ(result.toleranceMm, 10);
    }
}

TEST_F(AccuracyResultsTest, ADamagedDocumentKeepsItsWholeEntries)
{
    Store(ZRFileManager::AccuracyResultsPath(),
          R"({"results":[{"time":"2026-12-01T08:00:00Z","errors":[1,2,3,3,6],"mean":3,"max":6,"tolerance":10,)"
          R"("pass":true},{"time":"2026-12-02T08:00:00Z","errors":[1,2]},7]})");
    const AccuracyResults::Stored damaged = AccuracyResults::Read();
    EXPECT_EQ(damaged.status, Status::Damaged);
    ASSERT_EQ(damaged.results.size(), 1U);

    ASSERT_TRUE(AccuracyResults::Add(AccuracyResult::FromErrors({}, {2, 2, 2, 2, 2}, 10)));
    const AccuracyResults::Stored repaired = AccuracyResults::Read();
    EXPECT_EQ(repaired.status, Status::Ok) << repaired.reason;
    ASSERT_EQ(repaired.results.size(), 2U);
    EXPECT_EQ(repaired.results[0].time, "2026-12-01T08:00:00Z");
    EXPECT_EQ(repaired.results[1].meanMm, 2);

    // Bytes that are not a stored document at all start a new list.
    std::ofstream(ZRFileManager::AccuracyResultsPath(), std::ios::trunc) << std::string(48, '\x5a');
    ASSERT_TRUE(AccuracyResults::Add(AccuracyResult::FromErrors({}, {3, 3, 3, 3, 3}, 10)));
    ASSERT_EQ(AccuracyResults::Read().results.size(), 1U);
}

TEST_F(AccuracyResultsTest, AnUnreadableDocumentIsNotWrittenOver)
{
    ASSERT_TRUE(AccuracyResults::Add(AccuracyResult::FromErrors({}, {1, 1, 1, 1, 1}, 10)));
    const std::filesystem::path file = ZRFileManager::AccuracyResultsPath();
    const std::string before = ReadPlain(file);
    std::filesystem::permissions(m_dir, std::filesystem::perms::owner_all | std::filesystem::perms::others_read |
                                            std::filesystem::perms::others_exec);
    std::filesystem::permissions(file, std::filesystem::perms::none);

    const int code = RunAsOrdinaryUser([] {
        engine::Log::SetConsoleEnabled(false);
        if (AccuracyResults::Read().status != Status::Unreadable) {
            return 1;
        }
        return AccuracyResults::Add(AccuracyResult::FromErrors({}, {2, 2, 2, 2, 2}, 10)) ? 2 : 0;
    });
    EXPECT_EQ(code, 0);
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(ReadPlain(file), before);
}

}  // namespace
