// The whole road with nothing in between: the device simulator on pseudo-terminals, the COM-port
// transport (or the Linux plugin's UARTs and the plugin transports), the link manager, the
// solver, and the listeners.
#include "DeviceTestSupport.h"

#include "DeviceSimulator.h"
#include "SimCommands.h"
#include "device/ZRSerial.h"
#include "host/LinuxDeviceUart.h"
#include "solver/KestrionMath.h"

#include <cmath>

namespace {

using devicetest::DeviceWorld;
using devicetest::TempDir;
using devsim::DeviceSimulator;
using devsim::Line;
using Json = nlohmann::ordered_json;

// The listener's y counts down from zero, so adding the height gives the aim's y again: an aim at
// 1500 is reported near -420, and -420 + 1920 = 1500.
constexpr double kScreenHeight = 1920;

// One row of the screen table. The type, subtype and sb values go to the simulator and to the
// settings alike, profile names the sensor document for the shadow solver, and inch and subType
// are passed to NewFiguresStart as they stand. Despite its name inch is an index: warning_32 has
// 0, and warning_20 and warning_24 share 2.
struct Screen {
    int type;
    const char* subtype;
    bool sb;
    const char* profile;
    int inch;
    int subType;
};

// GoogleTest finds this overload through the argument's namespace and uses it in failure messages;
// without it a row would be shown as raw bytes.
void PrintTo(const Screen& screen, std::ostream* out)
{
    *out << screen.profile << (screen.sb ? " with SB" : "");
}

// Makes the suffix of the test's name, for example "warning_20_SB". The names have to be unique
// and made of letters, digits and underscores, and the "_SB" keeps the two warning_20 rows apart.
std::string Describe(const ::testing::TestParamInfo<Screen>& info)
{
    return std::string(info.param.profile) + (info.param.sb ? "_SB" : "");
}

// The simulator and a link that finds it among its COM ports.
class SimulatedDevices {
public:
    // The simulator starts first because the port list is built from the link paths it provides.
    // The final false keeps the machine's own serial ports out of the list, so the link can find
    // nothing but the two simulated lines.
    explicit SimulatedDevices(host::DevicePlugin* plugin = nullptr)
    {
        DeviceSimulator::Options options;
        options.linkDir = links.Path();
        options.profileDir = std::filesystem::path(VLX_SOURCE_DIR) / "resources/Config";
        // The grid test passes the same 23.5 to its shadow solver and then compares exactly, so
        // the two figures have to change together.
        options.temperature = 23.5;
        options.screenType = 2;
        sim = std::make_unique<DeviceSimulator>(options);
        std::string error;
        started = sim->Start(error);
        // A fatal assertion cannot be used in a constructor, so the result is also kept in started
        // for the tests to assert on before they touch the link.
        EXPECT_TRUE(started) << error;
        world = std::make_unique<DeviceWorld>(
            plugin, host::SerialPortList({sim->LinkPath(Line::Sensor).string(), sim->LinkPath(Line::Keypad).string()},
                                         {"COM1"}, false));
    }
    // The link goes down before the simulator whose terminals it has open. The directory of links
    // is declared first among the members and so outlives both.
    ~SimulatedDevices()
    {
        world.reset();
        sim.reset();
    }

    ZRSerialInterface& Link() { return world->Link(); }
    bool Connected() { return Link().bIsConnectSensor && Link().bIsConnectKeypad; }

    TempDir links;
    std::unique_ptr<DeviceSimulator> sim;
    std::unique_ptr<DeviceWorld> world;
    bool started = false;
};

class ShotGridTest : public ::testing::TestWithParam<Screen> {};

// Fires a grid of shots at one screen and checks each landing twice: exactly against a second
// solver fed the same counts, which tests the road, and loosely against the aim, which tests the
// solver and the profile.
TEST_P(ShotGridTest, EveryPointLandsWhereTheSolverPutsItsCountsAndNearTheAim)
{
    const Screen screen = GetParam();
    SimulatedDevices devices;
    ASSERT_TRUE(devices.started);
    DeviceSimulator& sim = *devices.sim;
    std::string error;
    // Replaces the type 2 given at the start. The simulator turns points into counts with this
    // screen and the link turns counts back into points with the one set below, so both need the
    // same type, subtype and swap.
    ASSERT_TRUE(sim.SetScreenType(screen.type, screen.subtype, error)) << error;
    sim.SetSwap(screen.sb);
    devices.world->SetScreen(screen.type, screen.subtype, screen.sb);
    devices.Link().StartA();
    std::vector<std::pair<float, float>> touches;
    devices.Link().SetCallbackTouchEnded([&](float x, float y) { touches.emplace_back(x, y); });
    // The explicit load() matters: the lambda would otherwise return the atomic itself, which
    // cannot be copied.
    ASSERT_TRUE(devices.world->RunUntil([&] { return devices.Link().bIsConnectSensor.load(); }));

    // A copy of the solver with the same profile, fed the same shots in the same order (the 32-
    // and 50-inch models carry speeds over from shot to shot).
    KestrionMath::NewMath shadow;
    const Json profile = ZRFileManager::ReadSensorConfig(screen.profile);
    ASSERT_TRUE(shadow.SetSetting(profile));
    // m_mm holds the width and height of the picture in millimetres, spread over 1080 by 1920
    // pixels; a width of 270 would make a pixel 0.25 mm wide.
    const double mmPerPixelX = profile["m_mm"][0].get<double>() / 1080;
    const double mmPerPixelY = profile["m_mm"][1].get<double>() / 1920;

    double worstMm = 0;
    // Seven rows of five columns give 35 shots, placed evenly about the centre (540, 960) and
    // reaching to 20 pixels from each edge.
    for (double y : {20.0, 330.0, 660.0, 960.0, 1260.0, 1590.0, 1900.0}) {
        for (double x : {20.0, 270.0, 540.0, 810.0, 1060.0}) {
            const std::array<int, 4> sent = sim.CountsForPoint(x, y);
            ASSERT_TRUE(sim.ShotCounts(sent));
            const std::size_t before = touches.size();
            // Waiting for this landing before the next shot keeps the link's solver and the shadow
            // on the same sequence, which the speeds carried over between shots depend on.
            ASSERT_TRUE(devices.world->RunUntil([&] { return touches.size() > before; })) << x << "," << y;

            std::array<int, 4> solverInput = sent;
            // With SB the counts on the line have their pairs exchanged, so the shadow needs them
            // put back: {310, 420, 150, 260} is solved as {150, 260, 310, 420}.
            if (screen.sb) {
                solverInput = {sent[2], sent[3], sent[0], sent[1]};
            }
            shadow.NewFiguresStart(solverInput[0], solverInput[1], solverInput[2], solverInput[3], 23.5, screen.inch,
                                   screen.subType);
            const KestrionMath::Coords solved = shadow.ScreenPoint();
            const auto [tx, ty] = touches.back();
            // Exact equality on floats is sound here because both sides are whole numbers small
            // enough for a float to hold. A solved x of 540.4 has to arrive as 540.
            EXPECT_EQ(tx, static_cast<float>(std::nearbyint(solved.x))) << x << "," << y;
            // The sign of y is turned on the way to the listener, so a solved y of 420 has to
            // arrive as -420.
            EXPECT_EQ(ty, static_cast<float>(-std::nearbyint(solved.y))) << x << "," << y;

            // The receiver adds the screen height to y: back in the screen space of the aim.
            const double errorMm = std::hypot((tx - x) * mmPerPixelX, (ty + kScreenHeight - y) * mmPerPixelY);
            // For an aim at (540, 960) and a touch at (542, -957) the offsets are 2 and 3 pixels;
            // with pixels of 0.25 mm that is hypot(0.5, 0.75), about 0.9 mm.
            worstMm = std::max(worstMm, errorMm);
        }
    }
    // The solver's own accuracy with whole counts, worst near the frame's edges.
    EXPECT_LT(worstMm, 4.0) << screen.profile;
    // Goes into the test report even when the limit is met, so a slow loss of accuracy shows
    // before it reaches 4 mm.
    RecordProperty("worst_mm", std::to_string(worstMm));
}

// Type 2 is run with and without SB, and type 3 with both subtypes; the subtype "A" row is the one
// with a subType of 1.
INSTANTIATE_TEST_SUITE_P(EveryScreen, ShotGridTest,
                         ::testing::Values(Screen {0, "N", false, "warning_32", 0, 0},
                                           Screen {1, "N", false, "warning_49", 1, 0},
                                           Screen {2, "N", false, "warning_20", 2, 0},
                                           Screen {2, "N", true, "warning_20", 2, 0},
                                           Screen {3, "N", false, "warning_24", 2, 0},
                                           Screen {3, "A", false, "warning_24A", 2, 1},
                                           Screen {4, "N", false, "warning_27", 4, 0}),
                         Describe);

// Gives each test a running simulator with screen type 2 and a link whose four listeners append to
// the lists below, so a test acts on the simulator and then waits for a list to grow.
class DevicesTest : public ::testing::Test {
protected:
    SimulatedDevices devices;
    std::vector<std::pair<float, float>> touches;
    std::vector<std::string> keys;
    std::vector<int> errors;
    std::vector<Json> answers;

    // A fatal failure here makes GoogleTest skip the test's body, so the bodies can use the
    // simulator without checking that it started.
    void SetUp() override
    {
        ASSERT_TRUE(devices.started);
        devices.world->SetScreen(2);
        Listen();
    }
    void Listen()
    {
        Link().StartA();
        Link().SetCallbackTouchEnded([this](float x, float y) { touches.emplace_back(x, y); });
        Link().SetCallbackKeypadBegan([this](const std::string& k) { keys.push_back(k); });
        Link().SetCallbackErrorCode([this](int code) { errors.push_back(code); });
        Link().SetCallbackJsonData([this](const Json& json) { answers.push_back(json); });
    }
    ZRSerialInterface& Link() { return devices.Link(); }
    DeviceSimulator& Sim() { return *devices.sim; }
    bool RunUntil(const std::function<bool()>& condition) { return devices.world->RunUntil(condition); }
    // Where the simulator's shot at (x, y) lands, in the screen space of the aim.
    std::pair<float, float> LastLanding() const { return {touches.back().first, touches.back().second + 1920}; }
};

// Sends one of each kind of message and checks which listener gets it. A card comes through the
// keypad listener with "!" in front of its number, which tells it from a key.
TEST_F(DevicesTest, KeysCardsStatusAndAnswersReachTheirListeners)
{
    ASSERT_TRUE(RunUntil([&] { return devices.Connected(); }));
    // Has to be set before the "S" goes out, because the answer to that command carries this text.
    Sim().SetKeyText("PA-24 rev 3");
    Sim().Key("SM");
    Sim().Card("04A2B9");
    Sim().SensorStatus(11);
    // The first argument, 1, addresses the sensor. Both commands travel on that one line, so the
    // answer to "S" is expected first and the hit counts for "X" second.
    Link().SendData(1, "S\n");
    Link().SendData(1, "X\n");
    ASSERT_TRUE(RunUntil([&] { return keys.size() == 2 && errors.size() == 1 && answers.size() == 2; }));
    EXPECT_EQ(keys, (std::vector<std::string> {"SM", "!04A2B9"}));
    EXPECT_EQ(errors, (std::vector<int> {11}));
    EXPECT_EQ(answers[0], Json::parse(R"({"KEY":"PA-24 rev 3"})"));
    EXPECT_TRUE(ZRSerialMsgSensor::IsHitCount(&answers[1]));
    // Exactly one "S" reached the sensor, so connecting does not send one by itself.
    EXPECT_EQ(Sim().QueryCount(Line::Sensor, "S"), 1);
}

TEST_F(DevicesTest, FragmentedShotsAreRejoined)
{
    ASSERT_TRUE(RunUntil([&] { return devices.Connected(); }));
    // Pieces of 7 are much shorter than a shot: its beginning {"C1":310, is already 10 characters,
    // so a message is cut several times, even inside a number.
    Sim().SetFragments(7, std::chrono::milliseconds(3));
    for (const auto& [x, y] : {std::pair {540.0, 960.0}, std::pair {100.0, 1800.0}}) {
        const std::size_t before = touches.size();
        ASSERT_TRUE(Sim().Shot(x, y));
        ASSERT_TRUE(RunUntil([&] { return touches.size() > before; }));
        // Counts are whole numbers, so a landing is close to the aim but seldom on it; 3 pixels
        // leave room for that rounding.
        EXPECT_NEAR(LastLanding().first, x, 3);
        EXPECT_NEAR(LastLanding().second, y, 3);
    }
}

TEST_F(DevicesTest, ASimulatorThatVanishesMidMessageIsFoundAgain)
{
    ASSERT_TRUE(RunUntil([&] { return devices.Connected(); }));
    engine::LogCapture log;
    // Half a shot, then the board is gone.
    Sim().Raw(Line::Sensor, R"({"C1":310,"C2":4)");
    // Real time for the reading thread to take in the half message; without it the line could
    // vanish before the link holds a partial shot.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Sim().Vanish(Line::Sensor);
    ASSERT_TRUE(RunUntil([&] { return !Link().bIsConnectSensor; }));
    EXPECT_TRUE(log.ContainsError("sensor error"));
    // Losing one line must not take the other down with it.
    EXPECT_TRUE(Link().bIsConnectKeypad);
    devices.world->World().RunFor(3);  // the routine keeps trying the missing port

    std::string error;
    ASSERT_TRUE(Sim().Return(Line::Sensor, error)) << error;
    ASSERT_TRUE(RunUntil([&] { return Link().bIsConnectSensor.load(); }));
    // This landing also shows that the half message is gone: glued to the new shot,
    // {"C1":310,"C2":4 would spoil its counts.
    ASSERT_TRUE(Sim().Shot(700, 400));
    ASSERT_TRUE(RunUntil([&] { return !touches.empty(); }));
    EXPECT_NEAR(LastLanding().first, 700, 3);
    EXPECT_NEAR(LastLanding().second, 400, 3);
    Sim().Key("U");
    ASSERT_TRUE(RunUntil([&] { return !keys.empty(); }));
}

TEST_F(DevicesTest, ScriptCommandsDriveTheSimulator)
{
    ASSERT_TRUE(RunUntil([&] { return devices.Connected(); }));
    devsim::SimCommands commands(Sim());
    std::string message;
    using Result = devsim::SimCommands::Result;
    // The commands run in this order on one simulator. Comments and empty lines count as done. The
    // wait fails since nobody sends "S" in this test, and "\\n" reaches the interpreter as a
    // backslash and an n, which it turns into a line end.
    const std::pair<const char*, Result> script[] = {
        {"# a comment", Result::Done}, {"", Result::Done},          {"temp 30", Result::Done},
        {"shot 540 960", Result::Done}, {"key SLR", Result::Done},   {"e1 15", Result::Done},
        {"raw keypad {D}\\n", Result::Done}, {"shot 540", Result::Failed}, {"fragment many", Result::Failed},
        {"type 7", Result::Failed},     {"swap maybe", Result::Failed}, {"wait sensor S 0.05", Result::Failed},
        {"bogus", Result::Failed},      {"quit", Result::Quit},
    };
    for (const auto& [line, expected] : script) {
        EXPECT_EQ(commands.Execute(line, message), expected) << line << ": " << message;
    }
    // One touch, two keys and one error match the commands that succeed, so the incomplete "shot
    // 540" is not expected to add a touch.
    ASSERT_TRUE(RunUntil([&] { return touches.size() == 1 && keys.size() == 2 && errors.size() == 1; }));
    EXPECT_EQ(keys, (std::vector<std::string> {"SLR", "D"}));
    // 30.0 is neither the world's starting 20.0 nor the simulator's 23.5, so it must come from
    // "temp 30".
    EXPECT_EQ(ZRSerialMsgSensor::temp.load(), 30.0);
    EXPECT_NEAR(LastLanding().first, 540, 3);
}

// The Linux device plugin's two UARTs, composed the way the device plugin does it.
class LinuxUartPlugin final : public host::DevicePlugin {
public:
    LinuxUartPlugin(const std::filesystem::path& sensorLink, const std::filesystem::path& keypadLink)
        : m_internal("internal uart", Settings(sensorLink, keypadLink)), m_usb("USB uart", Settings(sensorLink, keypadLink))
    {
    }
    host::DeviceUart& InternalUart() override { return m_internal; }
    host::DeviceUart& UsbUart() override { return m_usb; }
    host::DevicePackageList& Packages() override { return m_packages; }
    void FullScreenModeCheckCilck() override {}
    void Shutdown() override {}
    void PowerOff() override {}
    void SetFocusHandler(std::function<void(bool)>) override {}
    // The UARTs call their handlers from here and not from a thread of their own, so the owner has
    // to call it regularly; the test below hooks it to the frames.
    void Poll() override
    {
        m_internal.Poll();
        m_usb.Poll();
    }

private:
    // At SDK level 23 the internal line is "/dev/ttyS1" and the USB line "/dev/ttyUSB0".
    static host::DeploymentSettings Settings(const std::filesystem::path& sensor, const std::filesystem::path& keypad)
    {
        host::DeploymentSettings settings;
        // The lines are crossed on purpose: the keypad sits on the internal line and the sensor on
        // the USB one, which is what the test's checks of the learnt kinds expect.
        settings.deviceFiles["/dev/ttyS1"] = keypad.string();
        settings.deviceFiles["/dev/ttyUSB0"] = sensor.string();
        return settings;
    }

    host::LinuxDeviceUart m_internal;
    host::LinuxDeviceUart m_usb;
    RecordingDevicePlugin::PackageList m_packages;
};

// Takes the plugin's road instead of COM ports, first through noise and fragments, then through
// the loss and return of the sensor line.
TEST(PluginRoadTest, NoisyFragmentedLinesThroughTheLinuxPluginAndBack)
{
    TempDir links;
    DeviceSimulator::Options options;
    options.linkDir = links.Path();
    options.profileDir = std::filesystem::path(VLX_SOURCE_DIR) / "resources/Config";
    options.screenType = 2;
    DeviceSimulator sim(options);
    std::string error;
    ASSERT_TRUE(sim.Start(error)) << error;
    // Declared before the world that keeps a pointer to it, and after the simulator whose links it
    // opens, so they are destroyed in the reverse, workable order.
    LinuxUartPlugin plugin(sim.LinkPath(Line::Sensor), sim.LinkPath(Line::Keypad));
    DeviceWorld world(&plugin);
    // Without this hook no connection or character would ever reach the transports.
    world.World().AddFrameHook([&] { plugin.Poll(); });
    world.SetScreen(2);
    ZRSerialInterface& link = world.Link();
    link.StartA();
    EXPECT_EQ(link.Serial(), nullptr);  // a device plugin means no COM ports
    std::vector<std::pair<float, float>> touches;
    std::vector<std::string> keys;
    link.SetCallbackTouchEnded([&](float x, float y) { touches.emplace_back(x, y); });
    link.SetCallbackKeypadBegan([&](const std::string& k) { keys.push_back(k); });
    NativeInternaluart::Instance()->StartA();
    Nativeuart::Instance()->StartA();
    NativeInternaluart::Instance()->ComPortInit();
    Nativeuart::Instance()->ComPortInit();
    ASSERT_TRUE(world.RunUntil([&] { return link.bIsConnectSensor && link.bIsConnectKeypad; }));
    // The kind is learnt from what the device answers, not from the port it is on.
    EXPECT_EQ(Nativeuart::Instance()->_nSerialTpye, static_cast<int>(ENUM_SERIAL_TYPE::Sensor));
    EXPECT_EQ(NativeInternaluart::Instance()->_nSerialTpye, static_cast<int>(ENUM_SERIAL_TYPE::Keypad));

    sim.SetNoise(true);
    sim.SetFragments(5, std::chrono::milliseconds(2));
    ASSERT_TRUE(sim.Shot(300, 1500));
    sim.Key("SM");
    ASSERT_TRUE(world.RunUntil([&] { return touches.size() == 1 && keys.size() == 1; }));
    EXPECT_NEAR(touches[0].first, 300, 3);
    EXPECT_NEAR(touches[0].second + 1920, 1500, 3);
    EXPECT_EQ(keys[0], "SM");

    // The sensor line vanishes mid-message; the transport retries every 2 s until it is back.
    sim.SetFragments(0, std::chrono::milliseconds(0));
    sim.Raw(Line::Sensor, R"({"C1":5,"C2)");
    // The condition never holds, so this simply steps frames for 30 ms until the half message has
    // been polled; the false it returns is expected.
    world.RunUntil([] { return false; }, std::chrono::milliseconds(30));
    sim.Vanish(Line::Sensor);
    ASSERT_TRUE(world.RunUntil([&] { return !link.bIsConnectSensor; }));
    // At one try every 2 s, 4.5 s covers two failed attempts, so the return below also proves that
    // the retries go on after a failure.
    world.World().RunFor(4.5);
    ASSERT_TRUE(sim.Return(Line::Sensor, error)) << error;
    ASSERT_TRUE(world.RunUntil([&] { return link.bIsConnectSensor.load(); }));
    ASSERT_TRUE(sim.Shot(800, 200));
    ASSERT_TRUE(world.RunUntil([&] { return touches.size() == 2; }));
    EXPECT_NEAR(touches[1].first, 800, 3);
    EXPECT_NEAR(touches[1].second + 1920, 200, 3);
}

}  // namespace
