/*
 * Checks the parsers that turn raw device text into messages, values and shot positions, without a
 * link or a port. Sensor text goes through Validate, which gathers pieces until they form a JSON
 * object; the kind tests and GetTemp read that object and keep results in static atomics, and
 * ToPosition gives its channel counts to the solver. The buffer and the values are static and
 * outlast a single call, so the order of calls matters: partial text is dropped before each parser
 * test, and some table rows expect what an earlier row left behind.
 */
#include "DeviceTestSupport.h"

#include "device/ZRSerialMsgKeypad.h"
#include "device/ZRSerialMsgSensor.h"
#include "solver/KestrionMath.h"

#include <cmath>

namespace {

using Json = nlohmann::ordered_json;
using devicetest::DeviceWorld;

class SensorParserTest : public ::testing::Test {
protected:
    void SetUp() override { ZRSerialMsgSensor::DropPartial(); }
};

TEST_F(SensorParserTest, CollectsFragmentsUntilOneEndsWithABrace)
{
    // The cut falls inside a number: the 3 at the end here and the 4 that opens the next piece
    // must become 34, so the pieces have to be joined before anything is parsed.
    EXPECT_FALSE(ZRSerialMsgSensor::Validate(R"({"C1":12,"C2":3)"));
    EXPECT_FALSE(ZRSerialMsgSensor::Validate(R"(4,"C3")"));
    std::string text;
    // The optional second argument receives the joined text as it arrived.
    const auto json = ZRSerialMsgSensor::Validate(R"(:5,"C4":6})", &text);
    ASSERT_TRUE(json);
    EXPECT_EQ(text, R"({"C1":12,"C2":34,"C3":5,"C4":6})");
    EXPECT_EQ((*json)["C2"], 34);
    // Taken once: the buffer is empty again.
    EXPECT_FALSE(ZRSerialMsgSensor::Validate("}"));
}

TEST_F(SensorParserTest, BadInputCostsOnlyItsOwnMessage)
{
    // Not JSON: dropped with what was buffered.
    EXPECT_FALSE(ZRSerialMsgSensor::Validate(R"({"C1":1,"C2")"));
    // The closing brace completes the message, and the joined text fails to parse. The good
    // message after it is accepted only because the failed text was emptied from the buffer.
    EXPECT_FALSE(ZRSerialMsgSensor::Validate(R"(:x})"));
    EXPECT_TRUE(ZRSerialMsgSensor::Validate(R"({"DEV":424})"));
    // Noise before a frame, or the tail of a lost message, is no message and is not kept.
    EXPECT_FALSE(ZRSerialMsgSensor::Validate("~#\x01"));
    // This tail ends with a brace but has no opening one, so it cannot be a message. On the next
    // line the noise stands before a whole object and is skipped.
    EXPECT_FALSE(ZRSerialMsgSensor::Validate(R"("C4":9})"));
    EXPECT_TRUE(ZRSerialMsgSensor::Validate(R"(~#{"DEV":424})"));
    // A torn message does not take the next good one along.
    EXPECT_FALSE(ZRSerialMsgSensor::Validate(R"({"C1":1,"C2":)"));
    // Simply joined, the text would be {"C1":1,"C2":{"E1":15}, which is one brace short. The new
    // message has to come out alone, with E1 as its first member.
    const auto next = ZRSerialMsgSensor::Validate(R"({"E1":15})");
    ASSERT_TRUE(next);
    EXPECT_TRUE(ZRSerialMsgSensor::IsE1(&*next));
    // A line error drops the partial message.
    EXPECT_FALSE(ZRSerialMsgSensor::Validate(R"({"C1":1,"C2":)"));
    ZRSerialMsgSensor::DropPartial();
    // Had the partial text survived, this tail would have completed it to a valid object.
    EXPECT_TRUE(ZRSerialMsgSensor::Validate(R"(,"C2":2})") == std::nullopt);
    EXPECT_TRUE(ZRSerialMsgSensor::Validate(R"({"DEV":1})"));
    // Empty data, and JSON that is not an object.
    EXPECT_FALSE(ZRSerialMsgSensor::Validate(""));
    EXPECT_FALSE(ZRSerialMsgSensor::Validate("{[1]}"));
}

TEST_F(SensorParserTest, OversizedAndDeeplyNestedMessagesAreDropped)
{
    // The opening {"KEY":" takes 8 bytes, so the unfinished message is already 8 bytes above the
    // limit.
    std::string huge = R"({"KEY":")" + std::string(ZRSerialMsgSensor::kMaxMessageBytes, 'a');
    EXPECT_FALSE(ZRSerialMsgSensor::Validate(huge));
    // This piece would close the oversized message if it were still buffered. Getting nothing
    // shows that it was dropped when it grew too long, not merely held back.
    EXPECT_FALSE(ZRSerialMsgSensor::Validate(R"("})"));
    EXPECT_TRUE(ZRSerialMsgSensor::Validate(R"({"DEV":424})"));

    // The object itself is the first level, so depth - 1 arrays go inside it: nested(3) gives
    // {"KEY":[[]]}. The two calls below test the limit itself and one level more.
    auto nested = [](int depth) {
        return R"({"KEY":)" + std::string(static_cast<std::size_t>(depth - 1), '[') +
               std::string(static_cast<std::size_t>(depth - 1), ']') + "}";
    };
    EXPECT_TRUE(ZRSerialMsgSensor::Validate(nested(ZRSerialMsgSensor::kMaxNesting)));
    EXPECT_FALSE(ZRSerialMsgSensor::Validate(nested(ZRSerialMsgSensor::kMaxNesting + 1)));
    // Brackets inside strings do not count.
    EXPECT_TRUE(ZRSerialMsgSensor::Validate(R"({"KEY":"[[[[[[[[[[[[{{{{{{{{{\"]"})"));
    // A crafted message far deeper than a stack could take, delivered in pieces.
    for (int i = 0; i < 400; ++i) {
        ZRSerialMsgSensor::Validate(i == 0 ? R"({"KEY":)" + std::string(9, '[') : std::string(9, '['));
    }
    EXPECT_FALSE(ZRSerialMsgSensor::Validate("]}"));
}

TEST_F(SensorParserTest, MembersByPositionAndTheKindTests)
{
    // ordered_json keeps members in the order they were written, which lookup by position relies
    // on: HC is 0, x is 1 and s is 2. A json type that sorts its names would break this.
    const Json json = Json::parse(R"({"HC":"17","x":2.5,"s":true})");
    EXPECT_EQ(ZRSerialMsgSensor::GetKey(&json, 1), "x");
    EXPECT_EQ(ZRSerialMsgSensor::GetValue(&json, 0), "17");
    EXPECT_EQ(ZRSerialMsgSensor::GetValue(&json, 1), "2.5");
    EXPECT_EQ(ZRSerialMsgSensor::GetValue(&json, 2), "true");
    // Position 3 is one past the last member and gives nothing; a null pointer is answered in the
    // same way.
    EXPECT_FALSE(ZRSerialMsgSensor::GetKey(&json, 3));
    EXPECT_FALSE(ZRSerialMsgSensor::GetValue(nullptr, 0));
    EXPECT_FALSE(ZRSerialMsgSensor::IsHitCount(nullptr));

    struct Case {
        const char* text;
        bool (*test)(const Json*);
        bool expected;
        // The static value that the kind test writes. It is compared for refused messages too, to
        // show that they leave it alone.
        std::atomic<int>* field;
        int value;
    };
    // The order of the rows matters. The second row stores 424, and the later refused DEV rows
    // expect to find it still there; ERR and RESET likewise keep their 3 and 2.
    const Case cases[] = {
        {R"({"DEV":423})", &ZRSerialMsgSensor::IsDev, true, &ZRSerialMsgSensor::nDevVer, 423},
        {R"({"DEV":"424"})", &ZRSerialMsgSensor::IsDev, true, &ZRSerialMsgSensor::nDevVer, 424},
        {R"({"E1":" +7 "})", &ZRSerialMsgSensor::IsE1, true, &ZRSerialMsgSensor::nSensorErrorCode, 7},
        {R"({"ERR":3})", &ZRSerialMsgSensor::IsERR, true, &ZRSerialMsgSensor::nErrorCode, 3},
        {R"({"RESET":2})", &ZRSerialMsgSensor::IsResetCode, true, &ZRSerialMsgSensor::nResetCode, 2},
        // Values that do not convert to an int end the message and record nothing.
        {R"({"DEV":4.5})", &ZRSerialMsgSensor::IsDev, false, &ZRSerialMsgSensor::nDevVer, 424},
        {R"({"ERR":"9999999999"})", &ZRSerialMsgSensor::IsERR, false, &ZRSerialMsgSensor::nErrorCode, 3},
        // Names compare exactly and only the first member counts.
        {R"({"dev":1})", &ZRSerialMsgSensor::IsDev, false, &ZRSerialMsgSensor::nDevVer, 424},
        {R"({"T":1,"RESET":5})", &ZRSerialMsgSensor::IsResetCode, false, &ZRSerialMsgSensor::nResetCode, 2},
    };
    for (const Case& c : cases) {
        const Json parsed = Json::parse(c.text);
        EXPECT_EQ(c.test(&parsed), c.expected) << c.text;
        EXPECT_EQ(c.field->load(), c.value) << c.text;
    }
    const Json key = Json::parse(R"({"KEY":"PA-24"})");
    EXPECT_TRUE(ZRSerialMsgSensor::IsKey(&key));
    EXPECT_FALSE(ZRSerialMsgSensor::IsHitCount(&key));
}

TEST_F(SensorParserTest, TemperatureAndItsErrorFlag)
{
    struct Case {
        const char* text;
        // No value means that the message is dropped. An unreadable temperature gives 0.0 instead,
        // with the flag raised.
        std::optional<double> result;
        double tempAfter;
        bool flag;
    };
    // Each row starts from the temperature the row before it left. The 21.25 of the second row
    // therefore lasts through the unreadable ones until -40 is accepted, and the last two rows
    // expect the 0 stored just before them.
    const Case cases[] = {
        {R"({"T":23.5})", 23.5, 23.5, false},
        {R"({"T":"21.25"})", 21.25, 21.25, false},
        {R"({"C1":1})", 0.0, 21.25, true},         // missing: the last good value stays
        {R"({"T":"warm"})", 0.0, 21.25, true},      // does not convert
        {R"({"T":"1e999"})", 0.0, 21.25, true},     // out of range
        // Outside the sensor's physical range (-40 to +85 degrees): unreadable as well.
        {R"({"T":1e308})", 0.0, 21.25, true},
        {R"({"T":-273.15})", 0.0, 21.25, true},
        {R"({"T":"1e23"})", 0.0, 21.25, true},
        {R"({"T":85.01})", 0.0, 21.25, true},
        {R"({"T":-40.5})", 0.0, 21.25, true},
        {R"({"T":-40})", -40.0, -40.0, false},
        {R"({"T":85})", 85.0, 85.0, false},
        {R"({"T":"21.25"})", 21.25, 21.25, false},
        {R"({"T":0})", 0.0, 0.0, true},             // exactly 0: used, but flagged
        {R"({"T":"nan"})", std::nullopt, 0.0, false},  // not finite: the message is dropped
        {R"({"T":"-inf"})", std::nullopt, 0.0, false},
    };
    ZRSerialMsgSensor::temp = 20;
    for (const Case& c : cases) {
        // Cleared for each row, so that a raised flag can come only from that row's message.
        ZRSerialMsgSensor::bIsCheckTempError = false;
        const Json json = Json::parse(c.text);
        EXPECT_EQ(ZRSerialMsgSensor::GetTemp(&json), c.result) << c.text;
        EXPECT_EQ(ZRSerialMsgSensor::temp.load(), c.tempAfter) << c.text;
        EXPECT_EQ(ZRSerialMsgSensor::bIsCheckTempError.load(), c.flag) << c.text;
    }
}

TEST(SensorRoundingTest, NearestPixelWithTiesToEven)
{
    // A tie goes to the even neighbour: 540.5 falls to 540 while 541.5 rises to 542. Rounding
    // halves up would give 541 for the first.
    const std::pair<double, double> cases[] = {{540.5, 540}, {541.5, 542}, {-2.5, -2}, {100.5, 100},
                                               {3.5, 4},     {2.4999, 2},  {-7.6, -8}};
    for (const auto& [value, rounded] : cases) {
        EXPECT_EQ(ZRSerialMsgSensor::RoundPixel(value), rounded) << value;
    }
}

class ShotPositionTest : public ::testing::Test {
protected:
    DeviceWorld world;

    // What the solver gives for these counts, solved on a fresh copy with the same profile.
    static std::array<double, 2> Expected(const std::string& profile, std::array<int, 4> solverCounts, double temp,
                                          int inch, int subType)
    {
        // A separate solver, so that nothing kept from an earlier shot can affect the expected
        // point.
        KestrionMath::NewMath solver;
        solver.SetSetting(ZRFileManager::ReadSensorConfig(profile));
        solver.NewFiguresStart(solverCounts[0], solverCounts[1], solverCounts[2], solverCounts[3], temp, inch, subType);
        const KestrionMath::Coords p = solver.ScreenPoint();
        // Only y changes sign: a solver point of (100.5, 540.5) becomes (100, -540). Ties to even
        // treat both signs alike, so negating before or after rounding gives the same number.
        return {std::nearbyint(p.x), -std::nearbyint(p.y)};
    }
};

TEST_F(ShotPositionTest, ChannelsMustBeTheFirstFourMembersInOrder)
{
    world.SetScreen(2);
    // Equal to the T of the message and to the temperature given to Expected().
    ZRSerialMsgSensor::temp = 22;
    // Counts may come as text and lose their fraction: "310.9" reaches the solver as 310, not 311.
    // The minute is given as text here and the second as a number.
    const Json good = Json::parse(R"({"C1":"310.9","C2":420,"C3":611,"C4":502,"T":22,"M":"41","S":7})");
    const auto point = ZRSerialMsgSensor::ToPosition(&good);
    ASSERT_TRUE(point);
    EXPECT_EQ(*point, Expected("warning_20", {310, 420, 611, 502}, 22, 2, 0));
    EXPECT_EQ(ZRSerialMsgSensor::nMinute.load(), 41);
    EXPECT_EQ(ZRSerialMsgSensor::nSecond.load(), 7);

    // A shot is refused when a channel is missing, misplaced or does not convert. M and S may be
    // left out, as the next test does, but a bad value in either refuses the shot as well.
    const char* refused[] = {
        R"({"T":22,"C1":310,"C2":420,"C3":611,"C4":502})",  // "C1" at position 1 is compared with "C2"
        R"({"C1":310,"C2":420,"C3":611})",
        R"({"C1":310,"C3":420,"C2":611,"C4":502})",
        R"({"C1":3e10,"C2":420,"C3":611,"C4":502})",        // does not fit an int
        R"({"C1":"inf","C2":420,"C3":611,"C4":502})",
        R"({"C1":"1x","C2":420,"C3":611,"C4":502})",
        R"({"C1":310,"C2":420,"C3":611,"C4":502,"M":"x"})",
        R"({"C1":310,"C2":420,"C3":611,"C4":502,"S":1e12})",
    };
    for (const char* text : refused) {
        const Json json = Json::parse(text);
        EXPECT_FALSE(ZRSerialMsgSensor::ToPosition(&json)) << text;
    }
    EXPECT_FALSE(ZRSerialMsgSensor::ToPosition(nullptr));
}

TEST_F(ShotPositionTest, SwappedPairsAndScreenModels)
{
    // C4 is 0 and the shot is still solved: a count of zero is a valid value, not a missing
    // channel.
    const Json json = Json::parse(R"({"C1":100,"C2":420,"C3":611,"C4":0,"T":25})");
    ZRSerialMsgSensor::temp = 25;

    world.SetScreen(2, "N", true);
    // With SB the solver's a, b, c, d are C3, C4, C1, C2.
    EXPECT_EQ(ZRSerialMsgSensor::ToPosition(&json), Expected("warning_20", {611, 0, 100, 420}, 25, 2, 0));

    // Type 3 reaches the solver as model 2; subtype "A" adds the type A correction.
    world.SetScreen(3, "A");
    EXPECT_EQ(ZRSerialMsgSensor::ToPosition(&json), Expected("warning_24A", {100, 420, 611, 0}, 25, 2, 1));
    world.SetScreen(4);
    // Screen 4 keeps its own number as the model and selects another profile, while the counts
    // stay in their written order.
    EXPECT_EQ(ZRSerialMsgSensor::ToPosition(&json), Expected("warning_27", {100, 420, 611, 0}, 25, 4, 0));
}

TEST(KeypadParserTest, BracesRemovedAndEmptyFramesAreNoMessage)
{
    // Braces are removed wherever they stand, so "{U{D}" gives "UD". Text with nothing left after
    // that, such as "}{", is no message. The last case is one byte above the limit.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"{SM}", "SM"},      {"{}", std::nullopt}, {"", std::nullopt},     {"}{", std::nullopt},
        {"{U{D}", "UD"},     {"{ARCADE}", "ARCADE"}, {"{!0042A7}", "!0042A7"},
        {std::string(ZRSerialMsgKeypad::kMaxMessageBytes + 1, 'U'), std::nullopt},
    };
    for (const auto& [data, keys] : cases) {
        EXPECT_EQ(ZRSerialMsgKeypad::Validate(data), keys) << data;
    }
}

}  // namespace
