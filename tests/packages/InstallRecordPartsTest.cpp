// The install records' two parts: the package manager page's rows with their thumbnails, and the
// report of the records to the server.

#include "PackagePartsFixture.h"

#include "packages/InstallRecordRows.h"
#include "packages/InstallReport.h"

namespace {

struct Row {
    std::string name;
    std::string package;
    bool install;
    bool operator==(const Row&) const = default;
};

std::vector<Row> Rows(const InstallRecordRows& rows)
{
    std::vector<Row> out;
    for (const PackageInstallInformation& info : rows.List()) {
        out.push_back({info.name, info.package, info.install});
    }
    return out;
}

using InstallRecordPartsTest = PackagePartsFixture;

TEST_F(InstallRecordPartsTest, ARebuildAddsTheMissingRowsAndKeepsTheOthers)
{
    outside.server = nullptr;  // every thumbnail is the fallback picture, at once
    Build();
    InstallRecordRows rows(Icons());

    rows.SetInstallPackageStruct(Json::array({
        Json{{"name", "ALPHA"}, {"package", "com.kestrion.game001"}, {"install", true}},
        Json{{"name", ""}, {"package", "com.kestrion.game009"}, {"install", true}},
        Json{{"name", "BRAVO"}, {"package", "com.kestrion.game002"}, {"install", false}},
        Json{{"name", "ALPHA"}, {"package", "com.kestrion.game001"}, {"install", false}},
    }));
    EXPECT_EQ(Rows(rows), (std::vector<Row>{{"ALPHA", "com.kestrion.game001", true},
                                            {"BRAVO", "com.kestrion.game002", false}}))
        << "one row per name, none without a name";

    // A row keeps its wanted mark through a rebuild; only the commands change it.
    rows.SetInstall("BRAVO", true);
    rows.SetInstall("ZULU", true);
    rows.SetInstallPackageStruct(Json::array({
        Json{{"name", "BRAVO"}, {"package", "com.kestrion.game002"}, {"install", false}},
        Json{{"name", "CHARLIE"}, {"package", "com.kestrion.game003"}, {"install", true}},
    }));
    Step();
    EXPECT_EQ(Rows(rows), (std::vector<Row>{{"ALPHA", "com.kestrion.game001", true},
                                            {"BRAVO", "com.kestrion.game002", true},
                                            {"CHARLIE", "com.kestrion.game003", true}}));
    for (const PackageInstallInformation& info : rows.List()) {
        EXPECT_TRUE(info.texture && info.sprite) << info.name << " has its thumbnail";
    }
}

TEST_F(InstallRecordPartsTest, TheReportLeavesOutTheApplicationIdsAndEveryBlank)
{
    const Json records = Json::array({
        Json{{"name", "SNIPER RANGE"}, {"package", "com.kestrion.game001"}, {"install", true}, {"factoryReset", false}},
        Json{{"name", "BALLOON POP"}, {"install", false}, {"factoryReset", true}},
    });
    const std::string expected =
        R"({"item":[{"name":"SNIPERRANGE","install":true,"factoryReset":false},)"
        R"({"name":"BALLOONPOP","install":false,"factoryReset":true}]})";

    const struct {
        const char* what;
        bool online;
        bool server;
        bool sent;
    } cases[] = {
        {"after a successful network check", true, true, true},
        {"after a failed network check", false, true, false},
        {"without a content server", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDownParts();
        internet = c.online;
        host::ContentServer* server = outside.server;
        if (!c.server) {
            outside.server = nullptr;
        }
        Build();  // for the frames; none of the parts reports anything by itself
        InstallReport report(RoutineOwner(), outside, hooks);
        report.OnSendInstallItem(records);
        Step();
        outside.server = server;
        ASSERT_EQ(RequestsTo("/vlx/device/VLX.InstallCheck.php"), c.sent ? 1 : 0);
        if (!c.sent) {
            continue;
        }
        ASSERT_EQ(Http().Forms().size(), 1u);
        EXPECT_EQ(Http().Forms()[0], (std::vector<host::FormField>{{"mb_pcbserial", "DEV-0001"}, {"mb_item", expected}}));
    }
}

}  // namespace
