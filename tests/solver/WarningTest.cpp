// The sensor profile store and the scene solver: which profile the settings select, the boot-time
// sensor type check for 24- and 27-inch screens, and the profile reaching the scene's solver.

#include "storage/StorageFixture.h"

#include "engine/World.h"
#include "solver/NewMath.h"
#include "solver/Warning.h"

namespace {

// Follows a screen type from the stored settings to the solver: Warning reads type and subtype
// through Config, picks a profile, and hands it on to NewMath when the sensor board's answer is
// checked. Tests store a settings document before the first Warning::Instance(), because loading
// happens there and later file changes go unnoticed. Warning and NewMath are process-wide
// instances, so the fixture drops them around each test. The frame width held by the solver serves
// as the sign that a profile really arrived there.
class WarningTest : public StorageFixture {
protected:
    // Both stores read their files when first used, as after a restart.
    static void Restart()
    {
        // A Warning left from the previous row would keep its loaded profile and never look at the
        // new settings.
        engine::SingletonA<Warning>::ResetInstance();
        ResetSingletons();
    }

    void SetUp() override
    {
        StorageFixture::SetUp();
        engine::SingletonA<Warning>::ResetInstance();
        NewMath::ResetSingleton();
        // NewMath lives as a component in this world, so the world must exist before a test
        // touches the solver.
        m_world = std::make_unique<engine::World>(std::make_unique<engine::FixedClock>(),
                                                  engine::Resources({m_dir / "resources"}));
    }

    void TearDown() override
    {
        // The world goes first because it holds the solver's component; the singleton is reset
        // right after, so the next test cannot pick up an instance from a dead world.
        m_world.reset();
        NewMath::ResetSingleton();
        engine::SingletonA<Warning>::ResetInstance();
        StorageFixture::TearDown();
    }

    void StoreSettings(int type, const std::string& subtype)
    {
        // Starting from the packaged settings leaves type and subtype as the only differences
        // between cases.
        Json settings = PlainDefault("setting");
        settings["type"] = type;
        settings["subtype"] = subtype;
        Store(ZRFileManager::SettingPath(), settings.dump());
    }

    static double SolverFrameWidth() { return NewMath::Instance()->Snapshot().SensorSizeMm().x; }
    static double ProfileFrameWidth(const std::string& name) { return PlainDefault(name)["s_mm"][0].get<double>(); }

    std::unique_ptr<engine::World> m_world;
};

TEST_F(WarningTest, SettingsSelectTheProfile)
{
    struct Case {
        int type;
        const char* subtype;
        const char* profile;
    };
    // Subtype matters only for type 3 in these rows: 3 with "N" gives warning_24 and with "A"
    // warning_24A, while 2 with "A" is still warning_20.
    const Case cases[] = {{0, "N", "warning_32"}, {1, "N", "warning_49"},  {2, "A", "warning_20"},
                          {3, "N", "warning_24"}, {3, "A", "warning_24A"}, {4, "N", "warning_27"}};
    for (const Case& c : cases) {
        Restart();
        StoreSettings(c.type, c.subtype);
        const Warning& warning = *Warning::Instance();
        EXPECT_EQ(warning.m_strWarningType(), c.profile);
        EXPECT_EQ(warning.m_json(), PlainDefault(c.profile)) << c.profile;
        // The missing stored copy was restored from the packaged default.
        EXPECT_EQ(Stored(*ZRFileManager::SensorProfilePath(c.profile)), PlainDefault(c.profile));
    }
}

TEST_F(WarningTest, ATypeOutsideTheTableKeepsThePreviousProfile)
{
    StoreSettings(2, "N");
    Warning& warning = *Warning::Instance();
    // This changes Config in memory only; the file still says 2, so seeing 9 after Load() shows
    // that the type comes from Config.
    Config::Instance()->SetObjectValue("type", 9);
    warning.Load();
    EXPECT_EQ(warning.type(), 9);
    EXPECT_EQ(warning.m_strWarningType(), "warning_20");
    EXPECT_EQ(warning.m_json(), PlainDefault("warning_20"));
}

TEST_F(WarningTest, A24InchBoardWithPAEndsAsTypeAInTheSolver)
{
    StoreSettings(3, "N");
    Warning& warning = *Warning::Instance();
    engine::LogCapture log;
    // No Load() follows: this one call stores the subtype, switches the profile and configures the
    // solver.
    warning.CheckSensorData("KEY VLX-PA-424");
    EXPECT_EQ(warning.m_strWarningType(), "warning_24A");
    EXPECT_TRUE(log.Contains("24inch type A(2) change ok"));
    EXPECT_EQ(Stored(ZRFileManager::SettingPath())["subtype"], "A");
    EXPECT_EQ(SolverFrameWidth(), ProfileFrameWidth("warning_24A"));

    // Once per run: a later answer without "PA" changes nothing.
    warning.CheckSensorData("KEY VLX-N");
    EXPECT_EQ(warning.m_strWarningType(), "warning_24A");
    EXPECT_EQ(Stored(ZRFileManager::SettingPath())["subtype"], "A");
}

TEST_F(WarningTest, A24InchTypeADeviceWithoutPAIsSwitchedToN)
{
    StoreSettings(3, "A");
    Warning& warning = *Warning::Instance();
    // Without this check, ending on warning_24 could simply mean that the stored "A" had never
    // been honoured.
    ASSERT_EQ(warning.m_strWarningType(), "warning_24A");
    engine::LogCapture log;
    warning.CheckSensorData("VLX-424");
    EXPECT_TRUE(log.Contains("24inch type N(1) change ok"));
    EXPECT_EQ(warning.m_strWarningType(), "warning_24");
    EXPECT_EQ(Stored(ZRFileManager::SettingPath())["subtype"], "N");
    EXPECT_EQ(SolverFrameWidth(), ProfileFrameWidth("warning_24"));
}

TEST_F(WarningTest, A27InchDeviceBecomesNWhateverTheText)
{
    StoreSettings(4, "A");
    Warning& warning = *Warning::Instance();
    // "PA" turns a 24-inch screen into type A, yet here the stored "A" must become "N".
    warning.CheckSensorData("PA");
    EXPECT_TRUE(warning.bIs27TCheck());
    EXPECT_EQ(Stored(ZRFileManager::SettingPath())["subtype"], "N");
    EXPECT_EQ(SolverFrameWidth(), ProfileFrameWidth("warning_27"));
}

TEST_F(WarningTest, OtherScreensIgnoreTheAnswer)
{
    for (int type : {0, 1, 2}) {
        Restart();
        StoreSettings(type, "A");
        // Read before Warning loads, so a write during loading would show up as well as one made
        // by the check.
        const auto before = LibAES256::Read(ZRFileManager::SettingPath());
        Warning& warning = *Warning::Instance();
        const std::string profile = warning.m_strWarningType();
        warning.CheckSensorData("PA");
        EXPECT_EQ(warning.m_strWarningType(), profile);
        EXPECT_EQ(LibAES256::Read(ZRFileManager::SettingPath()), before) << type;
        EXPECT_FALSE(warning.bIs24TCheck());
        EXPECT_FALSE(warning.bIs27TCheck());
    }
}

TEST(NewMathScene, WrapperSolvesWithTheAppliedProfileOnly)
{
    NewMath::ResetSingleton();
    {
        // There is no fixture here, so the test resets the singleton itself; the inner block ends
        // the world before the second reset, as TearDown does.
        engine::World world(std::make_unique<engine::FixedClock>(), engine::Resources());
        NewMath* math = NewMath::Instance();
        ASSERT_NE(math, nullptr);
        EXPECT_EQ(world.FindByName("(singleton)  NewMath")->GetComponent<NewMath>(), math);
        // Before a profile the previous point (zero) comes back; a null profile is ignored.
        EXPECT_EQ(math->PositionXY(100, 0, 200, 300, 20, 2, 0), (std::array<double, 2> {0, 0}));
        math->SetMathConfig(nlohmann::ordered_json());
        EXPECT_FALSE(math->Snapshot().IsConfigured());

        std::ifstream in(std::string(VLX_SOURCE_DIR) + "/resources/Config/warning_27.json");
        math->SetMathConfig(nlohmann::ordered_json::parse(in));
        // Four equal counts mean the same distance to all four sensors, the middle of the frame,
        // which is pixel (540, 960) on a 1080 x 1920 screen.
        const auto point = math->PositionXY(0, 0, 0, 0, 20, 4, 0);
        EXPECT_NEAR(point[0], 540, 1e-6);
        EXPECT_NEAR(point[1], 960, 1e-6);
    }
    NewMath::ResetSingleton();
}

}  // namespace
