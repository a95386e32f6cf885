/*
 * Drives the two plugin transports, Nativeuart for the USB line and NativeInternaluart for the
 * internal one, without a real line. The tests play the platform by calling the handlers of a
 * recording plugin, then read what the transport asked of it: files opened, bytes sent, connects
 * and disconnects. An identification fixes the kind of device on a line, and that kind decides how
 * later frames are read and which link flag a line error clears. Timers run on the world's clock,
 * so delays are checked by stepping it to just before and just after they are due.
 */
#include "DeviceTestSupport.h"

#include "engine/Log.h"

namespace {

using devicetest::DeviceWorld;
using devicetest::FakePlugin;
using devicetest::FakeUart;

// The plugin is declared before the world, which holds its address, and so outlives it.
class PluginUartTest : public ::testing::Test {
protected:
    FakePlugin plugin;
    DeviceWorld world {&plugin};
    std::vector<std::string> keys;

    void SetUp() override
    {
        world.SetScreen(2);
        world.Link().StartA();
        world.Link().SetCallbackKeypadBegan([this](const std::string& k) { keys.push_back(k); });
        Usb().StartA();
        Internal().StartA();
    }
    // Fetched afresh at each call because building a DeviceWorld resets the singletons; a kept
    // reference would outlast its object.
    static Nativeuart& Usb() { return *Nativeuart::Instance(); }
    static NativeInternaluart& Internal() { return *NativeInternaluart::Instance(); }
    void Run(double seconds) { world.World().RunFor(seconds); }
};

TEST_F(PluginUartTest, DeviceFileFollowsTheSdkLevel)
{
    struct Case {
        int sdk;
        std::vector<std::string> internal;
        std::vector<std::string> usb;
    };
    // Levels up to 20 and level 23 number the lines differently, so /dev/ttyUSB0 is the internal
    // line at 19 and the USB line at 23. For 21, 22 and 26 no file is chosen and nothing is
    // opened.
    const Case cases[] = {
        {19, {"/dev/ttyUSB0"}, {"/dev/ttyUSB1"}},
        {20, {"/dev/ttyUSB0"}, {"/dev/ttyUSB1"}},
        {23, {"/dev/ttyS1"}, {"/dev/ttyUSB0"}},
        {21, {}, {}},
        {22, {}, {}},
        {26, {}, {}},
    };
    for (const Case& c : cases) {
        // New UARTs start with empty records, so each case sees its own calls alone; the level has
        // to be set after this, as it would be wiped too.
        plugin.internal = FakeUart {};
        plugin.usb = FakeUart {};
        plugin.internal.sdk = plugin.usb.sdk = c.sdk;
        Internal().ComPortInit();
        Usb().ComPortInit();
        EXPECT_EQ(plugin.internal.initialized, c.internal) << c.sdk;
        EXPECT_EQ(plugin.usb.initialized, c.usb) << c.sdk;
        // The level is stored even when no file goes with it.
        EXPECT_EQ(Internal()._nAndroidSDK, c.sdk);
    }
}

TEST_F(PluginUartTest, FramesCutFromSingleCharacters)
{
    // An identification sent one character at a time is one message and marks the line.
    plugin.usb.DeliverChars(R"(xx{"DEV":424}yy)");
    EXPECT_EQ(Usb()._nSerialTpye, static_cast<int>(ENUM_SERIAL_TYPE::Sensor));
    EXPECT_TRUE(world.Link().bIsConnectSensor);
    EXPECT_EQ(ZRSerialMsgSensor::nDevVer.load(), 424);
    EXPECT_TRUE(Usb().framer.stringBuilder.empty());

    // Text outside frames is dropped; a frame opened twice keeps both braces.
    plugin.internal.DeliverChars("noise{ARCADE}");
    EXPECT_EQ(Internal()._nSerialTpye, static_cast<int>(ENUM_SERIAL_TYPE::Keypad));
    // Gives two keys, "SM" and "U": the second brace does not start the frame again, which would
    // leave "M", and the dots between the frames are lost.
    plugin.internal.DeliverChars("..{S{M}..{U}");
    // A whole text is one message and keeps the kind learnt on the line.
    plugin.internal.handlers.MsgReadData("{LR}");
    world.World().RunFrames(4);
    EXPECT_EQ(keys, (std::vector<std::string> {"SM", "U", "LR"}));
}

TEST_F(PluginUartTest, OversizedFrameIsDroppedAndFramingResumesAtTheNextBrace)
{
    // Marks the line as a keypad first, so that the later {D} is read as a key.
    plugin.internal.DeliverChars("{ARCADE}");
    engine::LogCapture log;
    // The frame has 10 characters more than the limit. Its closing brace must not deliver a
    // shortened message either, so the next key heard is "D".
    plugin.internal.DeliverChars("{" + std::string(PluginUart<NativeInternaluart>::kMaxFrameBytes + 10, 'U') + "}");
    plugin.internal.DeliverChars("{D}");
    // A whole text bypasses the cutting of characters but meets the same limit, here passed by one
    // byte.
    plugin.internal.handlers.MsgReadData(std::string(PluginUart<NativeInternaluart>::kMaxFrameBytes + 1, 'S'));
    world.World().RunFrames(3);
    EXPECT_EQ(keys, (std::vector<std::string> {"D"}));
    EXPECT_TRUE(log.ContainsError("frame longer than 4096 bytes"));
}

TEST_F(PluginUartTest, ConnectAsksForIdentificationOnceAfterAQuarterSecond)
{
    plugin.usb.handlers.MsgDeviceConnect("true");
    Run(0.1);
    // The second connect restarts the wait: counted from 0 s the request would be out at 0.25 s,
    // yet at 0.3 s nothing is sent; counted from 0.1 s it is due at 0.35 s, and at 0.4 s it is
    // there.
    plugin.usb.handlers.MsgDeviceConnect("TRUE");
    Run(0.2);
    EXPECT_TRUE(plugin.usb.sent.empty());
    Run(0.1);
    // The request goes out in both forms, bare and in braces, because the kind of device is not
    // known yet.
    EXPECT_EQ(plugin.usb.sent, (std::vector<std::string> {"Q\n", "{Q}\n"}));
    Run(1.0);
    EXPECT_EQ(plugin.usb.sent.size(), 2u);
}

TEST_F(PluginUartTest, LostLineReconnectsEveryTwoSeconds)
{
    plugin.usb.DeliverChars(R"({"DEV":424})");
    ASSERT_EQ(Usb()._nSerialTpye, 1);
    plugin.usb.handlers.MsgDeviceConnect("false");
    EXPECT_EQ(Usb()._nSerialTpye, 0);
    // Stops at 1.9 s and then at 2.1 s, on either side of the 2 s delay.
    Run(1.9);
    EXPECT_EQ(plugin.usb.connects, 0);
    Run(0.2);
    EXPECT_EQ(plugin.usb.connects, 1);

    // A line error clears the flag of the device found on it and drops the partial frame.
    plugin.usb.DeliverChars(R"({"DEV":424})");
    ASSERT_TRUE(world.Link().bIsConnectSensor);
    plugin.usb.handlers.MsgDeviceConnect("true");
    plugin.usb.DeliverChars(R"({"C1":12,"C2)");
    // Arrives with an identification pending and a frame half read, so one error has to clear the
    // flag, the kind, the frame and the timer, and start a reconnect.
    plugin.usb.handlers.MsgSerlalError("I/O error");
    EXPECT_FALSE(world.Link().bIsConnectSensor);
    EXPECT_EQ(plugin.usb.disconnects, 1);
    EXPECT_EQ(Usb()._nSerialTpye, 0);
    EXPECT_FALSE(Usb().framer._buffer_check);
    EXPECT_TRUE(Usb().framer.stringBuilder.empty());
    Run(1.0);
    EXPECT_TRUE(plugin.usb.sent.empty());  // the pending identification was cancelled
    Run(1.1);
    EXPECT_EQ(plugin.usb.connects, 2);
    // A version other than the earlier 424 shows that this message was read, and not joined to the
    // lost {"C1":12,"C2.
    plugin.usb.DeliverChars(R"({"DEV":425})");
    EXPECT_EQ(ZRSerialMsgSensor::nDevVer.load(), 425);

    // An explicit disconnect cancels a pending reconnect.
    plugin.usb.handlers.MsgDeviceConnect("false");
    Usb().Disconnect();
    // Longer than the 2 s delay, so a reconnect that was still pending would show as a third
    // connect.
    Run(3.0);
    EXPECT_EQ(plugin.usb.connects, 2);
}

TEST_F(PluginUartTest, CommandsAndQuitGoToTheRightPluginClass)
{
    Internal().SendData("S\n");
    Usb().SendData("S\n");
    EXPECT_EQ(plugin.internal.sent, (std::vector<std::string> {"S\n"}));
    EXPECT_EQ(plugin.usb.sent, (std::vector<std::string> {"S\n"}));
    Internal().AppQuit();
    Usb().AppQuit();
    Internal().FullScreenCheck();
    EXPECT_EQ(plugin.shutdowns, 1);
    EXPECT_EQ(plugin.powerOffs, 1);
    EXPECT_EQ(plugin.fullScreenChecks, 1);

    engine::LogCapture log;
    plugin.internal.handlers.MsgDeviceConnect("false");
    plugin.usb.handlers.MsgDeviceConnect("true");
    EXPECT_TRUE(log.Contains("internal uart : false"));
    EXPECT_TRUE(log.Contains("USB uart : true"));
}

TEST(PluginUartDesktopTest, WithoutAPluginEveryCallDoesNothing)
{
    DeviceWorld world;  // no plugin
    Nativeuart& uart = *Nativeuart::Instance();
    uart.StartA();
    uart.ComPortInit();
    uart.Connect();
    uart.SendData();
    uart.Disconnect();
    uart.AppQuit();
    EXPECT_EQ(uart.nu, nullptr);
    EXPECT_EQ(uart._nAndroidSDK, 0);
}

}  // namespace
