// Every request the launcher makes of the content server, against the development server on
// loopback: the address, the form fields the server received and the answer members relied on.

#include "HostTestSupport.h"

#include "engine/Texture.h"
#include "host/ContentBundle.h"
#include "host/ContentServer.h"
#include "host/curl/CurlHttpClient.h"

#include <nlohmann/json.hpp>

namespace {

using hosttest::PollUntilDone;
using Json = nlohmann::ordered_json;

// The members are built in the order they are declared: the client under test needs the HTTP
// client and the address of the running catalogue server, so it comes last. Its address is given
// with a trailing slash on purpose, and its serial number DEV-0002 is one the catalogue has a list
// for.
class ContentServerTest : public ::testing::Test {
protected:
    hosttest::CatalogueServer catalogue;
    host::curl::CurlHttpClient http;
    host::ContentServer server{http, catalogue.Address() + "/", "0", "DEV-0002"};

    // Runs a request to its end and returns its body as JSON (discarded when it is none).
    Json Answer(const std::shared_ptr<host::HttpRequest>& request)
    {
        // A failed request is reported but does not end the test. The last argument of parse turns
        // exceptions off, so an error page that is not JSON gives a discarded value and the
        // caller's own checks fail next.
        EXPECT_TRUE(PollUntilDone(http, *request));
        EXPECT_TRUE(request->IsSuccess()) << request->Url() << ": " << request->ErrorText();
        return Json::parse(request->Text(), nullptr, false);
    }

    // The form fields of the last request the server saw on that path.
    std::map<std::string, std::string> FieldsSeen(const std::string& path)
    {
        // The first entry with this path ends the search. Its method is checked on the way, so a
        // test that compares fields also proves that they came by POST.
        for (const auto& seen : catalogue.Server().SeenRequests()) {
            if (seen.path == path) {
                EXPECT_EQ(seen.method, "POST");
                return seen.fields;
            }
        }
        ADD_FAILURE() << "the server saw no request of " << path;
        return {};
    }
};

TEST_F(ContentServerTest, NetcheckAnswersTheExactText)
{
    EXPECT_EQ(server.BaseAddress(), catalogue.Address());  // the trailing slash is dropped
    auto request = server.Netcheck();
    ASSERT_TRUE(PollUntilDone(http, *request));
    EXPECT_TRUE(request->IsSuccess());
    EXPECT_EQ(request->ResponseCode(), 200);
    EXPECT_EQ(request->Text(), host::ContentServer::kNetcheckOk);
    EXPECT_EQ(request->Url(), catalogue.Address() + "/vlx/core/VLX.Netcheck.php");
}

TEST_F(ContentServerTest, NameListAndLauncherCheckSendTheOsCode)
{
    const Json names = Answer(server.GetPackages());
    // Fatal, because the lookups below need an object to look in.
    ASSERT_TRUE(names["appName"].is_object());
    EXPECT_EQ(names["appName"]["game001"], "SNIPER RANGE");
    EXPECT_EQ(names["appName"]["game012"], "JOYSTICK PACKAGE");
    // The whole map is compared, so a field sent in excess fails the test just as a missing one
    // does.
    EXPECT_EQ(FieldsSeen("/vlx/device/VLX.GetPackages.php"), (std::map<std::string, std::string>{{"mb_os", "0"}}));

    const Json launcher = Answer(server.LauncherCheck());
    EXPECT_EQ(launcher["ver"], "1.0.0");
    EXPECT_EQ(launcher["icon"], catalogue.Address());
    EXPECT_EQ(launcher["uri"], catalogue.Address() + "/apk/launcher_1.0.0.apk");
    EXPECT_EQ(FieldsSeen("/vlx/device/VLX.LauncherCheck.php"), (std::map<std::string, std::string>{{"mb_os", "0"}}));
}

TEST_F(ContentServerTest, ContentListIsChosenBySerialNumber)
{
    const Json mine = Answer(server.BaseCheck());
    // Unlike the name list, this request carries the serial number, and the server picks the list
    // by it.
    EXPECT_EQ(FieldsSeen("/vlx/device/VLX.BaseCheck.php"),
              (std::map<std::string, std::string>{{"mb_os", "0"}, {"mb_pcbserial", "DEV-0002"}}));
    ASSERT_EQ(mine["package"].size(), 3u);
    const Json& first = mine["package"][0];
    EXPECT_EQ(first["name"], "game001");
    EXPECT_EQ(first["fullname"], "SNIPER RANGE");
    EXPECT_EQ(first["ver"], "1.0.2");
    EXPECT_EQ(first["uri"], catalogue.Address() + "/apk/game001_1.0.2.apk");
    EXPECT_EQ(first["install"], true);

    // A device the catalogue does not name gets the default list: every content, some not wanted.
    host::ContentServer other(http, catalogue.Address(), "0", "SOMEONE-ELSE");
    const Json all = Answer(other.BaseCheck());
    ASSERT_EQ(all["package"].size(), 12u);
    std::map<std::string, bool> wanted;
    for (const Json& entry : all["package"]) {
        // The members are tested for presence before two of them are read below, as reading an
        // absent key of a const JSON object is undefined.
        for (const char* member : {"name", "fullname", "ver", "uri", "install"}) {
            EXPECT_TRUE(entry.contains(member)) << member;
        }
        wanted[entry["fullname"]] = entry["install"];
    }
    EXPECT_TRUE(wanted.at("SKEET DUEL(MASTER)"));
    EXPECT_TRUE(wanted.at("SKEET DUEL(SLAVE)"));
    // A content that is not wanted still stands in the list with install false; it is not left
    // out.
    EXPECT_FALSE(wanted.at("JOYSTICK PACKAGE"));
}

TEST_F(ContentServerTest, InstallItemByNameAndUnknownNamesAreHttpErrors)
{
    // The item is asked for by its shown name, not its short one: TARGET PRACTICE leads to the
    // installer of game005.
    const Json item = Answer(server.GetInstallItem("TARGET PRACTICE"));
    EXPECT_EQ(item["uri"], catalogue.Address() + "/apk/game005_1.2.10.apk");
    EXPECT_EQ(item["fullname"], "TARGET PRACTICE");
    EXPECT_EQ(FieldsSeen("/vlx/device/VLX.GetInstallItem.php"),
              (std::map<std::string, std::string>{{"mb_game", "TARGET PRACTICE"}, {"mb_os", "0"}}));

    auto unknown = server.GetInstallItem("NO SUCH GAME");
    // An HTTP error still ends the request, so polling succeeds and the 404 shows only in the
    // request's state.
    ASSERT_TRUE(PollUntilDone(http, *unknown));
    EXPECT_TRUE(unknown->IsHttpError());
    EXPECT_EQ(unknown->ResponseCode(), 404);
}

TEST_F(ContentServerTest, InstallRecordsAreKeptPerSerialNumber)
{
    const std::string records = R"({"item":[{"name":"SNIPERRANGE","ver":"1.0.2","install":true,"factoryReset":false}]})";
    auto request = server.InstallCheck(records);
    ASSERT_TRUE(PollUntilDone(http, *request));
    EXPECT_TRUE(request->IsSuccess());
    EXPECT_EQ(FieldsSeen("/vlx/device/VLX.InstallCheck.php"),
              (std::map<std::string, std::string>{{"mb_item", records}, {"mb_pcbserial", "DEV-0002"}}));
    // Compared as text, so the server has to hand back the records exactly as they were sent;
    // other spacing or another member order would fail.
    EXPECT_EQ(catalogue.Server().InstallRecords("DEV-0002"), records);
    EXPECT_EQ(catalogue.Server().InstallRecords("DEV-0001"), std::nullopt);

    // Out-of-process tests read the same through the control path.
    auto readBack = http.Get(catalogue.Address() + "/_dev/records/DEV-0002", host::HttpBody::Text);
    ASSERT_TRUE(PollUntilDone(http, *readBack));
    EXPECT_EQ(readBack->Text(), records);
}

TEST_F(ContentServerTest, InstallerDownloadIsASignedBundleSavedUnderItsSaveName)
{
    const Json list = Answer(server.BaseCheck());
    // The second entry of this device's list is game005, whose address ends in game005_1.2.10.apk;
    // the save name drops the version and the ending.
    const std::string uri = list["package"][1]["uri"];
    EXPECT_EQ(host::ContentServer::InstallerSaveName(uri), "game005");
    hosttest::TempDir temp;
    // Nothing here creates QDV/Temp, so the download has to make the missing folders itself.
    const auto target = temp.Path() / "QDV/Temp" / (host::ContentServer::InstallerSaveName(uri) + ".apk");
    auto download = server.DownloadInstaller(uri, target);
    ASSERT_TRUE(PollUntilDone(http, *download));
    ASSERT_TRUE(download->IsSuccess()) << download->ErrorText();
    EXPECT_EQ(download->File(), target);

    std::string error;
    // The bundle is checked against the public key of the source catalogue, and its manifest must
    // then agree with the list entry the address came from: shown name, package and version.
    const auto manifest = host::ContentBundle::Verify(
        target, hosttest::ReadFile(hosttest::SourceCatalogue() / "keys/development-public.pem"), error);
    ASSERT_TRUE(manifest) << error;
    EXPECT_EQ(manifest->name, "TARGET PRACTICE");
    EXPECT_EQ(manifest->package, "com.kestrion.game005");
    EXPECT_EQ(manifest->ver, "1.2.10");
}

TEST_F(ContentServerTest, IconsThumbnailsAndNetworkPicturesDecode)
{
    const std::string base = catalogue.Address();
    struct Case {
        std::shared_ptr<host::HttpRequest> request;
        int width;
    };
    // The six requests are all made while this array is filled and then polled one after the
    // other. The expected widths tell the kinds apart: 360 for icons, 900 for the title picture,
    // 200 for thumbnails.
    const Case cases[] = {
        {server.Icon(base, "SNIPER RANGE"), 360},
        {server.Icon(base, "SKEET DUEL(MASTER) NET"), 360},
        {server.Icon(base, "SKEET DUEL Network"), 360},
        {server.Icon(base, "SKEET DUEL Title"), 900},
        {server.Thumbnail(base, "JOYSTICK PACKAGE"), 200},
        {server.Thumbnail(base, "SKEET DUEL(SLAVE)"), 200},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(PollUntilDone(http, *c.request));
        ASSERT_TRUE(c.request->IsSuccess()) << c.request->Url() << ": " << c.request->ErrorText();
        // Fatal, because the width is read through this pointer on the next line.
        ASSERT_NE(c.request->Picture(), nullptr);
        EXPECT_EQ(c.request->Picture()->Width(), c.width) << c.request->Url();
    }
    EXPECT_EQ(cases[1].request->Url(), base + "/img/apkicons/SKEET_DUEL(MASTER)_NET.png");
    EXPECT_EQ(cases[4].request->Url(), base + "/img/apkicons/thumbnail/JOYSTICK_PACKAGE.png");

    auto missing = server.Icon(base, "NO SUCH GAME");
    ASSERT_TRUE(PollUntilDone(http, *missing));
    EXPECT_TRUE(missing->IsHttpError());
    // The body of a 404 answer must not end up as a picture.
    EXPECT_EQ(missing->Picture(), nullptr);
}

// A served icon or thumbnail beyond 1024 on a side is refused from its header and never decoded,
// so the launcher neither shows nor stores it.
TEST_F(ContentServerTest, AnIconOrThumbnailBeyond1024OnASideIsRefused)
{
    const std::string base = catalogue.Address();
    const struct {
        const char* name;
        int width;
        int height;
        bool accepted;
    } cases[] = {{"EDGE", 1024, 1024, true}, {"WIDE", 1025, 4, false}, {"TALL", 4, 1025, false}};
    // The limit itself is allowed: 1024 by 1024 passes, while 1025 by 4 and 4 by 1025 fail
    // although they hold far fewer pixels. So it is each side that counts, not the area.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Four bytes a pixel, so the WIDE picture takes 1025 * 4 * 4 = 16400 bytes. The cast makes
        // the product a size_t from its first step.
        const engine::Texture picture(c.width, c.height,
                                      std::vector<std::uint8_t>(static_cast<std::size_t>(c.width) * c.height * 4, 90));
        // Written into the folder of the server already running, which has to serve files added
        // after its start.
        ASSERT_TRUE(picture.SavePng(catalogue.Folder() / "img/apkicons" / (std::string(c.name) + ".png")));
        ASSERT_TRUE(picture.SavePng(catalogue.Folder() / "img/apkicons/thumbnail" / (std::string(c.name) + ".png")));
        for (const auto& request : {server.Icon(base, c.name), server.Thumbnail(base, c.name)}) {
            ASSERT_TRUE(PollUntilDone(http, *request));
            EXPECT_EQ(request->IsSuccess(), c.accepted) << request->Url() << ": " << request->ErrorText();
            EXPECT_EQ(request->Picture() != nullptr, c.accepted) << request->Url();
        }
    }
}

TEST_F(ContentServerTest, NoticeTextAndPicturesUntilTheFirstMissingOne)
{
    auto text = server.NoticeText();
    ASSERT_TRUE(PollUntilDone(http, *text));
    ASSERT_TRUE(text->IsSuccess());
    // Counts line breaks, so the text must keep both of its own on the way.
    EXPECT_EQ(std::count(text->Text().begin(), text->Text().end(), '\n'), 2);
    EXPECT_NE(text->Text().find("스키트 듀얼"), std::string::npos);  // UTF-8 arrives intact

    int pages = 0;
    // The notice has no page count to ask for, so pages are fetched until one fails. Pages 0, 1
    // and 2 arrive and page 3 is an HTTP error, which leaves the count at 3; a connection failure
    // would fail the check inside the loop.
    for (;; ++pages) {
        auto picture = server.NoticePicture(pages);
        ASSERT_TRUE(PollUntilDone(http, *picture));
        if (picture->IsError()) {
            EXPECT_TRUE(picture->IsHttpError());
            break;
        }
        EXPECT_EQ(picture->Picture()->Height(), 1400);
    }
    EXPECT_EQ(pages, 3);
}

TEST(ContentServerAddressTest, NamesBecomeOnePathSegmentAndSaveNamesFollowTheRule)
{
    // Spaces become underscores and brackets stay, while characters with a meaning in an address
    // are escaped. The dots of ../../etc/passwd remain, but its slashes become %2F, so it is one
    // file name and climbs no folder. The two Korean syllables take three UTF-8 bytes each, hence
    // six escapes.
    const std::pair<const char*, const char*> icons[] = {
        {"SNIPER RANGE", "http://h/img/apkicons/SNIPER_RANGE.png"},
        {"SKEET DUEL(MASTER) NET", "http://h/img/apkicons/SKEET_DUEL(MASTER)_NET.png"},
        {"../../etc/passwd", "http://h/img/apkicons/..%2F..%2Fetc%2Fpasswd.png"},
        {"A?b=1#c", "http://h/img/apkicons/A%3Fb%3D1%23c.png"},
        {"사격", "http://h/img/apkicons/%EC%82%AC%EA%B2%A9.png"},
    };
    for (const auto& [name, url] : icons) {
        EXPECT_EQ(host::ContentServer::IconUrl("http://h/", name, false), url);
    }
    EXPECT_EQ(host::ContentServer::IconUrl("http://h", "SNIPER RANGE", true),
              "http://h/img/apkicons/thumbnail/SNIPER_RANGE.png");

    // The name is the last path segment up to its first underscore or dot. The query and the
    // fragment have to go first: in the fifth case the last slash stands inside the query and
    // would otherwise give "name" in place of "game008". Dots in a folder, as in a.b, play no
    // part.
    const std::pair<const char*, const char*> saveNames[] = {
        {"http://h/apk/game001_1.0.2.apk", "game001"},
        {"http://h/apk/launcher_1.0.0.apk", "launcher"},
        {"http://h/apk/game005.apk", "game005"},
        {"https://h/a.b/x_y.z_w", "x"},
        {"http://h/apk/game008_1.0.1.apk?x=/../../name", "game008"},
        {"http://h/apk/game008.apk#/../name_2.apk", "game008"},
        {"http://h/apk/game008?a.b_c", "game008"},
    };
    for (const auto& [uri, name] : saveNames) {
        EXPECT_EQ(host::ContentServer::InstallerSaveName(uri), name) << uri;
    }
}

}  // namespace
