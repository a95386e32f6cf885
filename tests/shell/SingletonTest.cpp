/*
 * Checks the two singleton bases of the engine. For a component, engine::Singleton returns the one
 * placed in the scene, or makes a persistent object for it if there is none, and returns null once
 * that instance has been destroyed. For a plain class, engine::SingletonA creates the instance at
 * first access, once even when several threads ask together, and refuses a class with a public
 * constructor. The small classes below each stand for one such case. Instances outlive a test, so
 * the scene tests reset the registry around their world and the others call ResetInstance where
 * needed.
 */
#include "support/QuietLog.h"

#include "engine/FrameClock.h"
#include "engine/Log.h"
#include "engine/Singleton.h"
#include "engine/SingletonA.h"
#include "engine/SingletonRegistry.h"
#include "engine/World.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// At namespace scope, so that the class names in the texts are plain.
struct ShellScenePage : engine::Singleton<ShellScenePage> {};

struct ShellService : engine::Singleton<ShellService> {
    // Keeps what Instance() returned during Awake, which shows whether the instance was already
    // known by then.
    ShellService* seenInAwake = nullptr;
    void Awake() override { seenInAwake = Instance(); }
};

class ShellPlainService : public engine::SingletonA<ShellPlainService> {
public:
    // Atomic because constructors would run on several threads at once if the guard in SingletonA
    // failed, and the count must still be right.
    static inline std::atomic<int> constructed = 0;

private:
    // Lets the base reach the private constructor, which stays closed to everyone else.
    friend class engine::SingletonA<ShellPlainService>;
    ShellPlainService() { ++constructed; }
};

class ShellOpenService : public engine::SingletonA<ShellOpenService> {
public:
    ShellOpenService() = default;
};

// Public constructors with parameters, beside the private one the singleton would use.
class ShellNumberedService : public engine::SingletonA<ShellNumberedService> {
public:
    explicit ShellNumberedService(int) {}

private:
    friend class engine::SingletonA<ShellNumberedService>;
    ShellNumberedService() = default;
};

class ShellNamedService : public engine::SingletonA<ShellNamedService> {
public:
    // A reference, a double and an rvalue vector: the check must notice a public constructor
    // whatever its parameters are.
    ShellNamedService(const std::string&, double, std::vector<int>&&) {}

private:
    friend class engine::SingletonA<ShellNamedService>;
    ShellNamedService() = default;
};

class ShellSelfAskingService : public engine::SingletonA<ShellSelfAskingService> {
public:
    // Starts as this, so a null afterwards proves that the constructor really stored the answer of
    // Instance().
    ShellSelfAskingService* seen = this;

private:
    friend class engine::SingletonA<ShellSelfAskingService>;
    ShellSelfAskingService() { seen = Instance(); }
};

namespace {

class SingletonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reset before and after each test, so that no instance from elsewhere comes in and none
        // from here gets out.
        engine::SingletonRegistry::ResetAll();
        world = std::make_unique<engine::World>(std::make_unique<engine::FixedClock>(), engine::Resources{});
    }
    void TearDown() override
    {
        world.reset();
        engine::SingletonRegistry::ResetAll();
    }

    int RootsNamed(const std::string& name) const
    {
        int count = 0;
        for (const auto& root : world->Roots()) {
            count += root->Name() == name ? 1 : 0;
        }
        return count;
    }

    std::unique_ptr<engine::World> world;
};

TEST_F(SingletonTest, ScenePageIsTheComponentPlacedInTheScene)
{
    // The page sits below a holder, so the lookup has to search deeper than the root objects.
    engine::GameObject* holder = world->CreateObject("Launcher");
    auto* placed = world->CreateObject("Page", holder)->AddComponent<ShellScenePage>();
    // Counted before the first access, so that an object made by Instance() would show up as an
    // extra root.
    const std::size_t roots = world->Roots().size();

    EXPECT_EQ(ShellScenePage::Instance(), placed);
    EXPECT_EQ(ShellScenePage::Instance(), placed);
    EXPECT_EQ(world->Roots().size(), roots);
    EXPECT_EQ(RootsNamed("(singleton)  ShellScenePage"), 0);
}

TEST_F(SingletonTest, ServiceOutsideTheSceneGetsExactlyOneNamedObject)
{
    ShellService* first = ShellService::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ShellService::Instance(), first);
    EXPECT_EQ(first->seenInAwake, first) << "Awake must see the instance, not start a second lookup";
    EXPECT_EQ(RootsNamed("(singleton)  ShellService"), 1);
    EXPECT_TRUE(first->Object().Persistent());
}

TEST_F(SingletonTest, DestroyedInstanceIsGoneForGood)
{
    engine::GameObject* page = world->CreateObject("Page");
    page->AddComponent<ShellScenePage>();
    // The instance must have been found once before it is destroyed; a page never seen would
    // simply be created on demand.
    ASSERT_NE(ShellScenePage::Instance(), nullptr);

    page->Destroy();
    world->FlushDestroyed();

    EXPECT_EQ(ShellScenePage::Instance(), nullptr);
    EXPECT_EQ(RootsNamed("(singleton)  ShellScenePage"), 0);
}

TEST_F(SingletonTest, ResetLetsTheNextWorldLookAgain)
{
    ASSERT_NE(ShellService::Instance(), nullptr);
    world.reset();
    // Without this, the service that went down with the first world would still be remembered and
    // the placed one not looked for.
    engine::SingletonRegistry::ResetAll();
    world = std::make_unique<engine::World>(std::make_unique<engine::FixedClock>(), engine::Resources{});
    auto* placed = world->CreateObject("Service")->AddComponent<ShellService>();

    EXPECT_EQ(ShellService::Instance(), placed);
}

TEST(SingletonATest, ConcurrentFirstAccessCreatesOneInstance)
{
    // The instance and the counter are static, so both are cleared in case the class was used
    // earlier in the process.
    engine::SingletonA<ShellPlainService>::ResetInstance();
    ShellPlainService::constructed = 0;
    std::vector<ShellPlainService*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // Each thread writes only its own slot of a vector that no longer grows, so no lock is
        // needed; the slots are read after the joins.
        threads.emplace_back([&seen, i] { seen[i] = ShellPlainService::Instance(); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(ShellPlainService::constructed, 1);
    for (ShellPlainService* instance : seen) {
        EXPECT_EQ(instance, seen.front());
    }
    engine::SingletonA<ShellPlainService>::ResetInstance();
}

TEST(SingletonATest, AnyPublicConstructorFailsWithItsMessage)
{
    QuietLog log;
    const std::vector<std::pair<std::string, std::function<void()>>> cases{
        {"ShellOpenService", [] { ShellOpenService::Instance(); }},
        {"ShellNumberedService", [] { ShellNumberedService::Instance(); }},
        {"ShellNamedService", [] { ShellNamedService::Instance(); }},
    };
    for (const auto& [name, create] : cases) {
        const std::string expected =
            name + " has at least one accesible ctor making it impossible to enforce singleton behaviour";
        try {
            create();
            ADD_FAILURE() << name << ": creating a singleton with a public constructor must fail";
        } catch (const std::logic_error& error) {
            EXPECT_EQ(error.what(), expected);
        }
        // The same text must be both thrown and logged, so the failure stays visible even if a
        // caller swallows the exception.
        EXPECT_TRUE(log.ContainsError(expected)) << name;
    }
    // Only non-public constructors: made once, as the other tests show.
    static_assert(!engine::detail::HasPublicConstructor<ShellPlainService>());
    static_assert(engine::detail::HasPublicConstructor<ShellNamedService>());
}

TEST(SingletonATest, ConstructorAskingForItselfGetsNothingAndDoesNotDeadlock)
{
    // The constructor calls Instance() while the first call is still creating the object. That
    // inner call returns null instead of waiting for itself, and later calls return the finished
    // object.
    ShellSelfAskingService* instance = ShellSelfAskingService::Instance();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->seen, nullptr);
    EXPECT_EQ(ShellSelfAskingService::Instance(), instance);
    engine::SingletonA<ShellSelfAskingService>::ResetInstance();
}

}  // namespace
