/*
 * Checks the helpers the shell uses at run time: number, byte and duration conversion, file and
 * error logging, the clock and countdown, hit tests, child handling and hit mark scale. Pure
 * conversions are called directly, while the time and scene tests build an engine::World on a
 * FixedClock, so engine time moves only when a test runs the world. ZRUtils::m_bLog,
 * AppManager::OutputPath and ZRTime::bIsAppPaused are static and outlive a test, so whoever
 * changes one must put it back. Where a helper reports misuse, a QuietLog in scope collects the
 * lines to be counted or searched.
 */
#include "support/LauncherFixture.h"
#include "support/QuietLog.h"
#include "support/RecordingDevicePlugin.h"

#include "engine/BoxCollider2D.h"
#include "engine/Camera.h"
#include "engine/FrameClock.h"
#include "engine/Image.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/SingletonRegistry.h"
#include "engine/World.h"
#include "shell/AppManager.h"
#include "shell/ZRGameObjectManager.h"
#include "shell/ZRTime.h"
#include "shell/ZRUtils.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using namespace std::chrono_literals;

TEST(AppManagerTest, ScreenTypeConvMapsCodesToInches)
{
    // Codes 0 to 4 each have a size in inches. A code outside that range comes back unchanged, so
    // 7 gives 7 and -1 gives -1.
    const std::vector<std::pair<int, int>> cases{{0, 32}, {1, 50}, {2, 20}, {3, 24}, {4, 27}, {7, 7}, {-1, -1}};
    for (const auto& [type, inches] : cases) {
        EXPECT_EQ(AppManager::ScreenTypeConv(type), inches) << "type " << type;
    }
}

TEST(ZRUtilsTest, DigitHelpers)
{
    // StringToInt drops whatever is not a digit and joins the rest, so "v1.2.3" reads as 123, not
    // 1. Leading zeros do not count.
    EXPECT_EQ(ZRUtils::StringToInt("v1.2.3"), 123);
    EXPECT_EQ(ZRUtils::StringToInt("ver 0042"), 42);
    {
        QuietLog log;
        EXPECT_EQ(ZRUtils::StringToInt("none"), 0);
        EXPECT_EQ(ZRUtils::StringToInt("9.9.9.9.9.9.9.9.9.9"), 0) << "ten digits do not fit 32 bits";
        // Text without a digit and a number too large for int both give 0, the same as a real
        // zero; only the logged line, one per failure, tells them apart.
        EXPECT_EQ(log.Lines().size(), 2U);
    }

    // Unlike StringToInt, CharToInt wants digits from end to end. One stray character, an empty
    // text or a value beyond int gives -1.
    const std::vector<std::pair<std::string, int>> charToInt{{"12", 12}, {"12a", -1}, {"", -1}, {"007", 7},
                                                             {"99999999999", -1}};
    for (const auto& [text, value] : charToInt) {
        EXPECT_EQ(ZRUtils::CharToInt(text), value) << '"' << text << '"';
    }

    // The result is the position of the first digit. With no digit it is the length, 3 for "abc",
    // so it must be checked before it is used as an index; empty input gives -1.
    const std::vector<std::pair<std::string, int>> indexDigit{{"ab3", 2}, {"abc", 3}, {"", -1}, {"5", 0}};
    for (const auto& [text, index] : indexDigit) {
        EXPECT_EQ(ZRUtils::IndexDigit(std::span<const char>(text.data(), text.size())), index) << '"' << text << '"';
    }

    EXPECT_TRUE(ZRUtils::IsDigit('0'));
    EXPECT_TRUE(ZRUtils::IsDigit('9'));
    EXPECT_FALSE(ZRUtils::IsDigit('a'));
    // '/' comes directly before '0' in ASCII, so this catches a lower bound that is off by one.
    EXPECT_FALSE(ZRUtils::IsDigit('/'));
}

TEST(ZRUtilsTest, StringToIntParseTakesTheFirstNumberAndShiftsTheRest)
{
    struct Case {
        std::string chars;
        int number;
        std::string rest;  // up to the end mark
    };
    // The call changes its buffer: text before the first number and the number itself are removed,
    // and the remainder moves to the front. "T25,17" gives 25 and leaves ",17", ready for the next
    // call. Without a number the result is -1 and nothing remains.
    const std::vector<Case> cases{{"T25,17", 25, ",17"}, {"42", 42, ""}, {"abc", -1, ""}, {"7x", 7, "x"}};
    for (const Case& c : cases) {
        std::vector<char> chars(c.chars.begin(), c.chars.end());
        EXPECT_EQ(ZRUtils::StringToIntParse(chars), c.number) << c.chars;
        // Strlen stops at the end mark, so whatever lies behind it in the buffer is not compared.
        EXPECT_EQ(std::string(chars.data(), static_cast<std::size_t>(ZRUtils::Strlen(std::span<const char>(chars)))),
                  c.rest)
            << c.chars;
    }
    std::vector<char> empty;
    EXPECT_EQ(ZRUtils::StringToIntParse(empty), -1);
}

TEST(ZRUtilsTest, BytesAndLengths)
{
    EXPECT_EQ(ZRUtils::BitToByte("0A-ff-10"), (std::vector<std::uint8_t>{0x0A, 0xFF, 0x10}));
    EXPECT_EQ(ZRUtils::BitToByte("7"), (std::vector<std::uint8_t>{0x07}));
    {
        QuietLog log;
        // One bad group fails the whole text, even when the groups before it are valid: no hex
        // digits in "XY", an empty group between two dashes, and "100", which is more than a byte
        // can hold.
        EXPECT_FALSE(ZRUtils::BitToByte("0A-XY"));
        EXPECT_FALSE(ZRUtils::BitToByte("0A--10"));
        EXPECT_FALSE(ZRUtils::BitToByte("100"));
    }

    const std::vector<std::uint8_t> bytes{1, 2, 0, 4};
    EXPECT_EQ(ZRUtils::Strlen(std::span<const std::uint8_t>(bytes)), 2);
    EXPECT_EQ(ZRUtils::Strlen(std::string_view("abc")), 3);
    // The length 4 is passed explicitly, because a string_view made from the bare literal would
    // itself stop at the embedded zero and leave Strlen nothing to find.
    EXPECT_EQ(ZRUtils::Strlen(std::string_view("ab\0c", 4)), 2);

    // The members hold 5 bytes, but alignment usually pads the struct to 8. Length and
    // StructToByte both go by sizeof, so the byte image includes the padding.
    struct Record {
        std::int32_t a;
        std::uint8_t b;
    };
    const Record record{0x01020304, 9};
    const auto image = ZRUtils::StructToByte(record);
    EXPECT_EQ(ZRUtils::Length(record), static_cast<int>(sizeof(Record)));
    ASSERT_EQ(image.size(), sizeof(Record));
    EXPECT_EQ(std::memcmp(image.data(), &record, sizeof(Record)), 0);
}

TEST(ZRUtilsTest, KoreanDurations)
{
    // 일 (days), 시 (hours), 분 (minutes).
    EXPECT_EQ(ZRUtils::GetKorToTime("2\xEC\x9D\xBC 3\xEC\x8B\x9C 10\xEB\xB6\x84"),
              std::optional<ZRUtils::TimeSpan>(48h + 3h + 10min));
    EXPECT_EQ(ZRUtils::GetKorToTime("45\xEB\xB6\x84"), std::optional<ZRUtils::TimeSpan>(45min));
    // An empty text is a valid duration of zero. A number without a unit, a unit without a number
    // and an unknown unit give no value instead, so callers must test the optional.
    EXPECT_EQ(ZRUtils::GetKorToTime(""), std::optional<ZRUtils::TimeSpan>(0min));
    EXPECT_FALSE(ZRUtils::GetKorToTime("12"));
    EXPECT_FALSE(ZRUtils::GetKorToTime("\xEB\xB6\x84"));
    EXPECT_FALSE(ZRUtils::GetKorToTime("3 days"));
}

TEST(ZRUtilsTest, LogErrorFollowsItsSwitch)
{
    QuietLog log;
    ZRUtils::LogError("first {}", 1);
    // Lines written while the switch is off are dropped, not held back: the second captured line
    // is the 42 logged after it is on again.
    ZRUtils::m_bLog = false;
    ZRUtils::LogError("hidden");
    ZRUtils::LogError(42);
    ZRUtils::m_bLog = true;
    ZRUtils::LogError(42);
    ASSERT_EQ(log.Lines().size(), 2U);
    EXPECT_EQ(log.Lines()[0].text, "first 1");
    EXPECT_EQ(log.Lines()[1].text, "42");
    EXPECT_EQ(log.Lines()[1].level, engine::LogLevel::Error);
}

// The serial transports sit below the shell and report through the same switch.
TEST(ZRUtilsTest, TheTransportsErrorLinesFollowTheSwitch)
{
    // Declared before the launcher, which gets a pointer to it through the options, so that it is
    // destroyed after the launcher.
    RecordingDevicePlugin plugin;
    LauncherFixture::Options options;
    options.plugin = &plugin;
    LauncherFixture launcher(options);
    launcher.Step(1);
    const auto lineErrors = [&] {
        int n = 0;
        for (const auto& line : launcher.Log().Lines()) {
            // The comparison adds 0 or 1, so a line counts only if it has both the Error level and
            // the text.
            n += line.level == engine::LogLevel::Error && line.text.find("line error: unplugged") != std::string::npos;
        }
        return n;
    };
    ZRUtils::m_bLog = false;
    plugin.usb.handlers.MsgSerlalError("unplugged");
    plugin.internal.handlers.MsgSerlalError("unplugged");
    EXPECT_EQ(lineErrors(), 0);
    ZRUtils::m_bLog = true;
    plugin.usb.handlers.MsgSerlalError("unplugged");
    // One line, not three: the two errors raised while the switch was off do not turn up later.
    EXPECT_EQ(lineErrors(), 1);
}

TEST(ZRUtilsTest, LogToFileAppendsLinesEndedByCrLf)
{
    // mkdtemp overwrites the six X characters in place, so it needs a writable string; afterwards
    // pattern holds the name of the new folder.
    std::string pattern = (std::filesystem::temp_directory_path() / "vlx-utils-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    AppManager::OutputPath = pattern;
    EXPECT_TRUE(ZRUtils::LogToFile("one", "trace.txt"));
    EXPECT_TRUE(ZRUtils::LogToFile("two", "trace.txt"));
    // Binary mode keeps the stream from translating line ends, so the CR LF pairs are compared as
    // they were written.
    std::ifstream in(std::filesystem::path(pattern) / "trace.txt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "one\r\ntwo\r\n");
    {
        QuietLog log;
        // LogToFile does not create a missing folder. It returns false and logs one error line.
        AppManager::OutputPath = pattern + "/missing";
        EXPECT_FALSE(ZRUtils::LogToFile("three", "trace.txt"));
        EXPECT_EQ(log.Lines().size(), 1U);
    }
    AppManager::OutputPath.clear();
    std::filesystem::remove_all(pattern);
}

TEST(ZRTimeTest, DisplayTimeAndTimeArray)
{
    // The fields are minutes, seconds and hundredths, and the last digit of the milliseconds is
    // cut, not rounded. 123456 ms is 2 min, 3 s and 456 ms, hence "02:03:45"; 5 ms shows as zero.
    const std::vector<std::pair<long long, std::string>> cases{
        {5, "00:00:00"}, {600000, "10:00:00"}, {123456, "02:03:45"}, {61050, "01:01:05"}, {9999, "00:09:99"}};
    for (const auto& [ms, text] : cases) {
        EXPECT_EQ(ZRTime::DisplayTime(ms), text) << ms;
    }
    // The array holds hours, minutes and seconds: 3723 s is 3600 + 120 + 3. Leftover milliseconds
    // are cut, so 59999 stays at 59 s.
    EXPECT_EQ(ZRTime::ChangeTimeArray(3723000), (std::array<int, 3>{1, 2, 3}));
    EXPECT_EQ(ZRTime::ChangeTimeArray(59999), (std::array<int, 3>{0, 0, 59}));
}

class EngineTimeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine::SingletonRegistry::ResetAll();
        world = std::make_unique<engine::World>(std::make_unique<engine::FixedClock>(0.1), engine::Resources{});
    }
    void TearDown() override
    {
        // Reset here and not only in the test, so that a countdown test that stops early cannot
        // leave later ones paused.
        ZRTime::bIsAppPaused = false;
        world.reset();
        engine::SingletonRegistry::ResetAll();
    }
    std::unique_ptr<engine::World> world;
};

TEST_F(EngineTimeTest, ClockFollowsEngineTime)
{
    ZRTime* time = ZRTime::Instance();
    time->StartA();
    const auto start = time->GetTime();
    // Hardly any real time passes here, so a difference of 2.5 s can only come from the world's
    // clock.
    world->RunFor(2.5);
    const auto passed = std::chrono::duration<double>(time->GetTime() - start).count();
    EXPECT_NEAR(passed, 2.5, 1e-3);
}

TEST_F(EngineTimeTest, CountDownEndsWhenTheSetTimeIsUpAndPausesWithTheApp)
{
    ZRTime* time = ZRTime::Instance();
    time->StartA();
    // The last argument is in seconds: of the 2 s set, 1 s is left after the world has run for 1
    // s.
    time->CountSet(0, 0, 0, 2);
    world->RunFor(1.0);
    ZRTime::TimeSpan left{};
    EXPECT_TRUE(time->Count(left, ZRTime::ECountType::Down));
    EXPECT_NEAR(std::chrono::duration<double>(left).count(), 1.0, 1e-3);

    // Count is called right after the flag changes and before the world moves on, so the pause is
    // seen at the 1 s mark. The 5 s that follow then leave the value at 1 s, although they exceed
    // the 2 s set.
    ZRTime::bIsAppPaused = true;
    EXPECT_TRUE(time->Count(ZRTime::ECountType::Down));
    world->RunFor(5.0);
    EXPECT_TRUE(time->Count(left, ZRTime::ECountType::Up)) << "a paused count does not run out";
    EXPECT_NEAR(std::chrono::duration<double>(left).count(), 1.0, 1e-3);

    ZRTime::bIsAppPaused = false;
    EXPECT_TRUE(time->Count(ZRTime::ECountType::Down));
    world->RunFor(1.1);
    // 1.0 s before the pause and 1.1 s after it make 2.1 s, past the 2 s set. Count then returns
    // false and the time left goes below zero instead of stopping there.
    EXPECT_FALSE(time->Count(left, ZRTime::ECountType::Down));
    EXPECT_LT(left.count(), 0);
    EXPECT_NEAR(time->GetStopWatchElapsed(), 2100.0f, 1.0f) << "the stopwatch stops when time is up";
}

class SceneHelpersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        world = std::make_unique<engine::World>(std::make_unique<engine::FixedClock>(), engine::Resources{});
        world->CreateObject("Main Camera")->AddComponent<engine::Camera>();
        canvas = world->CreateObject("Canvas");
        canvas->SetSize({1080, 1920});
    }

    engine::GameObject* Control(const std::string& name, engine::Vector3 position, engine::GameObject* parent)
    {
        engine::GameObject* object = world->CreateObject(name, parent);
        object->SetLocalPosition(position);
        object->SetSize({100, 100});
        object->AddComponent<engine::BoxCollider2D>();
        return object;
    }

    std::unique_ptr<engine::World> world;
    // Owned by the world and valid only as long as it lives.
    engine::GameObject* canvas = nullptr;
};

TEST_F(SceneHelpersTest, HitTestsReportTopmostFirstThroughTheCamera)
{
    // Under spans x from -50 to 50 and Over from -30 to 70, so both contain x = 20 but only Under
    // contains x = -40. Over is the later sibling and therefore lies on top.
    Control("Under", {0, 0, 0}, canvas);
    Control("Over", {20, 0, 0}, canvas);
    const engine::Camera* camera = world->MainCamera();

    // Screen pixel (560, 960) is world (20, 0).
    const auto hits = ZRGameObjectManager::GetClickedObjects2D({560, 960, 0}, camera);
    ASSERT_EQ(hits.size(), 2U);
    EXPECT_EQ(hits[0]->Name(), "Over");
    EXPECT_EQ(hits[1]->Name(), "Under");
    EXPECT_EQ(ZRGameObjectManager::GetClickedObject2D({560, 960, 0}, camera)->Name(), "Over");
    EXPECT_TRUE(ZRGameObjectManager::GetClickedObjects2D({10, 10, 0}, camera).empty());
    EXPECT_EQ(ZRGameObjectManager::GetClickedObject2D({10, 10, 0}, camera), nullptr);
    EXPECT_EQ(ZRUtils::GetTouchedObject(560, 960, *camera)->Name(), "Over");
    // Without a camera the coordinates are world units, not screen pixels, so -40 lands left of
    // Over and hits Under alone.
    EXPECT_EQ(ZRUtils::GetTouchedObject(-40, 0)->Name(), "Under");
    EXPECT_EQ(ZRUtils::GetCamera("Main Camera"), camera);
    EXPECT_EQ(ZRUtils::GetCamera("Other"), nullptr);
}

TEST_F(SceneHelpersTest, ChildHelpers)
{
    engine::GameObject* parent = world->CreateObject("Parent", canvas);
    parent->SetLayer(7);
    for (const char* name : {"Alpha", "Beta", "Gamma"}) {
        world->CreateObject(name, parent);
    }
    // Despite its name, the call keeps the matching child on and switches its siblings off.
    ZRGameObjectManager::ChildDisable(parent, "Beta");
    EXPECT_FALSE(parent->Child(0)->ActiveSelf());
    EXPECT_TRUE(parent->Child(1)->ActiveSelf());
    EXPECT_FALSE(parent->Child(2)->ActiveSelf());
    EXPECT_EQ(ZRGameObjectManager::GetActiveChildIndex(parent, true), 1);
    EXPECT_EQ(ZRGameObjectManager::GetActiveChildGameObject(parent, false), std::vector{parent->Child(1)});
    // Part of a name is enough, and inactive children are searched too: Gamma was switched off
    // above.
    EXPECT_EQ(ZRGameObjectManager::GetFirstChildToHaveString(parent, "amm"), parent->Child(2));

    ZRGameObjectManager::GameObjectSiblingActiveChange(parent->Child(0));
    EXPECT_TRUE(parent->Child(0)->ActiveSelf());
    EXPECT_FALSE(parent->Child(1)->ActiveSelf());

    engine::GameObject* loose = world->CreateObject("Loose");
    // Position, scale and rotation are set to unusual values first, so that the checks below show
    // AddChild resetting them and passing on the parent's layer.
    loose->SetLocalPosition({5, 6, 0});
    loose->SetLocalScale({3, 3, 3});
    loose->SetLocalRotation(30);
    EXPECT_EQ(ZRGameObjectManager::AddChild(parent, loose), loose);
    EXPECT_EQ(loose->Parent(), parent);
    EXPECT_EQ(loose->LocalPosition(), (engine::Vector3{0, 0, 0}));
    EXPECT_EQ(loose->LocalScale(), (engine::Vector3{1, 1, 1}));
    EXPECT_EQ(loose->LocalRotation(), 0);
    EXPECT_EQ(loose->Layer(), 7);

    engine::GameObject* button = ZRGameObjectManager::AddButton(parent);
    ASSERT_NE(button, nullptr);
    EXPECT_NE(button->GetComponent<engine::Image>(), nullptr);

    ZRGameObjectManager::AllChildDestroy(parent);
    // Destroyed objects leave the tree at the flush, so the children are counted only after it.
    world->FlushDestroyed();
    EXPECT_EQ(parent->ChildCount(), 0U);
}

TEST_F(SceneHelpersTest, MisuseIsLoggedWithItsText)
{
    engine::GameObject* empty = world->CreateObject("Empty", canvas);
    // Each entry pairs a wrong call with the text it must log. None of them may throw or crash; a
    // click that hits nothing is reported like a null target.
    const std::vector<std::pair<std::function<void()>, std::string>> cases{
        {[] { ZRGameObjectManager::ChildDisable(nullptr, "x"); }, "Parents cannot be null."},
        {[&] { ZRGameObjectManager::ChildDisable(canvas, "Missing"); }, "There is no object with corresponding string."},
        {[&] { ZRGameObjectManager::GetFirstChildToHaveString(canvas, "Missing"); },
         "There is no object with corresponding string."},
        {[] { ZRGameObjectManager::GetFirstChildToHaveString(nullptr, "x"); }, "Parent object cannot be null."},
        {[] { ZRGameObjectManager::GetActiveChildIndex(nullptr, true); }, "Parent object cannot be null."},
        {[&] { ZRGameObjectManager::GetActiveChildIndex(empty, false); },
         "There are no child objects in this parent object."},
        {[&] { ZRGameObjectManager::GetActiveChildGameObject(empty, true); }, "This parent object have no child object."},
        {[] { ZRGameObjectManager::ObjectInvertActivate(nullptr); }, "No activation setting target."},
        {[&] { ZRGameObjectManager::ActivateOrDisableClickedObject2D({1, 1, 0}, world->MainCamera()); },
         "No activation setting target."},
        {[&] {
             // The description is an empty JSON array, from which no object can be built, so
             // CreateGameObject returns null as well as logging.
             auto broken = std::make_shared<engine::Prefab>();
             broken->path = "Prefab/Broken";
             broken->description = std::make_shared<nlohmann::ordered_json>(nlohmann::ordered_json::array());
             EXPECT_FALSE(ZRGameObjectManager::CreateGameObject(canvas, broken, {0, 0, 0}));
         },
         "Failed to create object."},
    };
    for (const auto& [misuse, text] : cases) {
        // A fresh log for each case, so that a line from an earlier one cannot satisfy a later one
        // with the same text.
        QuietLog log;
        misuse();
        EXPECT_TRUE(log.ContainsError(text)) << text;
    }
    QuietLog log;
    ZRUtils::m_bLog = false;
    ZRGameObjectManager::ObjectInvertActivate(nullptr);
    ZRUtils::m_bLog = true;
    EXPECT_TRUE(log.Lines().empty()) << "the helpers report through the switchable error log";
}

TEST_F(SceneHelpersTest, CopyComponentCopiesFieldValues)
{
    engine::GameObject* from = world->CreateObject("From", canvas);
    auto* image = from->AddComponent<engine::Image>();
    image->color = {0.5f, 0.25f, 1, 1};
    image->fillAmount = 0.3f;
    engine::GameObject* to = world->CreateObject("To", canvas);

    auto* copy = dynamic_cast<engine::Image*>(ZRUtils::CopyComponent(*image, *to));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(&copy->Object(), to);
    EXPECT_EQ(copy->color, image->color);
    EXPECT_EQ(copy->fillAmount, 0.3f);

    QuietLog log;
    auto* camera = world->MainCamera();
    // A camera is refused: the result is null and one line is logged, so callers must check the
    // pointer.
    EXPECT_EQ(ZRUtils::CopyComponent(*camera, *to), nullptr);
    EXPECT_EQ(log.Lines().size(), 1U);
}

TEST_F(SceneHelpersTest, DebugLinesLastOneFrameAndOnlyWhileLogging)
{
    ZRUtils::DrawRect({0, 0, 100, 50});
    // Looks the root up anew on each call. The root stays when its lines expire; only its children
    // go.
    const auto debugRoot = [&]() -> engine::GameObject* {
        for (const auto& root : world->Roots()) {
            if (root->Name().starts_with("(debug)")) {
                return root.get();
            }
        }
        return nullptr;
    };
    ASSERT_NE(debugRoot(), nullptr);
    EXPECT_EQ(debugRoot()->ChildCount(), 4U);
    // A line's length is its x size whatever its direction, so the vertical right edge of the 100
    // by 50 box measures 50.
    EXPECT_EQ(debugRoot()->Child(1)->Size().x, 50.0f) << "the right edge of the box";
    world->RunFrames(2);
    EXPECT_EQ(debugRoot()->ChildCount(), 0U);

    ZRUtils::m_bLog = false;
    ZRUtils::DrawDot({0, 0}, 4);
    ZRUtils::m_bLog = true;
    EXPECT_EQ(debugRoot()->ChildCount(), 0U);
}

TEST(HitMarkScaleTest, FollowsScreenSizeAndShotSize)
{
    struct Case {
        int type;
        int shotPointSize;
        float scale;
    };
    // The scale is 32 / inches * shotPointSize / 50, with the inches from ScreenTypeConv. Type 2
    // is 20 inches, so size 50 gives 32 / 20 = 1.6; type 0 is 32 inches, so size 100 gives 2.
    const std::vector<Case> cases{{0, 50, 1.0f}, {2, 50, 1.6f}, {1, 50, 0.64f}, {4, 50, 32.0f / 27.0f}, {0, 100, 2.0f},
                                  {3, 25, 32.0f / 24.0f * 0.5f}};
    for (const Case& c : cases) {
        EXPECT_NEAR(ZRGameObjectManager::MarkScale(c.type, c.shotPointSize), c.scale, 1e-5f)
            << "type " << c.type << " size " << c.shotPointSize;
    }
}

}  // namespace
