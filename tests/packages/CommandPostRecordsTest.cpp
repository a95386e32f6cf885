// The command post's records rebuilt from the stored list: records that stay keep their place
// and their fields, gone ones leave, new ones come behind with their bookmark and "new" mark, and
// every record gets a picture again.

#include "PackagePartsFixture.h"

#include "packages/CommandPostRecords.h"

namespace {

using Json = nlohmann::ordered_json;
using Order = std::vector<std::string>;

Json Entry(const std::string& name, const std::string& ver, bool book = false, bool isNew = false)
{
    return {{"name", name}, {"package", "com.kestrion." + name}, {"ver", ver}, {"book", book}, {"new", isNew}};
}

class CommandPostRecordsTest : public PackagePartsFixture {
protected:
    CommandPostRecordsTest()
    {
        outside.server = nullptr;  // every icon is the fallback picture, at once
        Build();
        titles.emplace(Icons());
        shown.emplace(RoutineOwner(), hooks, Icons(), *titles, stored);
    }

    // The stored list as a synchronisation reads it (its "new" marks kept), then the rebuild.
    void Rebuild(const Json& entries)
    {
        StoreList(entries);
        stored.LoadListFile(true);
        shown->SetPackageStruct();
    }

    StoredPackageList stored{outside};
    std::optional<NetworkTitles> titles;
    std::optional<CommandPostRecords> shown;
};

TEST_F(CommandPostRecordsTest, ARebuildKeepsTheRecordsThatStayAndAddsTheNewOnesBehind)
{
    Rebuild(Json::array({Entry("alpha", "1.0.0", true), Entry("bravo", "1.0.0"), Entry("charlie", "1.0.0", false, true)}));
    EXPECT_EQ(Names(shown->listPackageInformation()), (Order{"alpha", "bravo", "charlie"}));
    ASSERT_TRUE(shown->Find("alpha"));
    EXPECT_TRUE(shown->Find("alpha")->book);
    EXPECT_FALSE(shown->Find("alpha")->newGame);
    EXPECT_TRUE(shown->Find("charlie")->newGame);
    EXPECT_EQ(shown->Find("bravo")->package, "com.kestrion.bravo");

    // bravo is gone, delta is new and listed first, charlie's entry has a newer version.
    Rebuild(Json::array({Entry("delta", "2.0.0", false, true), Entry("charlie", "1.1.0"), Entry("alpha", "1.0.0", true)}));
    EXPECT_EQ(Names(shown->listPackageInformation()), (Order{"alpha", "charlie", "delta"}));
    EXPECT_FALSE(shown->Find("bravo"));
    // A record that exists is not updated from its entry.
    EXPECT_EQ(shown->Find("charlie")->ver, "1.0.0");
    EXPECT_TRUE(shown->Find("charlie")->newGame);
    EXPECT_EQ(shown->Find("delta")->ver, "2.0.0");
    EXPECT_TRUE(shown->Find("delta")->newGame);

    Step();
    for (const PackageInformation& record : shown->listPackageInformation()) {
        EXPECT_TRUE(record.texture && record.sprite) << record.name << " has its icon";
    }

    shown->OnDestroyItem();
    EXPECT_TRUE(shown->listPackageInformation().empty());
}

TEST_F(CommandPostRecordsTest, ABookmarkIsSetOnTheRecordAndItsEntry)
{
    Rebuild(Json::array({Entry("alpha", "1.0.0"), Entry("bravo", "1.0.0", true)}));
    const struct {
        const char* game;
        bool bookmark;
    } cases[] = {{"alpha", true}, {"bravo", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.game);
        shown->BookmarkCheck(c.game, c.bookmark);
        EXPECT_EQ(shown->Find(c.game)->book, c.bookmark);
        for (const Json& entry : StoredList()) {
            if (entry["name"] == c.game) {
                EXPECT_EQ(entry["book"], c.bookmark) << "saved at once";
            }
        }
    }
}

}  // namespace
