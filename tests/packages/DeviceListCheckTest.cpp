// The stored list checked against the device's report: the boot check and the tab it sorts for,
// the delayed refresh that a newer one replaces, and the re-check after a content ran, which
// rebuilds only a list that changed.

#include "PackagePartsFixture.h"

#include "packages/CommandPostRecords.h"
#include "packages/DeviceListCheck.h"

namespace {

using Order = std::vector<std::string>;

class DeviceListCheckTest : public PackagePartsFixture {
protected:
    DeviceListCheckTest()
    {
        hooks.BootPackageCheck = [this](bool busy) { bootBusy.push_back(busy); };
    }

    // The parts once the hooks are as the test wants them.
    void Make()
    {
        outside.server = nullptr;  // every icon is the fallback picture, at once
        Build();
        titles.emplace(Icons());
        shown.emplace(RoutineOwner(), hooks, Icons(), *titles, stored);
        check.emplace(RoutineOwner(), outside, hooks, stored, names, *shown);
    }

    // The boot check run to its end.
    void Boot()
    {
        Make();
        stored.LoadListFile();
        check->StartBootCheck();
        ASSERT_TRUE(StepUntil([this] { return !handedOver.empty(); }));
        handedOver.clear();
    }

    StoredPackageList stored{outside};
    NameMap names;
    std::optional<NetworkTitles> titles;
    std::optional<CommandPostRecords> shown;
    std::optional<DeviceListCheck> check;
    std::vector<bool> bootBusy;
};

TEST_F(DeviceListCheckTest, TheBootListIsSortedForTheTabTheCommandPostOpensOn)
{
    const struct {
        const char* what;
        std::optional<int> tab;
        Order order;
    } cases[] = {
        {"no command post yet: Recent", std::nullopt, {"charlie", "alpha", "bravo"}},
        {"Favorites", 1, {"bravo", "alpha", "charlie"}},
        {"A-Z", 2, {"alpha", "bravo", "charlie"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDownParts();
        bootBusy.clear();
        hooks.CommandPostTab = c.tab ? std::function<int()>([tab = *c.tab] { return tab; }) : nullptr;
        StoreList(Json::array({Json{{"name", "alpha"}, {"package", "p.a"}, {"ver", "1"}, {"book", false}, {"new", false}},
                               Json{{"name", "bravo"}, {"package", "p.b"}, {"ver", "1"}, {"book", true}, {"new", false}}}));
        plugin.packages.installed.clear();
        plugin.packages.Add("alpha", "p.a", "1");
        plugin.packages.Add("bravo", "p.b", "1");
        plugin.packages.Add("charlie", "p.c", "1");  // installed since: new
        Make();
        stored.LoadListFile();
        check->StartBootCheck();
        EXPECT_TRUE(check->BootCheckRunning());
        ASSERT_TRUE(StepUntil([this] { return !handedOver.empty(); }));
        EXPECT_FALSE(check->BootCheckRunning());
        EXPECT_EQ(bootBusy, (std::vector<bool>{true, false})) << "the busy overlay over the whole check";
        EXPECT_EQ(Names(handedOver.back()), c.order);
    }
    hooks.CommandPostTab = nullptr;
}

TEST_F(DeviceListCheckTest, ARefreshWaitsItsDelayAndANewerOneReplacesIt)
{
    StoreList(Json::array({Json{{"name", "alpha"}, {"package", "p.a"}, {"ver", "1"}, {"book", false}, {"new", false}}}));
    plugin.packages.Add("alpha", "p.a", "1");
    Boot();
    plugin.packages.Add("bravo", "p.b", "1");  // new, so the Recent tab lists it first

    check->ListRefresh(5, true);
    RunFor(1);
    check->ListRefresh(2, true);  // replaces the first: due 2 s from now, not 4
    RunFor(1.9);
    EXPECT_TRUE(handedOver.empty());
    ASSERT_TRUE(StepUntil([this] { return !handedOver.empty(); }, 60));
    EXPECT_EQ(Names(handedOver.back()), (Order{"bravo", "alpha"}));
    EXPECT_EQ(StoredList().size(), 2u) << "the merged list is saved";
    RunFor(5);
    EXPECT_EQ(handedOver.size(), 1u) << "the replaced refresh never runs";

    // Without the check the device's report is not read: only the records are rebuilt.
    plugin.packages.Add("charlie", "p.c", "1");
    check->ListRefresh(0, false);
    ASSERT_TRUE(StepUntil([this] { return handedOver.size() == 2; }, 60));
    EXPECT_EQ(Names(handedOver.back()), (Order{"bravo", "alpha"}));
}

TEST_F(DeviceListCheckTest, TheRecheckAfterARunRebuildsOnlyAChangedList)
{
    const struct {
        const char* what;
        bool deviceChanged;
        bool desktop;
        bool rebuilt;
    } cases[] = {
        {"the same report", false, false, false},
        {"a content installed meanwhile", true, false, true},
        {"on the desktop", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDownParts();
        plugin.packages.installed.clear();
        plugin.packages.Add("alpha", "p.a", "1");
        outside.plugin = &plugin;
        Boot();
        if (c.deviceChanged) {
            plugin.packages.Add("bravo", "p.b", "1");
        }
        if (c.desktop) {
            outside.plugin = nullptr;
        }
        check->RecheckDevice();
        RunFor(1);
        EXPECT_EQ(handedOver.size(), c.rebuilt ? 1u : 0u);
    }
    outside.plugin = &plugin;
}

TEST_F(DeviceListCheckTest, NoRecheckDuringTheBootCheck)
{
    plugin.packages.Add("alpha", "p.a", "1");
    Make();
    stored.LoadListFile();
    check->StartBootCheck();
    plugin.packages.Add("bravo", "p.b", "1");
    check->RecheckDevice();
    EXPECT_FALSE(stored.Contains("bravo")) << "the boot check owns the list until it ends";
}

}  // namespace
