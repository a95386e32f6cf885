// The development content server's own behaviour: what it publishes (and never the signing key),
// and fault injection from the command line's syntax and the control paths.

#include "HostTestSupport.h"

#include "host/curl/CurlHttpClient.h"

#include <sys/stat.h>

namespace {

using contentserver::ServerFault;
using hosttest::PollUntilDone;

TEST(ServerFaultTest, ParsesEveryKindAndRefusesNonsense)
{
    std::string hourError;
    const std::pair<const char*, const char*> good[] = {
        {"delay:250", "delay:250"}, {"status:503", "status:503"}, {"notjson", "notjson"},  {"stall", "stall"},
        {"emptyjson", "emptyjson"},
        {"stall:100", "stall:100"}, {"drip:10", "drip:10"},       {"drop", "drop"},        {"truncate", "truncate"},
        {"cut:50", "cut:50"},       {"noranges", "noranges"},
    };
    for (const auto& [text, shown] : good) {
        std::string error;
        const auto fault = ServerFault::Parse(text, error);
        ASSERT_TRUE(fault) << text << ": " << error;
        EXPECT_EQ(fault->ToString(), shown);
    }
    // An hour is the longest delay: a longer one would overflow the server's clock arithmetic.
    const auto hour = ServerFault::Parse("delay:3600000", hourError);
    ASSERT_TRUE(hour) << hourError;
    EXPECT_EQ(hour->ToString(), "delay:3600000");
    for (const char* bad : {"delay", "status:99", "status:abc", "drip:0", "slow", "delay:-5", "delay:5x", "",
                            "delay:3600001", "delay:9223372036854775807", "delay:99999999999999999999", "delay:0x10", "cut",
                            "cut:0", "cut:100"}) {
        std::string error;
        EXPECT_FALSE(ServerFault::Parse(bad, error)) << bad;
        EXPECT_FALSE(error.empty());
    }
}

// The client is declared after the server and so is destroyed first, while the server is still
// there.
class DevContentServerTest : public ::testing::Test {
protected:
    hosttest::CatalogueServer catalogue;
    host::curl::CurlHttpClient http;

    // The request is returned whether it succeeded or not, because many callers look at an error's
    // status or body.
    std::shared_ptr<host::HttpRequest> Get(const std::string& path)
    {
        auto request = http.Get(catalogue.Address() + path, host::HttpBody::Text);
        EXPECT_TRUE(PollUntilDone(http, *request));
        return request;
    }
};

TEST_F(DevContentServerTest, PublishesOnlyThePublishedFolders)
{
    // Two successful downloads come first, so that the refusals below cannot be explained by a
    // server that answers nothing.
    EXPECT_TRUE(Get("/apk/game001_1.0.2.apk")->IsSuccess());
    EXPECT_TRUE(Get("/vlx/notice/Notice.txt")->IsSuccess());
    // The same private files are asked for directly, through dot segments, through escaped dots
    // and through escaped slashes. A folder and a hidden name are refused as well, even below a
    // published path.
    for (const char* path : {"/keys/development-private.pem", "/catalogue.json", "/apk/../keys/development-private.pem",
                             "/apk/%2e%2e/keys/development-private.pem", "/img/apkicons/..%2F..%2Fcatalogue.json",
                             "/vlx/notice/", "/apk/.hidden"}) {
        const auto request = Get(path);
        EXPECT_TRUE(request->IsHttpError()) << path;
        // The status alone is not enough, since an error answer could still carry the file in its
        // body.
        EXPECT_EQ(request->Text().find("PRIVATE KEY"), std::string::npos) << path;
    }
}

TEST_F(DevContentServerTest, FaultsAreSetListedAndClearedThroughTheControlPaths)
{
    const std::string netcheck = "/vlx/core/VLX.Netcheck.php";
    // A fault is set for one exact path or, with a star at the end, for everything that starts
    // with the text before it.
    auto set = http.PostForm(catalogue.Address() + "/_dev/faults", {{"path", netcheck}, {"fault", "status:502"}});
    auto prefix = http.PostForm(catalogue.Address() + "/_dev/faults", {{"path", "/img/*"}, {"fault", "notjson"}});
    auto bad = http.PostForm(catalogue.Address() + "/_dev/faults", {{"path", netcheck}, {"fault", "slow"}});
    for (const auto& request : {set, prefix, bad}) {
        ASSERT_TRUE(PollUntilDone(http, *request));
    }
    EXPECT_TRUE(set->IsSuccess());
    EXPECT_TRUE(bad->IsHttpError());
    // The list is ordered by path, /img before /vlx, not by when the faults were set. The refused
    // slow has left the earlier status:502 in place.
    EXPECT_EQ(Get("/_dev/faults")->Text(), "/img/* notjson\n" + netcheck + " status:502\n");
    EXPECT_EQ(Get(netcheck)->ResponseCode(), 502);
    EXPECT_EQ(Get("/img/apkicons/SNIPER_RANGE.png")->Text().rfind("<html>", 0), 0u);

    // Setting the fault none removes the entry for that path, and the real answer is back at once.
    auto clear = http.PostForm(catalogue.Address() + "/_dev/faults", {{"path", netcheck}, {"fault", "none"}});
    ASSERT_TRUE(PollUntilDone(http, *clear));
    EXPECT_EQ(Get(netcheck)->Text(), "web check ok");
    EXPECT_EQ(Get("/_dev/records/NOBODY")->ResponseCode(), 404);

    // Device requests that lack their form fields are refused, so a client that forgets one shows.
    auto missing = http.PostForm(catalogue.Address() + "/vlx/device/VLX.BaseCheck.php", {{"mb_os", "0"}});
    ASSERT_TRUE(PollUntilDone(http, *missing));
    EXPECT_EQ(missing->ResponseCode(), 400);
    EXPECT_NE(missing->Text().find("mb_pcbserial"), std::string::npos);
}

TEST(DevContentServerStartTest, ABadCatalogueIsRefusedWithItsReason)
{
    hosttest::TempDir empty;
    contentserver::DevContentServer server;
    contentserver::DevContentServer::Options options;
    options.catalogue = empty.Path();
    std::string error;
    EXPECT_FALSE(server.Start(options, error));
    EXPECT_NE(error.find("catalogue.json"), std::string::npos) << error;

    hosttest::WriteFile(empty.Path() / "catalogue.json",
                        R"({"launcher": {"ver": "1.0.0", "file": "apk/launcher.apk"},
                            "contents": [{"name": "g", "fullname": "G", "ver": "1", "file": "apk/missing.apk"}]})");
    EXPECT_FALSE(server.Start(options, error));
    EXPECT_NE(error.find("apk/missing.apk"), std::string::npos) << error;

    // A FIFO in the catalogue's place is refused at once, not waited on for a writer.
    std::filesystem::remove(empty.Path() / "catalogue.json");
    ASSERT_EQ(::mkfifo((empty.Path() / "catalogue.json").c_str(), 0600), 0);
    EXPECT_FALSE(server.Start(options, error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
}

// A second server on a port that one listens on must fail: sharing the port would hand a
// launcher's requests to either server.
TEST(DevContentServerStartTest, APortInUseIsRefused)
{
    contentserver::DevContentServer first;
    contentserver::DevContentServer::Options options;
    options.catalogue = hosttest::SourceCatalogue();
    std::string error;
    ASSERT_TRUE(first.Start(options, error)) << error;
    options.port = first.Port();
    contentserver::DevContentServer second;
    EXPECT_FALSE(second.Start(options, error));
    EXPECT_NE(error.find(std::to_string(first.Port())), std::string::npos) << error;

    // Once the first has stopped, the port is free for a new one at once.
    first.Stop();
    contentserver::DevContentServer third;
    EXPECT_TRUE(third.Start(options, error)) << error;
    EXPECT_EQ(third.Port(), options.port);
}

}  // namespace

namespace {

// Tests stop servers they have just started; the stop must never wait for a listen loop that
// had not begun yet.
TEST(DevContentServerStartTest, StopRightAfterStartReturns)
{
    // Whether the stop comes before the listen loop depends on thread timing, so one pass could
    // miss it. Twenty fresh servers make it likely to happen, and a stop that waits for ever shows
    // as a hanging test.
    for (int i = 0; i < 20; ++i) {
        contentserver::DevContentServer server;
        contentserver::DevContentServer::Options options;
        options.catalogue = hosttest::SourceCatalogue();
        std::string error;
        ASSERT_TRUE(server.Start(options, error)) << error;
        server.Stop();
    }
}

}  // namespace
