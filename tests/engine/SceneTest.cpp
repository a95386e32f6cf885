/*
 * Builds small worlds in code or from JSON written to a temporary folder, then checks lookup,
 * point queries, camera mapping, component lifecycle, routines, timed calls and scene loading.
 * Each test makes its own world on a fixed clock and moves it forward with Frame or RunFor, so
 * timing does not depend on the machine. Activation takes effect at once, while destruction waits
 * for the end of the frame, and several tests depend on that difference. A probe component writes
 * its callbacks to a log chosen through a global pointer, which must be set before the probe is
 * added.
 */
#include "engine/BoxCollider2D.h"
#include "engine/Camera.h"
#include "engine/ComponentRegistry.h"
#include "engine/Image.h"
#include "engine/Log.h"
#include "engine/Physics2D.h"
#include "engine/SceneLoader.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "support/TempDir.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using engine::GameObject;
using engine::World;

// The roots are the folders that scenes and templates are loaded from; tests that build everything
// in code leave them empty.
std::unique_ptr<World> MakeWorld(std::vector<std::filesystem::path> roots = {})
{
    return std::make_unique<World>(std::make_unique<engine::FixedClock>(), engine::Resources(std::move(roots)));
}

// Records lifecycle calls, to check when the world makes them (Awake runs inside AddComponent,
// so the log is set before the probe exists).
std::vector<std::string>* g_lifecycleLog = nullptr;

struct Probe : engine::Component {
    // Copied once, when the probe is constructed. Clearing the global afterwards keeps this probe
    // logging and leaves later ones silent.
    std::vector<std::string>* log = g_lifecycleLog;
    void Record(const char* what) const
    {
        // Null for probes that other tests add merely to have a component that can own routines
        // and timed calls.
        if (log) {
            log->push_back(Object().Name() + ":" + what);
        }
    }
    void Awake() override { Record("awake"); }
    void OnEnable() override { Record("enable"); }
    void OnDisable() override { Record("disable"); }
    void Start() override { Record("start"); }
    void Update() override { Record("update"); }
    void OnDestroy() override { Record("destroy"); }
};

// The collider is given no size of its own. The point tests count on it covering the object's
// rectangle, centred on its position: x = 100 with width 200 spans 0 to 200.
GameObject* Button(World& world, GameObject* parent, const std::string& name, engine::Vector3 position,
                   engine::Vector2 size)
{
    GameObject* object = world.CreateObject(name, parent);
    object->SetLocalPosition(position);
    object->SetSize(size);
    object->AddComponent<engine::BoxCollider2D>();
    return object;
}

// Keeps the order of the query, so a comparison also checks which collider is on top.
std::vector<std::string> HitNames(const World& world, engine::Vector2 point)
{
    std::vector<std::string> names;
    for (auto* collider : engine::Physics2D::OverlapPointAll(world, point)) {
        names.push_back(collider->Object().Name());
    }
    return names;
}

TEST(SceneTest, FindByPathAndByNameIncludeInactiveObjects)
{
    auto world = MakeWorld();
    GameObject* canvas = world->CreateObject("Canvas");
    GameObject* panel = world->CreateObject("Panel", canvas);
    GameObject* title = world->CreateObject("Title", panel);
    // Switched off before the lookups, so each of them has to pass through or end below an
    // inactive object.
    panel->SetActive(false);

    EXPECT_EQ(canvas->Find("Panel/Title"), title);
    // An empty step in a path is skipped.
    EXPECT_EQ(canvas->Find("Panel//Title"), title);
    EXPECT_EQ(canvas->Find("Panel/Missing"), nullptr);
    // A search from the world names the root object too, while one from an object starts with its
    // children.
    EXPECT_EQ(world->FindPath("Canvas/Panel/Title"), title);
    EXPECT_EQ(world->FindByName("Title"), title);
    EXPECT_FALSE(title->ActiveInHierarchy());
    // The title's own switch is still on; it is inactive only because its parent is.
    EXPECT_TRUE(title->ActiveSelf());
    EXPECT_EQ(title->Path(), "Canvas/Panel/Title");
}

TEST(SceneTest, PointQueryReturnsActiveCollidersTopmostFirst)
{
    auto world = MakeWorld();
    GameObject* canvas = world->CreateObject("Canvas");
    Button(*world, canvas, "Back", {0, 0, 0}, {400, 400});
    GameObject* front = Button(*world, canvas, "Front", {100, 0, 0}, {200, 200});
    // Larger than everything else, like the disabled one below, so either would show up in all
    // three queries if it were not left out.
    GameObject* hidden = Button(*world, canvas, "Hidden", {0, 0, 0}, {1000, 1000});
    hidden->SetActive(false);
    GameObject* disabled = Button(*world, canvas, "Disabled", {0, 0, 0}, {1000, 1000});
    disabled->GetComponent<engine::BoxCollider2D>()->SetEnabled(false);

    EXPECT_EQ(HitNames(*world, {150, 50}), (std::vector<std::string>{"Front", "Back"}));
    // Back spans -200 to 200, while Front starts at x = 0, so only Back is hit here.
    EXPECT_EQ(HitNames(*world, {-150, 0}), (std::vector<std::string>{"Back"}));
    EXPECT_TRUE(HitNames(*world, {300, 300}).empty());

    // A rotated, scaled parent moves its children's colliders with it.
    front->SetLocalRotation(90);
    front->SetLocalScale({2, 0.5f, 1});
    front->SetSize({200, 40});
    EXPECT_EQ(HitNames(*world, {100, 190}).front(), "Front");  // long axis now vertical
    // Without the rotation Front would reach from -100 to 300 and be hit here; Back ends at 200.
    EXPECT_TRUE(HitNames(*world, {250, 0}) == std::vector<std::string>{});
}

// The expected values fit a 1080 x 1920 screen with its origin at the bottom left and one canvas
// unit per pixel. The centre (540, 960) maps to (0, 0), and the top left corner (0, 1920) to
// (-540, 960). Mapping that corner back must give the same pixel.
TEST(SceneTest, CameraMapsScreenPixelsToCanvasUnits)
{
    auto world = MakeWorld();
    GameObject* cameraObject = world->CreateObject("Main Camera");
    auto* camera = cameraObject->AddComponent<engine::Camera>();
    EXPECT_EQ(world->MainCamera(), camera);
    const engine::Vector3 centre = camera->ScreenToWorldPoint({540, 960, 0});
    EXPECT_FLOAT_EQ(centre.x, 0);
    EXPECT_FLOAT_EQ(centre.y, 0);
    const engine::Vector3 corner = camera->ScreenToWorldPoint({0, 1920, 0});
    EXPECT_FLOAT_EQ(corner.x, -540);
    EXPECT_FLOAT_EQ(corner.y, 960);
    const engine::Vector3 back = camera->WorldToScreenPoint(corner);
    EXPECT_FLOAT_EQ(back.x, 0);
    EXPECT_FLOAT_EQ(back.y, 1920);
}

TEST(SceneTest, LifecycleAndDestructionAtTheEndOfTheFrame)
{
    auto world = MakeWorld();
    std::vector<std::string> log;
    g_lifecycleLog = &log;
    GameObject* parent = world->CreateObject("P");
    GameObject* child = world->CreateObject("C", parent);
    child->AddComponent<Probe>();
    // Reset so that probes in later tests do not keep a pointer to this test's local vector.
    g_lifecycleLog = nullptr;
    EXPECT_EQ(log, (std::vector<std::string>{"C:awake", "C:enable"}));

    world->Frame();
    EXPECT_EQ(log.back(), "C:update");
    // Start waits for the first frame and comes just before that frame's update.
    EXPECT_EQ(log[log.size() - 2], "C:start");

    // The child is told at once, without a frame, although it was the parent that was switched
    // off.
    parent->SetActive(false);
    EXPECT_EQ(log.back(), "C:disable");
    log.clear();
    world->Frame();
    EXPECT_TRUE(log.empty());  // inactive: no update

    parent->SetActive(true);
    parent->Destroy();
    EXPECT_EQ(world->FindByName("C"), child);  // still there until the frame ends
    world->Frame();
    EXPECT_EQ(world->FindByName("C"), nullptr);
    // The log was cleared before the parent was switched back on. Enabling is immediate, the
    // doomed object still gets its update, and then it is disabled and destroyed. There is no
    // second "start": that call is made once in a component's life.
    EXPECT_EQ(log, (std::vector<std::string>{"C:enable", "C:update", "C:disable", "C:destroy"}));
}

TEST(SceneTest, DestroyingAnOwnerStopsItsRoutinesAndTimedCalls)
{
    auto world = MakeWorld();
    GameObject* object = world->CreateObject("Owner");
    auto* probe = object->AddComponent<Probe>();
    int ticks = 0;
    // Loops forever, so nothing but the owner's destruction can end it.
    auto counter = [](int& t) -> engine::Routine {
        for (;;) {
            ++t;
            co_await engine::NextFrame{};
        }
    };
    probe->StartRoutine(counter(ticks));
    bool called = false;
    // Due long after the owner is destroyed in the second frame.
    probe->Invoke("Later", 0.5, [&called] { called = true; });
    EXPECT_TRUE(probe->IsInvoking("Later"));
    world->Frame();
    object->Destroy();
    world->Frame();
    // Read after the destroying frame, since the routine may still have had its turn in it.
    const int atDestroy = ticks;
    // Runs past the 0.5 s at which the call was due, so a surviving one would have fired.
    world->RunFor(1.0);
    EXPECT_EQ(ticks, atDestroy);
    EXPECT_FALSE(called);
    EXPECT_EQ(world->Routines().RunningCount(), 0u);
}

// B is requested first but due last, so the calls must follow their due times and not the order of
// the requests. C shares A's due time and is cancelled before any frame runs, so its absence is
// due to the cancelling alone.
TEST(SceneTest, TimedCallsRunWhenDueAndCanBeCancelled)
{
    auto world = MakeWorld();
    auto* probe = world->CreateObject("O")->AddComponent<Probe>();
    std::vector<std::string> calls;
    probe->Invoke("B", 0.2, [&] { calls.push_back("B"); });
    probe->Invoke("A", 0.1, [&] { calls.push_back("A"); });
    probe->Invoke("C", 0.1, [&] { calls.push_back("C"); });
    probe->CancelInvoke("C");
    EXPECT_FALSE(probe->IsInvoking("C"));
    world->RunFor(0.1);
    EXPECT_EQ(calls, (std::vector<std::string>{"A"}));
    world->RunFor(0.1);
    EXPECT_EQ(calls, (std::vector<std::string>{"A", "B"}));
    EXPECT_FALSE(probe->IsInvoking("B"));
}

TEST(SceneTest, LoadsAndInstantiatesTemplatesFromFiles)
{
    const TempDir folder;
    const std::filesystem::path& root = folder.Path();
    std::filesystem::create_directories(root / "Prefab");
    std::filesystem::create_directories(root / "Scene");
    // The single number for the scale applies to x and y and leaves z at 1, as checked below.
    std::ofstream(root / "Prefab" / "Mark.json") << R"({"name": "Mark", "scale": 2, "size": [10, 20],
        "components": [{"type": "Image", "color": "#FF000080"}],
        "children": [{"name": "Inner", "components": [{"type": "Text", "text": "x", "fontSize": 12}]}]})";
    // The placed entry gives its own name and position over the template's, so it is found as
    // "Placed", not "Mark". The second child has a component type nobody registered.
    std::ofstream(root / "Scene" / "Test.json") << R"({"objects": [
        {"name": "Canvas", "size": [1080, 1920], "children": [
            {"prefab": "Prefab/Mark", "name": "Placed", "position": [5, 6]},
            {"name": "Off", "active": false, "components": [{"type": "Nope"}]}]}]})";

    // Must exist before the scene is loaded to catch the error logged while loading.
    engine::LogCapture logs;
    auto world = MakeWorld({root});
    ASSERT_TRUE(world->LoadScene("Scene/Test"));
    GameObject* placed = world->FindPath("Canvas/Placed");
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->LocalPosition(), (engine::Vector3{5, 6, 0}));
    EXPECT_EQ(placed->LocalScale(), (engine::Vector3{2, 2, 1}));
    const auto* image = placed->GetComponent<engine::Image>();
    ASSERT_NE(image, nullptr);
    // The last two hex digits are the alpha: 80 is 128 of 255, about 0.502.
    EXPECT_NEAR(image->color.a, 128 / 255.0f, 1e-6);
    EXPECT_EQ(placed->Find("Inner")->GetComponent<engine::Text>()->fontSize, 12);
    EXPECT_FALSE(world->FindPath("Canvas/Off")->ActiveSelf());
    // The unknown component is reported, yet the load succeeded and its object was still created.
    EXPECT_TRUE(logs.ContainsError("unknown component type \"Nope\""));

    GameObject* copy = world->Instantiate("Prefab/Mark", world->FindPath("Canvas"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Parent(), world->FindPath("Canvas"));
    // A missing template gives null and a missing scene gives false, so callers have to check the
    // result.
    EXPECT_EQ(world->Instantiate("Prefab/Missing", nullptr), nullptr);
    EXPECT_FALSE(world->LoadScene("Scene/Missing"));
}

}  // namespace
