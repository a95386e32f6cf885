// The COM-port transport on pseudo-terminals: opening, the delivery rule, two ports at once,
// a device that goes away, and an idle reader that costs nothing.
#include "DeviceTestSupport.h"

#include "device/BetterList.h"
#include "device/ZRSerial.h"
#include "engine/Log.h"

#include <condition_variable>
#include <ctime>
#include <mutex>

namespace {

using devicetest::PtyPair;
using host::SerialPort;

// What the reading thread handed over, for the test thread to wait on.
class Received {
public:
    // Runs on the reading thread, so it copies the port's name and the text under the lock; the
    // test thread may be waiting or reading at the same moment.
    void Add(const std::string& text, const SSerial& port)
    {
        std::lock_guard lock(m_mutex);
        m_items.emplace_back(port.strPortName, text);
        m_changed.notify_all();
    }
    void Fail(const std::string& port)
    {
        std::lock_guard lock(m_mutex);
        m_failed.push_back(port);
        m_changed.notify_all();
    }
    // Waits until at least this many texts and failures have arrived. It returns false after three
    // seconds, so a missing delivery fails the test and does not hang it.
    bool WaitFor(std::size_t texts, std::size_t failures = 0)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(3),
                                  [&] { return m_items.size() >= texts && m_failed.size() >= failures; });
    }
    // Compares only the end of the newest text, because earlier bytes from the same port may have
    // been joined in front of the expected ones.
    bool WaitForText(const std::string& suffix)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(3), [&] {
            return !m_items.empty() && m_items.back().second.size() >= suffix.size() &&
                   m_items.back().second.compare(m_items.back().second.size() - suffix.size(), suffix.size(), suffix) == 0;
        });
    }
    // Returns a copy, so the caller can go through it without the lock while more text comes in.
    std::vector<std::pair<std::string, std::string>> Items()
    {
        std::lock_guard lock(m_mutex);
        return m_items;
    }
    std::vector<std::string> Failed()
    {
        std::lock_guard lock(m_mutex);
        return m_failed;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::pair<std::string, std::string>> m_items;
    std::vector<std::string> m_failed;
};

class ZRSerialTest : public ::testing::Test {
protected:
    // Declared before the transport and so destroyed after it. The callbacks refer to this object
    // and can run until the transport is gone.
    Received received;
    ZRSerial serial;

    void SetUp() override
    {
        serial.SetCallbackRecv([this](const std::string& text, SSerial& port) { received.Add(text, port); });
        serial.SetCallbackFail([this](const std::string& port) { received.Fail(port); });
    }
    bool Open(const std::string& name)
    {
        return serial.Open(name, 115200, SerialPort::Parity::None, 8, SerialPort::StopBits::One);
    }
};

TEST_F(ZRSerialTest, OpenRefusesEmptyDuplicateAndMissingPorts)
{
    PtyPair pty;
    EXPECT_FALSE(Open(""));
    ASSERT_TRUE(Open(pty.SlavePath()));
    EXPECT_FALSE(Open(pty.SlavePath()));  // the open port is left as it is
    EXPECT_FALSE(Open("/nonexistent/ttyUSB9"));
    // The three refused attempts add no record: only the first good open counts, and it stays at
    // index 0.
    EXPECT_EQ(serial.Count(), 1);
    EXPECT_EQ(serial.Find(pty.SlavePath()), 0);
    EXPECT_EQ(serial.GetCheckPort(pty.SlavePath()), 0);
    EXPECT_EQ(serial.GetCheckPort("/nonexistent/ttyUSB9"), -1);

    // A port is addressed by its name, and the bytes must arrive unchanged, line end included.
    serial.Write(pty.SlavePath(), "Q\n");
    EXPECT_EQ(pty.Read(1000), "Q\n");
    pty.Write("{\"DEV\":424}\r\n");
    ASSERT_TRUE(received.WaitFor(1));
    // Tabs and line ends are removed before the text is handed over.
    EXPECT_EQ(received.Items()[0], std::make_pair(pty.SlavePath(), std::string(R"({"DEV":424})")));
}

TEST_F(ZRSerialTest, TwoPortsDeliverSeparatelyWithTheirOwnRecords)
{
    PtyPair a;
    PtyPair b;
    ASSERT_TRUE(Open(a.SlavePath()));
    ASSERT_TRUE(Open(b.SlavePath()));
    a.Write("{SM}");
    b.Write(R"({"E1":15})");
    ASSERT_TRUE(received.WaitFor(2));
    auto items = received.Items();
    // Which port delivers first depends on timing, so both lists are sorted before they are
    // compared.
    std::sort(items.begin(), items.end());
    std::vector<std::pair<std::string, std::string>> expected {{a.SlavePath(), "{SM}"}, {b.SlavePath(), R"({"E1":15})"}};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(items, expected);
}

TEST_F(ZRSerialTest, AFailedPortIsReportedAndDropped)
{
    PtyPair pty;
    ASSERT_TRUE(Open(pty.SlavePath()));
    engine::LogCapture log;
    // Closing the master end hangs up the line, which the reading thread meets as a failure of the
    // port.
    pty.CloseMaster();
    ASSERT_TRUE(received.WaitFor(0, 1));
    EXPECT_EQ(received.Failed(), (std::vector<std::string> {pty.SlavePath()}));
    // The failure callback can run before the record is removed, so the count is polled for up to
    // 200 x 5 ms, about one second.
    for (int i = 0; i < 200 && serial.Count() > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(serial.Count(), 0);
    EXPECT_TRUE(log.ContainsError(pty.SlavePath() + " failed"));
    serial.Write(pty.SlavePath(), "Q\n");  // unknown now: nothing happens
}

TEST_F(ZRSerialTest, ClosingIsDoneByTheReadingThread)
{
    PtyPair a;
    PtyPair b;
    ASSERT_TRUE(Open(a.SlavePath()));
    ASSERT_TRUE(Open(b.SlavePath()));
    // Only asks for the closing. The record stays until the reading thread gets to it, hence the
    // polling below.
    serial.ClosePort(a.SlavePath());
    serial.Write(a.SlavePath(), "Q\n");  // closing: not written
    for (int i = 0; i < 200 && serial.Count() > 1; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(serial.Find(a.SlavePath()), -1);
    // The write came after the close request, so nothing may arrive, whether or not the record
    // still existed at that moment.
    EXPECT_EQ(a.Read(50), "");
    serial.CloseAll();
    for (int i = 0; i < 200 && serial.Count() > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(serial.Count(), 0);
    // Closing on request is not a failure and must not reach the failure callback.
    EXPECT_TRUE(received.Failed().empty());
    // A closed port can be opened again.
    EXPECT_TRUE(Open(a.SlavePath()));
}

TEST_F(ZRSerialTest, AFloodWithoutPauseIsHandedOnNotGrown)
{
    PtyPair pty;
    ASSERT_TRUE(Open(pty.SlavePath()));
    // A line that never pauses must not grow one text without end.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
    while (std::chrono::steady_clock::now() < end) {
        pty.Write(std::string(1024, 'x'));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The line may still be full of the flood on a busy machine: wait until it takes the mark.
    ASSERT_TRUE(pty.WriteAll("{U}"));
    ASSERT_TRUE(received.WaitForText("{U}"));
    for (const auto& item : received.Items()) {
        EXPECT_LE(item.second.size(), ZRSerial::kMaxReceiveBytes);
    }
}

// A burst of messages sent back to back never lets the port run dry; every byte of it must still
// reach the link, in order and in pieces no longer than the receive cap.
TEST_F(ZRSerialTest, ABurstWithoutPauseArrivesWholeInBoundedPieces)
{
    PtyPair pty;
    ASSERT_TRUE(Open(pty.SlavePath()));
    std::string burst;
    for (int i = 0; i < 10000; ++i) {
        burst += "{K" + std::to_string(i % 10) + "}";
    }
    burst += "{END}";
    ASSERT_TRUE(pty.WriteAll(burst));
    ASSERT_TRUE(received.WaitForText("{END}"));
    std::string joined;
    for (const auto& item : received.Items()) {
        EXPECT_LE(item.second.size(), 4096u);
        joined += item.second;
    }
    EXPECT_EQ(joined.size(), burst.size());
    EXPECT_TRUE(joined == burst);
}

TEST_F(ZRSerialTest, AnIdleReaderSleeps)
{
    PtyPair a;
    PtyPair b;
    ASSERT_TRUE(Open(a.SlavePath()));
    ASSERT_TRUE(Open(b.SlavePath()));
    // The process clock adds up the CPU time of all threads, so it includes the reading thread,
    // while the sleep of the test thread adds almost nothing.
    timespec before {};
    timespec after {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &before);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &after);
    const double cpu = (after.tv_sec - before.tv_sec) + (after.tv_nsec - before.tv_nsec) * 1e-9;
    // A reader that spun between passes would use the whole 0.3 s.
    EXPECT_LT(cpu, 0.03);
}

TEST(BetterListTest, GrowsByDoublingAndShiftsOnRemove)
{
    // The elements can be moved but not copied, so growing and shifting must work by moving them.
    BetterList<std::unique_ptr<int>> list;
    EXPECT_EQ(list.Capacity(), 32u);
    // The first 32 elements fill the starting capacity, and the 33rd makes it double to 64.
    for (int i = 0; i < 33; ++i) {
        list.Add(std::make_unique<int>(i));
    }
    EXPECT_EQ(list.Capacity(), 64u);
    list.RemoveAt(0);
    // Index 40 lies within the capacity of 64 but beyond the 32 elements left, so the check has to
    // use the count.
    list.RemoveAt(40);  // out of range: nothing
    EXPECT_EQ(list.Count(), 32u);
    // Removing the first of the values 0 to 32 moves the others down by one: index 0 now holds 1
    // and index 31 holds 32.
    EXPECT_EQ(*list[0], 1);
    EXPECT_EQ(*list[31], 32);
    list.Clear();
    EXPECT_TRUE(list.Empty());
}

}  // namespace
