// The records of the installed contents: the boot check's merge of the stored list with the
// device's report, the tab orders, one sort at a time, and bookmarks kept in the stored list.

#include "PackagePartsFixture.h"

namespace {

using Order = std::vector<std::string>;

class PackageRecordsTest : public PackagePartsFixture {
protected:
    // The boot check, then the frames until its list reached the command post.
    void Boot()
    {
        Build();
        Records().LoadThisPackageList(true);
        ASSERT_TRUE(StepUntil([this] { return !handedOver.empty(); })) << "the boot list was never handed over";
    }
};

TEST_F(PackageRecordsTest, TheBootCheckMergesTheDevicesReportIntoTheStoredList)
{
    // Last run's list: one content, bookmarked and still marked new.
    StoreList(Json::array({Json{{"name", "ALPHA"}, {"package", "com.kestrion.game001"}, {"ver", "1.0.0"},
                                {"book", true}, {"new", true}}}));
    plugin.packages.Add("ALPHA", "com.kestrion.game001", "2.0.0");
    plugin.packages.Add("BRAVO", "com.kestrion.game002", "1.5.0");
    Boot();

    const Json stored = StoredList();
    ASSERT_EQ(stored.size(), 2u);
    // A known content only takes the device's version; its bookmark survives, and the "new" mark of
    // the previous run is cleared by the first load.
    EXPECT_EQ(stored[0], (Json{{"name", "ALPHA"}, {"package", "com.kestrion.game001"}, {"ver", "2.0.0"},
                               {"book", true}, {"new", false}}));
    // A content new on the device is its description kept whole, with "book" false and "new" true.
    EXPECT_EQ(stored[1], (Json{{"name", "BRAVO"}, {"package", "com.kestrion.game002"}, {"ver", "1.5.0"},
                               {"book", false}, {"new", true}}));
    // The boot list is sorted for the Recent tab: the new content first.
    ASSERT_EQ(handedOver.size(), 1u);
    EXPECT_EQ(Names(handedOver.back()), (Order{"BRAVO", "ALPHA"}));
    EXPECT_EQ(handedOver.back()[1].ver, "2.0.0");
    EXPECT_TRUE(handedOver.back()[1].book);
}

// A content lost to a kill during its install stays in the stored list otherwise, and the update
// check then takes it for installed and never offers it again.
TEST_F(PackageRecordsTest, TheBootCheckDropsAListedContentTheDeviceNoLongerHolds)
{
    StoreList(Json::array({Json{{"name", "ALPHA"}, {"package", "com.kestrion.game001"}, {"ver", "1.0.0"},
                                {"book", true}, {"new", false}},
                           Json{{"name", "BRAVO"}, {"package", "com.kestrion.game002"}, {"ver", "1.0.0"},
                                {"book", false}, {"new", false}}}));
    plugin.packages.Add("BRAVO", "com.kestrion.game002", "1.0.0");
    Boot();

    const Json stored = StoredList();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["name"], "BRAVO");
    EXPECT_EQ(Names(handedOver.back()), (Order{"BRAVO"}));
}

TEST_F(PackageRecordsTest, EachTabHasItsOrder)
{
    // Two new and three old records, one old one bookmarked; names in mixed case, so that a
    // dictionary order (a, B, c) differs from character codes (B, a, c).
    StoreList(Json::array({
        Json{{"name", "delta"}, {"package", "p.d"}, {"ver", "1"}, {"book", false}, {"new", false}},
        Json{{"name", "Bravo"}, {"package", "p.b"}, {"ver", "1"}, {"book", true}, {"new", false}},
        Json{{"name", "echo"}, {"package", "p.e"}, {"ver", "1"}, {"book", false}, {"new", false}},
        Json{{"name", "alpha"}, {"package", "p.a"}, {"ver", "1"}, {"book", false}, {"new", false}},
        Json{{"name", "Charlie"}, {"package", "p.c"}, {"ver", "1"}, {"book", false}, {"new", false}},
    }));
    for (const char* name : {"delta", "Bravo", "echo", "alpha", "Charlie"}) {
        plugin.packages.Add(name, std::string("p.") + static_cast<char>(std::tolower(name[0])), "1");
    }
    // Two contents installed since the list was saved: new.
    plugin.packages.Add("foxtrot", "p.f", "1");
    plugin.packages.Add("Golf", "p.g", "1");
    Boot();

    const struct {
        int tab;
        Order order;
    } cases[] = {
        {0, {"foxtrot", "Golf", "alpha", "Bravo", "Charlie", "delta", "echo"}},  // Recent: new first
        {1, {"Bravo", "alpha", "Charlie", "delta", "echo", "foxtrot", "Golf"}},  // Favorites: bookmarked first
        {2, {"alpha", "Bravo", "Charlie", "delta", "echo", "foxtrot", "Golf"}},  // A-Z: by name only
    };
    for (const auto& c : cases) {
        const std::size_t before = handedOver.size();
        Records().SortPackageList(c.tab);
        ASSERT_TRUE(StepUntil([&] { return handedOver.size() > before; })) << "tab " << c.tab;
        EXPECT_EQ(Names(handedOver.back()), c.order) << "tab " << c.tab;
        EXPECT_EQ(Records().sortIndex(), c.tab);
    }
}

TEST_F(PackageRecordsTest, ANewSortReplacesTheRunningOne)
{
    StoreList(Json::array({Json{{"name", "alpha"}, {"package", "p.a"}, {"ver", "1"}, {"book", false}, {"new", false}},
                           Json{{"name", "bravo"}, {"package", "p.b"}, {"ver", "1"}, {"book", true}, {"new", false}}}));
    plugin.packages.Add("alpha", "p.a", "1");
    plugin.packages.Add("bravo", "p.b", "1");
    Boot();

    const std::size_t before = handedOver.size();
    Records().SortPackageList(1);
    Step();  // the Favorites sort is under way
    Records().SortPackageList(2);
    RunFor(2.0);
    ASSERT_EQ(handedOver.size(), before + 1) << "only the last sort hands its list over";
    EXPECT_EQ(Names(handedOver.back()), (Order{"alpha", "bravo"}));
    EXPECT_EQ(Records().sortIndex(), 2);
}

// A refresh's sort and a tab tap can come in the same frame; were the first not stopped, both
// would reorder the one list frame by frame and the tab would get a mix of the two orders.
TEST_F(PackageRecordsTest, TwoSortsAskedInOneFrameHandOverOnlyTheLastTabsOrder)
{
    // alpha plain, bravo new on the device, charlie bookmarked: the Recent order (bravo first)
    // and the Favorites order (charlie first) differ among the records that are not bookmarked.
    StoreList(Json::array({Json{{"name", "alpha"}, {"package", "p.a"}, {"ver", "1"}, {"book", false}, {"new", false}},
                           Json{{"name", "charlie"}, {"package", "p.c"}, {"ver", "1"}, {"book", true}, {"new", false}}}));
    plugin.packages.Add("alpha", "p.a", "1");
    plugin.packages.Add("bravo", "p.b", "1");
    plugin.packages.Add("charlie", "p.c", "1");
    Boot();

    const std::size_t before = handedOver.size();
    Records().SortPackageList(0);
    Records().SortPackageList(1);
    RunFor(2.0);
    ASSERT_EQ(handedOver.size(), before + 1) << "only the last sort hands its list over";
    EXPECT_EQ(Names(handedOver.back()), (Order{"charlie", "alpha", "bravo"}));
    EXPECT_EQ(Records().sortIndex(), 1);
}

TEST_F(PackageRecordsTest, ABookmarkIsKeptInTheStoredList)
{
    plugin.packages.Add("alpha", "p.a", "1");
    plugin.packages.Add("bravo", "p.b", "1");
    Boot();

    Records().BookmarkCheck("bravo", true);
    const Json stored = StoredList();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0]["book"], false);
    EXPECT_EQ(stored[1]["book"], true);
    EXPECT_TRUE(Records().Find("bravo")->book);

    // The next start reads it back: the bookmarked content leads the Favorites tab.
    handedOver.clear();
    Records().LoadThisPackageList(false);
    Records().SortPackageList(1);
    ASSERT_TRUE(StepUntil([this] { return !handedOver.empty(); }));
    EXPECT_EQ(Names(handedOver.back()).front(), "bravo");
}

}  // namespace
