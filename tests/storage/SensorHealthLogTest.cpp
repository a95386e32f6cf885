// The health document and the figures of a day: the 95th percentile and mean worked out by hand,
// days that merge when stored in several writes, the 90-day cap dropping the oldest days, a damaged
// document moved aside, and records that are not days left out.

#include "StorageFixture.h"

#include "storage/SensorHealthLog.h"
#include "storage/SensorHealthWriter.h"

#include <fstream>

namespace {

SensorHealthDay DayWith(std::int64_t number, int shots, int missing, std::vector<double> residuals)
{
    SensorHealthDay day;
    day.nDay = number;
    for (SensorHealthFigures& sensor : day.sensors) {
        sensor.nShots = shots;
        sensor.nMissing = missing;
        for (const double residual : residuals) {
            sensor.AddResidual(residual);
        }
    }
    return day;
}

TEST(SensorHealthFigures, PercentileAndMeanWorkedOutByHand)
{
    struct Case {
        int small;            // residuals of 1.2 counts (the bin 1.0 to 1.5)
        int large;            // residuals of -30 counts (the bin 30.0 to 30.5)
        double p95, mean;
    };
    const Case cases[] = {
        {19, 1, 1.5, (19 * 1.2 - 30) / 20},  // 95 % of 20 is 19: the 19 small ones
        {18, 2, 30.5, (18 * 1.2 - 60) / 20}, // the 19th is a large one
        {1, 0, 1.5, 1.2},
    };
    for (const Case& c : cases) {
        SensorHealthFigures figures;
        for (int i = 0; i < c.small; ++i) {
            figures.AddResidual(1.2);
        }
        for (int i = 0; i < c.large; ++i) {
            figures.AddResidual(-30);
        }
        EXPECT_DOUBLE_EQ(*figures.P95Residual(), c.p95) << c.small << " + " << c.large;
        EXPECT_NEAR(*figures.MeanResidual(), c.mean, 1e-9) << c.small << " + " << c.large;
    }
    EXPECT_FALSE(SensorHealthFigures{}.P95Residual());
    EXPECT_FALSE(SensorHealthFigures{}.MissingRate());
    // A residual beyond the histogram still counts, in its last bin.
    SensorHealthFigures huge;
    huge.AddResidual(1e9);
    EXPECT_EQ(huge.histogram.size(), SensorHealthFigures::kBins);
}

class SensorHealthLogTest : public StorageFixture {
protected:
    std::filesystem::path Document() const { return SensorHealthLog::DocumentPath(); }
};

TEST_F(SensorHealthLogTest, DaysMergeAcrossWritesInAnEncryptedDocument)
{
    EXPECT_EQ(Document(), ZRFileManager::OutputDir() / "health.bin");
    EXPECT_EQ(SensorHealthLog::Read(Document()).status, SensorHealthLog::Loaded::Status::Missing);
    SensorHealthDay first = DayWith(20800, 10, 1, {0.2, 0.7});
    first.AddTemperature(21.5);
    SensorHealthDay second = DayWith(20800, 5, 2, {40});
    second.AddTemperature(19.0);
    second.sensors[2].nErrors = 1;
    ASSERT_TRUE(SensorHealthLog::Merge(Document(), {first}));
    ASSERT_TRUE(SensorHealthLog::Merge(Document(), {second, DayWith(20799, 3, 0, {})}));
    EXPECT_EQ(ReadPlain(Document()).find("shots"), std::string::npos) << "stored encrypted";

    const SensorHealthLog::Loaded loaded = SensorHealthLog::Read(Document());
    ASSERT_EQ(loaded.status, SensorHealthLog::Loaded::Status::Ok);
    ASSERT_EQ(loaded.days.size(), 2u);
    EXPECT_EQ(loaded.days[0].nDay, 20799) << "oldest first";
    const SensorHealthDay& day = loaded.days[1];
    EXPECT_EQ(day.fTempMin, 19.0);
    EXPECT_EQ(day.fTempMax, 21.5);
    EXPECT_EQ(day.sensors[0].nShots, 15);
    EXPECT_EQ(day.sensors[0].nMissing, 3);
    EXPECT_EQ(day.sensors[0].nResiduals, 3);
    // 0.2 in bin 0, 0.7 in bin 1, 40 in bin 80 (bins of half a count).
    ASSERT_EQ(day.sensors[0].histogram.size(), 81u);
    EXPECT_EQ(day.sensors[0].histogram[0], 1);
    EXPECT_EQ(day.sensors[0].histogram[1], 1);
    EXPECT_EQ(day.sensors[0].histogram[80], 1);
    EXPECT_EQ(day.sensors[2].nErrors, 1);
    EXPECT_EQ(day.sensors[1].nErrors, 0);
}

TEST_F(SensorHealthLogTest, TheCapKeepsTheNewest90Days)
{
    std::vector<SensorHealthDay> days;
    for (int i = 0; i < 95; ++i) {
        days.push_back(DayWith(20000 + i, 1, 0, {}));
    }
    ASSERT_TRUE(SensorHealthLog::Write(Document(), days));
    std::vector<SensorHealthDay> kept = SensorHealthLog::Read(Document()).days;
    ASSERT_EQ(kept.size(), 90u);
    EXPECT_EQ(kept.front().nDay, 20005);
    EXPECT_EQ(kept.back().nDay, 20094);

    // A new day pushes out the oldest; a day already stored is added to and pushes nothing.
    ASSERT_TRUE(SensorHealthLog::Merge(Document(), {DayWith(20095, 1, 0, {}), DayWith(20050, 4, 0, {})}));
    kept = SensorHealthLog::Read(Document()).days;
    ASSERT_EQ(kept.size(), 90u);
    EXPECT_EQ(kept.front().nDay, 20006);
    EXPECT_EQ(kept.back().nDay, 20095);
    EXPECT_EQ(kept[20050 - 20006].sensors[3].nShots, 5);
}

TEST_F(SensorHealthLogTest, DamagedDocumentsAndRecordsThatAreNotDays)
{
    // Not a health document at all: moved aside, a new one started.
    ASSERT_TRUE(ZRFileManager::Write(Document(), Json{{"runs", Json::array()}}));
    EXPECT_EQ(SensorHealthLog::Read(Document()).status, SensorHealthLog::Loaded::Status::Damaged);
    ASSERT_TRUE(SensorHealthLog::Merge(Document(), {DayWith(20800, 1, 0, {})}));
    std::filesystem::path aside = Document();
    aside += ".damaged";
    EXPECT_TRUE(std::filesystem::exists(aside));
    EXPECT_EQ(SensorHealthLog::Read(Document()).days.size(), 1u);

    // Records with a missing rate above one, a histogram that does not add up, a negative count
    // or three sensors are left out; the good one stays.
    const Json sensor = {{"shots", 2}, {"missing", 0}, {"errors", 0}, {"residuals", 1}, {"residual_sum", 0.5},
                         {"histogram", {1}}};
    Json tooMany = sensor;
    tooMany["missing"] = 3;
    Json unbalanced = sensor;
    unbalanced["histogram"] = {2};
    Json negative = sensor;
    negative["errors"] = -1;
    const auto record = [](std::int64_t day, const Json& s) { return Json{{"day", day}, {"sensors", {s, s, s, s}}}; };
    Json days = {record(1, sensor), record(2, tooMany), record(3, unbalanced), record(4, negative),
                 Json{{"day", 5}, {"sensors", {sensor, sensor, sensor}}}};
    ASSERT_TRUE(ZRFileManager::Write(Document(), Json{{"days", days}}));
    const SensorHealthLog::Loaded loaded = SensorHealthLog::Read(Document());
    ASSERT_EQ(loaded.status, SensorHealthLog::Loaded::Status::Ok);
    ASSERT_EQ(loaded.days.size(), 1u);
    EXPECT_EQ(loaded.days[0].nDay, 1);
}

TEST_F(SensorHealthLogTest, TheWriterAddsUpWhatItIsHandedAndWritesOnFlushAndAtTheEnd)
{
    {
        // An interval far longer than the test: only Flush and the end write.
        SensorHealthWriter writer([this] { return Document(); }, std::chrono::hours(1));
        for (int i = 0; i < 3; ++i) {
            writer.Add(DayWith(20800, 1, 0, {0.3}));
        }
        writer.Flush();
        ASSERT_EQ(SensorHealthLog::Read(Document()).days.at(0).sensors[0].nShots, 3);
        writer.Add(DayWith(20801, 2, 1, {}));
    }
    const auto days = SensorHealthLog::Read(Document()).days;
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(days[1].sensors[1].nMissing, 1);
}

}  // namespace
