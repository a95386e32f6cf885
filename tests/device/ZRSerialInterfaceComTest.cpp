// The link manager on the desktop: the port-opening routine finding devices among COM ports
// (pseudo-terminals here, played by the test), and the link's side of a port that fails.
#include "DeviceTestSupport.h"

#include "device/ZRSerial.h"
#include "engine/Log.h"

namespace {

using devicetest::DeviceWorld;
using devicetest::PtyPair;

// A device behind a pseudo-terminal that answers the identification queries it recognises.
class ScriptedDevice {
public:
    // An empty string stands for a query the device does not recognise: Serve() then writes
    // nothing back.
    ScriptedDevice(std::string answerToQ, std::string answerToBraceQ)
        : m_answerToQ(std::move(answerToQ)), m_answerToBraceQ(std::move(answerToBraceQ))
    {
    }
    // Reads what the launcher wrote and answers; called between frames.
    void Serve()
    {
        // One read may hold both queries. For "Q\n{Q}\n" the line end at 1 has no room for three
        // characters before it and counts as the plain query; the one at 5 has "{Q}" at 2 to 4 and
        // gets the braced answer.
        const std::string text = pty.Read();
        received += text;
        for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; ++at) {
            const bool braced = at >= 3 && text.compare(at - 3, 3, "{Q}") == 0;
            const std::string& answer = braced ? m_answerToBraceQ : m_answerToQ;
            if (!answer.empty()) {
                pty.Write(answer);
            }
        }
    }
    // Counts matches that do not overlap, over everything received so far. "Q\n" is not found
    // inside "{Q}\n", because the brace stands between the letter and the line end, so the two
    // queries can be counted apart.
    std::size_t Count(const std::string& what) const
    {
        std::size_t n = 0;
        for (std::size_t at = 0; (at = received.find(what, at)) != std::string::npos; at += what.size()) {
            ++n;
        }
        return n;
    }

    PtyPair pty;
    std::string received;

private:
    std::string m_answerToQ;
    std::string m_answerToBraceQ;
};

class ComLinkTest : public ::testing::Test {
protected:
    // Each device answers one query and stays silent on the other, so a port is identified only if
    // the link sends the query that suits its device.
    ScriptedDevice sensor {R"({"DEV":423})", ""};
    ScriptedDevice keypad {"", "{ARCADE}"};
    // Built in Start(), because a test first has to choose its ports. Being declared after the two
    // devices, it is destroyed before their pseudo-terminals.
    std::unique_ptr<DeviceWorld> world;
    std::vector<std::string> keys;
    std::vector<std::pair<float, float>> touches;

    void Start(std::vector<std::string> ports)
    {
        // Without a plugin the link works through COM ports taken from this list.
        world = std::make_unique<DeviceWorld>(nullptr, host::SerialPortList(std::move(ports), {"COM1"}, false));
        world->SetScreen(2);
        Link().StartA();
        Link().SetCallbackKeypadBegan([this](const std::string& k) { keys.push_back(k); });
        Link().SetCallbackTouchEnded([this](float x, float y) { touches.emplace_back(x, y); });
    }
    ZRSerialInterface& Link() { return world->Link(); }
    // Serves the listed devices before each check of the condition, so an answer can be on its way
    // when the condition is looked at. With an empty list nothing is read from the terminals,
    // which leaves the bytes for the test's own Read() calls.
    bool RunUntil(const std::function<bool()>& condition, std::vector<ScriptedDevice*> devices)
    {
        return world->RunUntil([&] {
            for (ScriptedDevice* device : devices) {
                device->Serve();
            }
            return condition();
        });
    }
};

TEST_F(ComLinkTest, FindsBothDevicesAndNeverOpensCom1)
{
    engine::LogCapture log;
    Start({"COM1", sensor.pty.SlavePath(), keypad.pty.SlavePath()});
    ASSERT_NE(Link().Serial(), nullptr);
    // The reading thread sets a device's flag before its port name and its log line: wait for
    // the line, the last of the three.
    ASSERT_TRUE(RunUntil([&] { return log.Contains("OnRecv sensor") && log.Contains("OnRecv keypad"); },
        {&sensor, &keypad}));
    EXPECT_TRUE(Link().bIsConnectSensor && Link().bIsConnectKeypad);
    EXPECT_EQ(Link().SensorName(), sensor.pty.SlavePath());
    EXPECT_EQ(Link().ArcadeName(), keypad.pty.SlavePath());
    EXPECT_EQ(ZRSerialMsgSensor::nDevVer.load(), 423);
    // Find() gives -1 for a port that has no record.
    EXPECT_EQ(Link().Serial()->Find("COM1"), -1);
    for (const engine::LogLine& line : log.Lines()) {
        EXPECT_EQ(line.text.find("COM1"), std::string::npos) << line.text;
    }
    // Both queries went to the port, in order (the second may still be on its way).
    if (sensor.received.size() < 6) {
        // The two queries make 2 + 4 = 6 bytes. The sensor already answers the first, so the test
        // can get here with only two bytes read.
        sensor.received += sensor.pty.Read(1000);
    }
    EXPECT_EQ(sensor.received, "Q\n{Q}\n");

    // Identified ports carry their device's traffic; commands go by device kind.
    keypad.pty.Write("{SM}");
    sensor.pty.Write(R"({"C1":120,"C2":240,"C3":530,"C4":410,"T":24})");
    ASSERT_TRUE(RunUntil([&] { return !keys.empty() && !touches.empty(); }, {}));
    EXPECT_EQ(keys, (std::vector<std::string> {"SM"}));
    // Firmware 423: the launcher counts. The reading thread hands the count to the main thread,
    // which applies it in the frame after the shot was queued, so the shot may come first.
    EXPECT_TRUE(RunUntil([&] { return ZRLogManager::GetDetection() == 1; }, {}));
    // The first argument picks the device: 1 is the sensor, 2 the keypad, and 0 is expected to
    // reach neither. The exact comparisons below would fail if a command went to the wrong port.
    Link().SendData(1, "S\n");
    Link().SendData(2, "{Q}\n");
    Link().SendData(0, "X\n");
    EXPECT_EQ(sensor.pty.Read(1000), "S\n");
    EXPECT_EQ(keypad.pty.Read(1000), "{Q}\n");
}

TEST_F(ComLinkTest, APortThatFailsNeverKeepsTheNextOneFromBeingFound)
{
    // Replies to the plain query with text that belongs to neither device, so its port is tried
    // and given up.
    ScriptedDevice modem {"OK\r\n", ""};
    const struct {
        const char* name;
        std::vector<std::string> ports;
    } cases[] = {
        {"missing sensor line first", {"/nonexistent/ttyUSB0", keypad.pty.SlavePath()}},
        {"missing sensor line last", {keypad.pty.SlavePath(), "/nonexistent/ttyUSB0"}},
        {"another device first", {modem.pty.SlavePath(), keypad.pty.SlavePath()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        keypad.received.clear();
        Start(c.ports);
        EXPECT_TRUE(RunUntil([&] { return Link().bIsConnectKeypad.load(); }, {&modem, &keypad}));
        EXPECT_EQ(Link().ArcadeName(), keypad.pty.SlavePath());
        EXPECT_FALSE(Link().bIsConnectSensor);
        // The next Start() builds its new world before the old one is released by the assignment.
        // Without this reset two links would hold the keypad's port at the same time.
        world.reset();
    }
}

TEST_F(ComLinkTest, SilentPortIsClosedAfterThreeSecondsAndTriedAgain)
{
    ScriptedDevice silent {"", ""};
    engine::LogCapture log;
    Start({silent.pty.SlavePath()});
    ASSERT_TRUE(RunUntil([&] { return silent.Count("{Q}\n") == 1; }, {&silent}));
    const double asked = world->World().Time();
    ASSERT_TRUE(RunUntil([&] { return log.Contains("CheckingPort timeout"); }, {&silent}));
    const double closed = world->World().Time();
    EXPECT_GT(closed - asked, 3.0);
    EXPECT_LT(closed - asked, 3.1);
    ASSERT_TRUE(RunUntil([&] { return silent.Count("Q\n") == 2; }, {&silent}));
    EXPECT_FALSE(Link().bIsConnectSensor);
    // The second try times out as well; the log said so once.
    ASSERT_TRUE(RunUntil([&] { return silent.Count("Q\n") == 3; }, {&silent}));
    std::size_t timeouts = 0;
    for (const engine::LogLine& line : log.Lines()) {
        timeouts += line.text == "CheckingPort timeout" ? 1 : 0;
    }
    EXPECT_EQ(timeouts, 1u);
}

TEST_F(ComLinkTest, AMissingPortIsRetriedAndReportedOnce)
{
    engine::LogCapture log;
    Start({"/nonexistent/ttyUSB7"});
    world->World().RunFor(5);
    std::size_t reports = 0;
    for (const engine::LogLine& line : log.Lines()) {
        // Adds one for each matching line, so a report repeated on a later try would push the
        // total above 1.
        reports += line.text.find("cannot open /nonexistent/ttyUSB7") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(reports, 1u);
    EXPECT_EQ(Link().Serial()->Count(), 0);
}

TEST_F(ComLinkTest, PortAnsweringSomethingElseIsClosed)
{
    ScriptedDevice modem {"OK\r\n", ""};
    engine::LogCapture log;
    Start({modem.pty.SlavePath()});
    ASSERT_TRUE(RunUntil([&] { return log.Contains("OnRecv fail : OK"); }, {&modem}));
    // The log line can come before the port is gone, because the reading thread does the closing.
    // Hence a second wait and not a direct check.
    ASSERT_TRUE(RunUntil([&] { return Link().Serial()->Count() == 0; }, {&modem}));
    EXPECT_FALSE(Link().bIsConnectSensor);
    EXPECT_FALSE(Link().bIsConnectKeypad);
}

TEST_F(ComLinkTest, InactiveLinkClosesItsPortsAndOpensNone)
{
    Start({sensor.pty.SlavePath()});
    ASSERT_TRUE(RunUntil([&] { return Link().bIsConnectSensor.load(); }, {&sensor}));
    Link().SetActive(false);
    ASSERT_TRUE(RunUntil([&] { return Link().Serial()->Count() == 0; }, {&sensor}));
    // Lets time go on while the link is inactive, so that a port opened again by a later try would
    // show in the count.
    world->World().RunFor(5);
    EXPECT_EQ(Link().Serial()->Count(), 0);
    Link().SetActive(true);
    // Activating the link is enough to have the port opened again; StartA() is not called a second
    // time.
    ASSERT_TRUE(RunUntil([&] { return Link().Serial()->Count() == 1; }, {&sensor}));
}

TEST_F(ComLinkTest, AFailedPortClearsTheFlagOfItsDevice)
{
    Start({sensor.pty.SlavePath(), keypad.pty.SlavePath()});
    ASSERT_TRUE(RunUntil([&] { return Link().bIsConnectSensor && Link().bIsConnectKeypad; }, {&sensor, &keypad}));
    // The capture starts after both devices are found, so it holds just the lines about losing
    // them.
    engine::LogCapture log;
    keypad.pty.CloseMaster();
    // No device is served here: the keypad's master end is closed and the sensor has nothing to
    // answer.
    ASSERT_TRUE(RunUntil([&] { return !Link().bIsConnectKeypad; }, {}));
    EXPECT_TRUE(log.ContainsError("arcade error"));
    EXPECT_TRUE(Link().bIsConnectSensor);
    // A name that matches neither device must change nothing. The call with the sensor's own port
    // then clears its flag and logs the error, although that terminal is still open.
    Link().DisconnectCheck("/not/a/port");
    EXPECT_TRUE(Link().bIsConnectSensor);
    Link().DisconnectCheck(sensor.pty.SlavePath());
    EXPECT_FALSE(Link().bIsConnectSensor);
    EXPECT_TRUE(log.ContainsError("sensor error"));
}

}  // namespace

namespace {

// The keypad burst of the link's own test, sent as one batch on a COM port that never pauses:
// the batch is framed, not thrown away, and only the queue bound drops keys, the oldest first.
TEST_F(ComLinkTest, ABurstWithoutPauseIsFramedAndCutToTheNewestSecond)
{
    engine::LogCapture log;
    Start({keypad.pty.SlavePath()});
    ASSERT_TRUE(RunUntil([&] { return log.Contains("OnRecv keypad"); }, {&keypad}));
    std::string burst = "{U}";  // the oldest key, which must never act
    for (int i = 1; i < 2999; ++i) {
        burst += "{S}";
    }
    burst += "{E}";  // the newest
    ASSERT_TRUE(keypad.pty.WriteAll(burst));
    // The reading thread queues the whole burst before any frame takes a key from the queue.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(RunUntil([&] { return !keys.empty() && keys.back() == "E"; }, {}));
    for (int i = 0; i < 60; ++i) {
        world->World().Frame();
    }
    EXPECT_EQ(keys.size(), ZRSerialInterface::kMaxQueuedRecords);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "U"), 0);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "S"), static_cast<long>(keys.size()) - 1);
    EXPECT_FALSE(log.Contains("without a pause"));
}

}  // namespace
