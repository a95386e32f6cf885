// The termios port and the Linux plugin's UART on pseudo-terminals, the way they meet real lines.
#include "DeviceTestSupport.h"

#include "host/LinuxDeviceUart.h"
#include "host/SerialPort.h"
#include "host/SerialPortList.h"

namespace {

using devicetest::PtyPair;
using devicetest::TempDir;
using host::SerialPort;

// Follows one port through its life: the line settings, an empty read, a read, a write and the
// loss of the device.
TEST(SerialPortTest, OpensRaw115200EightNoneOneAndReadsWhatIsWaiting)
{
    PtyPair pty;
    SerialPort port;
    std::string error;
    ASSERT_TRUE(port.Open(pty.SlavePath(), SerialPort::Settings {}, error)) << error;
    termios tio {};
    // Asks the system for the settings actually in force on the open handle, not for what was
    // requested.
    ASSERT_EQ(::tcgetattr(port.Handle(), &tio), 0);
    EXPECT_EQ(cfgetispeed(&tio), B115200);
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO), 0u);

    std::string text;
    // An idle line is reported as Empty at once, neither blocking nor counting as a failure.
    EXPECT_EQ(port.Read(text, error), SerialPort::ReadStatus::Empty);
    // Binary-clean, line ends included.
    const std::string bytes("{\"DEV\":424}\r\n\0\x11\x13", 16);
    // The length of 16 is given by hand because the text holds a zero byte: 11 characters of
    // message, 2 of line end and 3 control bytes. The last two are XON and XOFF, which software
    // flow control would swallow.
    pty.Write(bytes);
    // Waits up to a second for the bytes to cross the terminal, so that the count below is not
    // taken too early.
    ASSERT_TRUE(::poll(std::array<pollfd, 1> {{{port.Handle(), POLLIN, 0}}}.data(), 1, 1000) > 0);
    EXPECT_EQ(port.BytesWaiting(), bytes.size());
    EXPECT_EQ(port.Read(text, error), SerialPort::ReadStatus::Data);
    EXPECT_EQ(text, bytes);

    ASSERT_TRUE(port.Write("Q\n", error)) << error;
    EXPECT_EQ(pty.Read(1000), "Q\n");

    pty.CloseMaster();
    // A hang-up must differ from an idle line: Failed lets the caller drop the port, where Empty
    // would have it wait on.
    EXPECT_EQ(port.Read(text, error), SerialPort::ReadStatus::Failed);
    EXPECT_FALSE(port.Write("Q\n", error));
}

TEST(SerialPortTest, FailuresNameThePathAndTheCause)
{
    SerialPort port;
    std::string error;
    EXPECT_FALSE(port.Open("/nonexistent/ttyX", SerialPort::Settings {}, error));
    EXPECT_NE(error.find("/nonexistent/ttyX"), std::string::npos);
    EXPECT_NE(error.find("No such file"), std::string::npos);
    // This path can be opened but has no terminal settings, so it is refused for another reason
    // than a missing file.
    EXPECT_FALSE(port.Open("/dev/null", SerialPort::Settings {}, error));
    EXPECT_NE(error.find("not a serial line"), std::string::npos);
    PtyPair pty;
    // The line itself is good here, and the rate is refused because termios has no constant for
    // it.
    EXPECT_FALSE(port.Open(pty.SlavePath(), SerialPort::Settings {12345}, error));
    EXPECT_NE(error.find("baud rate 12345"), std::string::npos);
    EXPECT_FALSE(port.IsOpen());
}

TEST(SerialPortListTest, SettingsPortsAfterTheSystemsMinusTheExcluded)
{
    // Of the four entries two are excluded and one is a repeat, which leaves a single port.
    const host::SerialPortList list({"var/devsim/sensor", "COM1", "/dev/ttyS0", "var/devsim/sensor"},
                                    {"COM1", "/dev/ttyS0"}, false);
    EXPECT_EQ(list.List(), (std::vector<std::string> {"var/devsim/sensor"}));
    const host::SerialPortList withSystem({"/x/extra"}, {"COM1", "/dev/ttyS0"});
    const std::vector<std::string> ports = withSystem.List();
    EXPECT_EQ(ports.back(), "/x/extra");
    // The exclusion applies to the ports found on the system too, whether or not this machine has
    // a ttyS0.
    EXPECT_EQ(std::count(ports.begin(), ports.end(), "/dev/ttyS0"), 0);
    EXPECT_TRUE(host::SerialPortList().IsExcluded("COM1"));
}

// Puts the UART on a pseudo-terminal reached through a symbolic link, which can be removed to play
// a missing device. The link's path is built from dir, so dir has to stay declared before it; uart
// comes last and is destroyed before the lists its handlers write to.
class LinuxDeviceUartTest : public ::testing::Test {
protected:
    TempDir dir;
    PtyPair pty;
    std::filesystem::path link = dir.Path() / "sensor";
    std::vector<std::string> connects;
    std::string data;
    std::vector<std::string> errors;
    std::unique_ptr<host::LinuxDeviceUart> uart;

    void SetUp() override
    {
        std::filesystem::create_symlink(pty.SlavePath(), link);
        host::DeploymentSettings settings;
        settings.deviceFiles["/dev/ttyS1"] = link.string();
        uart = std::make_unique<host::LinuxDeviceUart>("internal uart", settings);
        host::UartHandlers handlers;
        handlers.MsgDeviceConnect = [this](const std::string& v) { connects.push_back(v); };
        handlers.MsgReadData = [this](const std::string& text) {
            // The plugin delivers one character per call, which is why the transport has to cut
            // the frames itself.
            EXPECT_EQ(text.size(), 1u);
            data += text;
        };
        handlers.MsgSerlalError = [this](const std::string& text) { errors.push_back(text); };
        uart->SetHandlers(std::move(handlers));
    }
    // Polls the way the frame loop does until the condition holds.
    bool PollUntil(const std::function<bool()>& condition)
    {
        // At most 2000 rounds of at least 1 ms, so a condition that never holds fails the test
        // after a few seconds instead of hanging it.
        for (int i = 0; i < 2000 && !condition(); ++i) {
            uart->Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return condition();
    }
};

TEST_F(LinuxDeviceUartTest, MappedDeviceFileDeliversCharactersOnTheMainThread)
{
    EXPECT_EQ(uart->GetSDKVer(), 23);
    uart->Initialize("/dev/ttyS1");
    EXPECT_EQ(uart->DevicePath(), link.string());
    EXPECT_TRUE(connects.empty());  // nothing is called before Poll
    uart->Poll();
    EXPECT_EQ(connects, (std::vector<std::string> {"true"}));

    uart->Send("Q\n");
    EXPECT_EQ(pty.Read(1000), "Q\n");
    pty.Write(R"({"DEV":424})");
    EXPECT_TRUE(PollUntil([&] { return data == R"({"DEV":424})"; })) << data;

    // Released while a content runs: no event, nothing read, nothing sent.
    uart->Disconnect();
    EXPECT_FALSE(uart->IsConnected());
    uart->Send("S\n");
    uart->Poll();
    // A disconnect asked for by the caller is not reported back as "false", so the list still has
    // its one entry.
    EXPECT_EQ(connects.size(), 1u);
    // Opens the device again without a new Initialize, so the path has been kept.
    uart->Connect();
    uart->Poll();
    EXPECT_EQ(connects, (std::vector<std::string> {"true", "true"}));
}

// Tells the two kinds of loss apart: a line that dies while open gives an error text, and a file
// that cannot be opened gives a connect event of "false".
TEST_F(LinuxDeviceUartTest, HangUpIsALineErrorAndAMissingFileAConnectFalse)
{
    uart->Initialize("/dev/ttyS1");
    pty.CloseMaster();
    EXPECT_TRUE(PollUntil([&] { return !errors.empty(); }));
    uart->Disconnect();
    // Takes away the link and not the terminal, so the next Connect finds no file at the mapped
    // path.
    std::filesystem::remove(link);
    uart->Connect();
    uart->Poll();
    EXPECT_EQ(connects, (std::vector<std::string> {"true", "false"}));
    EXPECT_FALSE(uart->IsConnected());
}

}  // namespace
