// What a resuming download client needs of the server that publishes the installers: a part of
// the file for Range (206 with Content-Range), 416 beyond its end, validators (ETag and
// Last-Modified) on every answer, and the whole file again when If-Range names a validator the
// file no longer has. The same cases run against the development server and against nginx, the
// stand-in for any web server or CDN; the expected bytes are cut from the file on disk.

#include "HostTestSupport.h"

#include "ByteRange.h"
#include "FileValidators.h"
#include "support/HttpProbe.h"
#include "support/NginxServer.h"

namespace {

using contentserver::ByteRange;

TEST(ByteRangeTest, PicksThePartOrTheWholeFile)
{
    struct Case {
        const char* range;
        const char* ifRange;
        ByteRange::Kind kind;
        std::uint64_t first;
        std::uint64_t last;
    };
    using K = ByteRange::Kind;
    const char* etag = "\"3e8-5.0\"";
    const char* date = "Sun, 06 Nov 1994 08:49:37 GMT";
    // A file of 1000 bytes.
    const Case cases[] = {
        {"", "", K::Whole, 0, 999},
        {"bytes=0-0", "", K::Part, 0, 0},
        {"bytes=10-19", "", K::Part, 10, 19},
        {"bytes=990-5000", "", K::Part, 990, 999},  // a last byte beyond the end is cut to it
        {"bytes=999-", "", K::Part, 999, 999},
        {"bytes=-1", "", K::Part, 999, 999},
        {"bytes=-1500", "", K::Part, 0, 999},  // a suffix longer than the file is all of it
        {"bytes=1000-", "", K::Unsatisfiable, 0, 0},
        {"bytes=-0", "", K::Unsatisfiable, 0, 0},
        {"bytes=20-10", "", K::Whole, 0, 999},
        {"bytes=0-1,5-6", "", K::Whole, 0, 999},
        {"items=0-10", "", K::Whole, 0, 999},
        {"bytes=1x-", "", K::Whole, 0, 999},
        {"bytes=100-", etag, K::Part, 100, 999},
        {"bytes=100-", date, K::Part, 100, 999},
        {"bytes=100-", "\"3e8-4.0\"", K::Whole, 0, 999},
        {"bytes=100-", "W/\"3e8-5.0\"", K::Whole, 0, 999},  // a weak tag never splices
        {"bytes=100-", "Sat, 05 Nov 1994 08:49:37 GMT", K::Whole, 0, 999},
        {"bytes=1000-", "\"old\"", K::Whole, 0, 999},  // a changed file comes whole, not as a 416
    };
    for (const Case& c : cases) {
        const ByteRange range = ByteRange::Select(c.range, c.ifRange, 1000, etag, date);
        EXPECT_EQ(range.kind, c.kind) << c.range << " / " << c.ifRange;
        if (range.kind != K::Unsatisfiable) {
            EXPECT_EQ(range.first, c.first) << c.range << " / " << c.ifRange;
            EXPECT_EQ(range.last, c.last) << c.range << " / " << c.ifRange;
        }
    }
    EXPECT_EQ(ByteRange::Select("bytes=0-", "", 0, etag, date).kind, K::Unsatisfiable) << "an empty file has no byte 0";
}

TEST(FileValidatorsTest, DatesAreHttpDates)
{
    EXPECT_EQ(contentserver::FileValidators::HttpDate(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(contentserver::FileValidators::HttpDate(951782400), "Tue, 29 Feb 2000 00:00:00 GMT");
}

// Serves a copy of the sample catalogue's installers and icons, from the development server or
// from nginx.
class ServedRangesTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        if (std::string(GetParam()) == "nginx") {
            for (const char* folder : {"apk", "img"}) {
                std::filesystem::copy(hosttest::SourceCatalogue() / folder, files.Path() / folder,
                                      std::filesystem::copy_options::recursive);
            }
            nginx = std::make_unique<NginxServer>(files.Path());
            ASSERT_TRUE(nginx->Started()) << nginx->Failure();
            base = nginx->Address();
            root = files.Path();
        } else {
            server = std::make_unique<hosttest::CatalogueServer>();
            base = server->Address();
            root = server->Folder();
        }
    }

    httpprobe::Answer Fetch(const std::vector<std::string>& headers = {})
    {
        return httpprobe::Get(base + "/" + kInstaller, headers);
    }
    std::string FileBytes() const { return hosttest::ReadFile(root / kInstaller); }

    static constexpr const char* kInstaller = "apk/game001_1.0.2.apk";
    hosttest::TempDir files;
    std::unique_ptr<NginxServer> nginx;
    std::unique_ptr<hosttest::CatalogueServer> server;
    std::string base;
    std::filesystem::path root;
};

TEST_P(ServedRangesTest, RangesAnswerWithTheRightBytes)
{
    const std::string bytes = FileBytes();
    const std::size_t size = bytes.size();
    ASSERT_GT(size, 2000u);
    const auto whole = Fetch();
    ASSERT_EQ(whole.status, 200) << whole.error;
    EXPECT_EQ(whole.body, bytes);
    EXPECT_EQ(whole.Header("accept-ranges"), "bytes");
    EXPECT_EQ(whole.Header("etag").front(), '"') << "a strong tag";
    EXPECT_EQ(whole.Header("last-modified").substr(whole.Header("last-modified").size() - 4), " GMT");

    struct Case {
        std::string range;
        std::size_t first;
        std::size_t length;
    };
    const Case parts[] = {
        {"bytes=0-99", 0, 100},
        {"bytes=1000-1999", 1000, 1000},
        {"bytes=-500", size - 500, 500},
        {"bytes=" + std::to_string(size - 10) + "-", size - 10, 10},
    };
    for (const Case& c : parts) {
        const auto part = Fetch({"Range: " + c.range});
        EXPECT_EQ(part.status, 206) << c.range;
        EXPECT_EQ(part.body, bytes.substr(c.first, c.length)) << c.range;
        EXPECT_EQ(part.Header("content-range"), "bytes " + std::to_string(c.first) + "-" +
                                                    std::to_string(c.first + c.length - 1) + "/" +
                                                    std::to_string(size))
            << c.range;
        EXPECT_EQ(part.Header("etag"), whole.Header("etag")) << c.range;
    }
    const auto beyond = Fetch({"Range: bytes=" + std::to_string(size) + "-"});
    EXPECT_EQ(beyond.status, 416);
    EXPECT_EQ(beyond.Header("content-range"), "bytes */" + std::to_string(size));
}

TEST_P(ServedRangesTest, IfRangeGivesTheRestOnlyOfTheSameFile)
{
    const std::string bytes = FileBytes();
    const auto whole = Fetch();
    ASSERT_EQ(whole.status, 200) << whole.error;
    const std::string etag = whole.Header("etag");
    const std::string rest = "Range: bytes=1000-";
    for (const std::string& validator : {etag, whole.Header("last-modified")}) {
        const auto resumed = Fetch({rest, "If-Range: " + validator});
        EXPECT_EQ(resumed.status, 206) << validator;
        EXPECT_EQ(resumed.body, bytes.substr(1000)) << validator;
    }
    const auto stale = Fetch({rest, "If-Range: \"not-this-file\""});
    EXPECT_EQ(stale.status, 200);
    EXPECT_EQ(stale.body, bytes);

    // A new build of the installer in its place: the old tag no longer holds, and the client gets
    // the new file whole instead of its tail after the old file's head.
    const std::string rebuilt = bytes.substr(0, 1500) + std::string(3000, 'n');
    hosttest::WriteFile(root / kInstaller, rebuilt);
    std::filesystem::last_write_time(root / kInstaller,
                                     std::filesystem::last_write_time(root / kInstaller) + std::chrono::seconds(5));
    const auto changed = Fetch({rest, "If-Range: " + etag});
    EXPECT_EQ(changed.status, 200);
    EXPECT_EQ(changed.body, rebuilt);
    EXPECT_NE(changed.Header("etag"), etag);
}

INSTANTIATE_TEST_SUITE_P(Servers, ServedRangesTest, ::testing::Values("development", "nginx"));

}  // namespace
