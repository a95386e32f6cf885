// The development content server's state in its SQLite file: the content lists (with the changes
// made while it ran) and the install records survive a restart, catalogue.json edited since wins
// over the kept lists, bad list changes are refused without touching what is kept, and a file
// that is not its database is refused at start.

#include "HostTestSupport.h"

#include "host/curl/CurlHttpClient.h"

#include <nlohmann/json.hpp>

namespace {

using hosttest::PollUntilDone;
using Json = nlohmann::ordered_json;

// Each test works on its own copy of the sample catalogue, so one that edits catalogue.json leaves
// the source tree as it was. The state file lies in a second folder, apart from the served files.
class ContentServerStateTest : public ::testing::Test {
protected:
    // Only fills in the options and starts nothing, so that a test can still change options.state
    // before it calls Start().
    ContentServerStateTest()
    {
        std::filesystem::copy(hosttest::SourceCatalogue(), catalogue.Path(), std::filesystem::copy_options::recursive);
        options.catalogue = catalogue.Path();
        options.state = (work.Path() / "var/content-server.db").string();
    }

    // Builds a new server object from the same options, which is how a test restarts it on the
    // same state file. A failed ASSERT leaves only this function, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    void Start()
    {
        server = std::make_unique<contentserver::DevContentServer>();
        std::string error;
        ASSERT_TRUE(server->Start(options, error)) << error;
    }

    // Asks the server for its address on each call, so it also reaches a server started again
    // since the last one.
    std::shared_ptr<host::HttpRequest> Post(const std::string& path, const std::vector<host::FormField>& fields)
    {
        auto request = http.PostForm(server->Address() + path, fields);
        EXPECT_TRUE(PollUntilDone(http, *request));
        return request;
    }

    // name:ver:install of each entry of the device's content list.
    std::vector<std::string> ListOf(const std::string& serial)
    {
        const auto answer = Post("/vlx/device/VLX.BaseCheck.php", {{"mb_os", "0"}, {"mb_pcbserial", serial}});
        std::vector<std::string> entries;
        const Json list = Json::parse(answer->Text());
        for (const Json& entry : list["package"]) {
            entries.push_back(entry["name"].get<std::string>() + ":" + entry["ver"].get<std::string>() + ":" +
                              (entry["install"].get<bool>() ? "1" : "0"));
        }
        return entries;
    }

    hosttest::TempDir catalogue;
    hosttest::TempDir work;
    contentserver::DevContentServer::Options options;
    // Null until Start(). Members are destroyed in reverse order, so the server goes before the
    // folders that hold its catalogue and its state file.
    std::unique_ptr<contentserver::DevContentServer> server;
    host::curl::CurlHttpClient http;
};

TEST_F(ContentServerStateTest, ARestartKeepsTheListsAndRecordsUntilTheCatalogueChanges)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::vector<std::string> defaults = ListOf("DEV-0042");
    ASSERT_EQ(defaults.size(), 12u) << "the sample catalogue's default list";
    // An entry may be an object with its own install flag or a bare name, which counts as wanted:
    // game002 comes back ending in 0, game003 in 1.
    EXPECT_TRUE(Post("/_dev/lists/DEV-0042", {{"list", R"([{"name": "game002", "install": false}, "game003"])"}})
                    ->IsSuccess());
    const std::string records = R"({"item":[{"ver":"1.1.0","name":"CLAYSHOOTING","install":true}]})";
    EXPECT_TRUE(Post("/vlx/device/VLX.InstallCheck.php", {{"mb_pcbserial", "DEV-0042"}, {"mb_item", records}})
                    ->IsSuccess());
    const std::vector<std::string> changed{"game002:1.1.0:0", "game003:1.0.5:1"};
    EXPECT_EQ(ListOf("DEV-0042"), changed);

    // The old server is destroyed before the next one opens the same state file.
    server.reset();
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(ListOf("DEV-0042"), changed);
    EXPECT_EQ(ListOf("DEV-0043"), defaults);
    EXPECT_EQ(server->InstallRecords("DEV-0042"), records);
    // A device that never reported gives nullopt, which differs from a device with an empty
    // record.
    EXPECT_EQ(server->InstallRecords("DEV-0043"), std::nullopt);

    // A catalogue.json edited while the server was down is what the maker wants served now: its
    // lists replace the kept ones, and the devices' records stay.
    server.reset();
    Json edited = Json::parse(hosttest::ReadFile(catalogue.Path() / "catalogue.json"));
    // Changing one version is enough to make the file differ from the one the kept lists were made
    // from.
    for (Json& content : edited["contents"]) {
        if (content["name"] == "game003") {
            content["ver"] = "1.0.6";
        }
    }
    hosttest::WriteFile(catalogue.Path() / "catalogue.json", edited.dump(2));
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::vector<std::string> now = ListOf("DEV-0042");
    // The size is that of the default list again, so the two entries posted for DEV-0042 are gone
    // and not merged with the new catalogue.
    EXPECT_EQ(now.size(), defaults.size());
    EXPECT_NE(std::find(now.begin(), now.end(), "game003:1.0.6:1"), now.end());
    EXPECT_EQ(server->InstallRecords("DEV-0042"), records);
}

TEST_F(ContentServerStateTest, ABadListIsRefusedAndNothingKeptChanges)
{
    // SQLite takes this name for a database in memory, so this test needs no state file.
    options.state = ":memory:";
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(Post("/_dev/lists/DEV-0042", {{"list", R"(["game001"])"}})->IsSuccess());
    // In order: an unknown name after a good one, an object in place of the array, an entry
    // without a name, an install flag that is text, JSON cut short, no list field, and no serial
    // number in the path.
    const std::vector<std::pair<std::string, std::vector<host::FormField>>> bad = {
        {"/_dev/lists/DEV-0042", {{"list", R"(["game001", "no-such-game"])"}}},
        {"/_dev/lists/DEV-0042", {{"list", R"({"name": "game001"})"}}},
        {"/_dev/lists/DEV-0042", {{"list", R"([{"install": true}])"}}},
        {"/_dev/lists/DEV-0042", {{"list", R"([{"name": "game002", "install": "yes"}])"}}},
        {"/_dev/lists/DEV-0042", {{"list", "[\"game002\""}}},
        {"/_dev/lists/DEV-0042", {}},
        {"/_dev/lists/", {{"list", R"(["game002"])"}}},
    };
    for (const auto& [path, fields] : bad) {
        const auto answer = Post(path, fields);
        EXPECT_EQ(answer->ResponseCode(), 400) << path << " " << (fields.empty() ? "" : fields[0].second);
    }
    // Read once after all the refusals. Had the first case been applied up to its bad entry the
    // list would look the same, but a trace of game002 from the later ones would show.
    EXPECT_EQ(ListOf("DEV-0042"), std::vector<std::string>{"game001:1.0.2:1"});
}

TEST_F(ContentServerStateTest, AFileThatIsNotItsDatabaseIsRefused)
{
    hosttest::WriteFile(work.Path() / "not-a-database", "launcher records\n");
    options.state = (work.Path() / "not-a-database").string();
    contentserver::DevContentServer refused;
    std::string error;
    EXPECT_FALSE(refused.Start(options, error));
    EXPECT_NE(error.find("not-a-database"), std::string::npos) << error;
    // The refusal must leave the foreign file byte for byte as it was, not turn it into a new
    // database.
    EXPECT_EQ(hosttest::ReadFile(work.Path() / "not-a-database"), "launcher records\n");
}

}  // namespace
