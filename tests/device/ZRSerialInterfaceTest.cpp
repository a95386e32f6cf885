/*
 * Checks how the link turns sensor and keypad messages into listener calls, counts and stored
 * shots, with everything on the main thread. A test hands OnRecv a text and the kind of its
 * device; identification takes effect at once, while other records wait in queues until frames
 * run. The fixture's listeners append what they get to vectors, which the tests compare after
 * running enough frames. The sensor's values, such as the firmware version, are static members of
 * the parser, so a version set earlier in a test governs the shots that follow.
 */
#include "DeviceTestSupport.h"

#include "device/ZRSerialRecords.h"
#include "engine/Log.h"

namespace {

using Json = nlohmann::ordered_json;
using devicetest::DeviceWorld;
using devicetest::FakePlugin;

constexpr int kSensor = static_cast<int>(ENUM_SERIAL_TYPE::Sensor);
constexpr int kKeypad = static_cast<int>(ENUM_SERIAL_TYPE::Keypad);
constexpr const char* kShot = R"({"C1":120,"C2":240,"C3":530,"C4":410,"T":24.5,"M":3,"S":4})";

// The link in plugin mode (everything on the main thread) with listeners that record.
class LinkTest : public ::testing::Test {
protected:
    // Declared before the world, which takes its address and must be destroyed first.
    FakePlugin plugin;
    DeviceWorld world {&plugin};
    std::vector<std::pair<float, float>> touches;
    std::vector<std::string> keys;
    std::vector<int> errors;
    std::vector<Json> answers;

    void SetUp() override
    {
        world.SetScreen(2);
        Link().StartA();
        Link().SetCallbackTouchEnded([this](float x, float y) { touches.emplace_back(x, y); });
        Link().SetCallbackKeypadBegan([this](const std::string& k) { keys.push_back(k); });
        Link().SetCallbackErrorCode([this](int code) { errors.push_back(code); });
        Link().SetCallbackJsonData([this](const Json& json) { answers.push_back(json); });
        Frames(1);
    }
    ZRSerialInterface& Link() { return world.Link(); }
    void Frames(int n) { world.World().RunFrames(n); }

    std::vector<std::string> StoredShotLog()
    {
        // Flushing first brings entries not yet written into the file that is read next. If the
        // file cannot be read, the result is an empty list.
        ZRLogManager::Flush();
        const auto text = LibAES256::Read(ZRFileManager::LogFilePath());
        std::vector<std::string> out;
        if (text) {
            const Json document = Json::parse(*text);
            for (const auto& entry : document["log"]) {
                out.push_back(entry.get<std::string>());
            }
        }
        return out;
    }
};

TEST_F(LinkTest, ShotsReachTheTouchListenerOnePerFrameOldestFirst)
{
    // From version 424 on the launcher does not count shots itself, so this test is about delivery
    // alone.
    ZRSerialMsgSensor::nDevVer = 424;
    Link().OnRecv(kShot, kSensor);
    Link().OnRecv(R"({"C1":0,"C2":300,"C3":520,"C4":330,"T":24.5})", kSensor);
    // OnRecv queues the shot without calling the listener; the call comes in a frame.
    ASSERT_TRUE(touches.empty());
    Frames(1);
    ASSERT_EQ(touches.size(), 1u);
    Frames(1);
    ASSERT_EQ(touches.size(), 2u);
    EXPECT_NE(touches[0], touches[1]);

    const Json first = Json::parse(kShot);
    // Both shots carry T 24.5, so solving the first one again after the second still uses the same
    // temperature. The casts below are needed because the listener receives floats.
    const auto expected = ZRSerialMsgSensor::ToPosition(&first);
    EXPECT_EQ(touches[0].first, static_cast<float>((*expected)[0]));
    EXPECT_EQ(touches[0].second, static_cast<float>((*expected)[1]));
    EXPECT_LT(touches[0].second, 0.0f);  // y arrives negated
    EXPECT_EQ(ZRSerialMsgSensor::temp.load(), 24.5);
}

TEST_F(LinkTest, FirmwareBelow424IsCountedByTheLauncher)
{
    Link().OnRecv(R"({"DEV":423})", kSensor);
    EXPECT_TRUE(Link().bIsConnectSensor);
    Link().OnRecv(kShot, kSensor);
    Link().OnRecv(R"({"E1":13})", kSensor);
    // With version 423 the one shot and the one E1 message bring both counts to 1. After the
    // switch to 424 the same kinds of message must leave them there.
    Frames(2);
    EXPECT_EQ(ZRLogManager::GetDetection(), 1);
    EXPECT_EQ(ZRLogManager::GetError(), 1);

    Link().OnRecv(R"({"DEV":424})", kSensor);
    Link().OnRecv(kShot, kSensor);
    Link().OnRecv(R"({"E1":15})", kSensor);
    Frames(2);
    EXPECT_EQ(ZRLogManager::GetDetection(), 1);
    EXPECT_EQ(ZRLogManager::GetError(), 1);
    // Every shot's whole message is kept, whatever the firmware.
    EXPECT_EQ(StoredShotLog(), (std::vector<std::string> {kShot, kShot}));
    // The error listener gets the code under both versions; only the counting depends on the
    // firmware.
    EXPECT_EQ(errors, (std::vector<int> {13, 15}));
}

TEST_F(LinkTest, AnswersGoToTheJsonListenerAndStatusToTheErrorListener)
{
    for (const char* text : {R"({"KEY":"PA-24"})", R"({"HC":120,"EC":3})", R"({"ERR":5})", R"({"RESET":1})"}) {
        Link().OnRecv(text, kSensor);
    }
    Link().OnRecv(R"({"ERR":"bad"})", kSensor);  // ends there: not queued, not a shot
    // Five frames for four expected answers leave room for a wrongly queued fifth one to show up.
    Frames(5);
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(answers[0]["KEY"], "PA-24");
    // EC is the second member, at position 1, and GetValue returns its number as text.
    EXPECT_EQ(ZRSerialMsgSensor::GetValue(&answers[1], 1), "3");
    EXPECT_TRUE(touches.empty());
    // None of these messages has a T member. A raised flag would mean that one of them had been
    // read as a shot.
    EXPECT_FALSE(ZRSerialMsgSensor::bIsCheckTempError);

    // Taken from the queue and dropped while nobody listens.
    Link().SetCallbackErrorCode(nullptr);
    Link().OnRecv(R"({"E1":7})", kSensor);
    Frames(1);
    EXPECT_EQ(Link().PendingCount(), 0u);
    EXPECT_TRUE(errors.empty());
}

TEST_F(LinkTest, ShotWithTemperatureZeroStillLandsAndRaisesTheFlag)
{
    // Zero lies within the accepted range, so the shot is solved with it, yet the flag goes up
    // because 0 may also mean a failed reading.
    Link().OnRecv(R"({"C1":120,"C2":240,"C3":530,"C4":410,"T":0})", kSensor);
    Frames(1);
    EXPECT_EQ(touches.size(), 1u);
    EXPECT_TRUE(ZRSerialMsgSensor::bIsCheckTempError);
    EXPECT_EQ(ZRSerialMsgSensor::temp.load(), 0.0);

    // A shot without four placed channels gives nothing, and is not logged.
    Link().OnRecv(R"({"T":20,"C1":120,"C2":240,"C3":530,"C4":410})", kSensor);
    // With T in front each channel sits one place too late, so both totals must stay at the 1 left
    // by the first shot.
    Frames(2);
    EXPECT_EQ(touches.size(), 1u);
    EXPECT_EQ(StoredShotLog().size(), 1u);
}

TEST_F(LinkTest, KeypadStringsAndIdentification)
{
    Link().OnRecv("{}", kKeypad);
    // The identification sets the flag at once and is not passed on as keys, which is why the list
    // expected below begins with "SLR".
    Link().OnRecv("{ARCADE}", kKeypad);
    EXPECT_TRUE(Link().bIsConnectKeypad);
    Link().OnRecv("{SLR}", kKeypad);
    Link().OnRecv("{!12AB}", kKeypad);
    // A line whose device is not known yet is ignored.
    Link().OnRecv("{U}", static_cast<int>(ENUM_SERIAL_TYPE::None));
    Link().OnRecv(kShot, static_cast<int>(ENUM_SERIAL_TYPE::None));
    Frames(3);
    EXPECT_EQ(keys, (std::vector<std::string> {"SLR", "!12AB"}));
    EXPECT_TRUE(touches.empty());
}

TEST_F(LinkTest, AFailingListenerDoesNotStopItsRoutine)
{
    int calls = 0;
    // Replaces the fixture's listener. It counts before it throws, so a total of 2 shows that the
    // second record was still delivered after the first call failed.
    Link().SetCallbackKeypadBegan([&](const std::string&) {
        ++calls;
        throw std::runtime_error("page fault");
    });
    engine::LogCapture log;
    Link().OnRecv("{U}", kKeypad);
    Link().OnRecv("{D}", kKeypad);
    Frames(2);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(log.ContainsError("keypad listener failed: page fault"));
}

}  // namespace

namespace {

// A burst far longer than a second of frames: only the newest second of it may act, and the drop
// is reported once, however long the burst.
TEST_F(LinkTest, ABurstIsCutToTheNewestSecondOfInputAndReportedOnce)
{
    // In the keypad case the oldest record differs from the rest and can be recognised if it acts.
    // The shots are all alike, so there the number delivered is what counts.
    const struct {
        const char* name;
        int kind;
        std::string first;
        std::string text;
        // A function, not a number, because the vectors are filled after this table has been
        // built.
        std::function<std::size_t()> delivered;
        std::string report;
    } cases[] = {
        {"keypad", kKeypad, "{U}", "{S}", [this] { return keys.size(); }, "keypad queue: 2936 records dropped"},
        {"shots", kSensor, kShot, kShot, [this] { return touches.size(); }, "sensor queue: 2936 records dropped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        keys.clear();
        touches.clear();
        engine::LogCapture log;
        Link().OnRecv(c.first, c.kind);  // the oldest record, which must never act
        // Together with the first record this makes 3000. The reports name 2936 dropped, which
        // leaves 3000 - 2936 = 64 to be delivered.
        for (int i = 1; i < 3000; ++i) {
            Link().OnRecv(c.text, c.kind);
        }
        // 300 frames are far more than the 64 kept records need at one per frame, so the queue is
        // empty when the totals are compared.
        Frames(5 * 60);
        EXPECT_EQ(c.delivered(), ZRSerialInterface::kMaxQueuedRecords);
        EXPECT_EQ(std::count(keys.begin(), keys.end(), "U"), 0);
        std::size_t reports = 0;
        for (const engine::LogLine& line : log.Lines()) {
            reports += line.text.find("records dropped") != std::string::npos ? 1 : 0;
        }
        // One line has to cover the whole burst and carry the full number dropped, not one line
        // per lost record.
        EXPECT_EQ(reports, 1u);
        EXPECT_TRUE(log.ContainsError(c.report));
    }
}

}  // namespace
