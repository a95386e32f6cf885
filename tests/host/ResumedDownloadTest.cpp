// Installer downloads that resume what an earlier try left, on the real client against the
// development server: a cut-off download continues with a 206 and fetches only the rest; a
// server that ignores ranges, a file changed between tries, a range beyond the file (416) and a
// part of another size all start the file again, and the result is never two files spliced.

#include "HostTestSupport.h"

#include "FileValidators.h"
#include "host/PartialDownloads.h"
#include "host/curl/CurlHttpClient.h"

namespace {

using contentserver::ServerFault;
using hosttest::FilesBelow;
using hosttest::PollUntilDone;
using host::PartialDownloads;

constexpr const char* kPath = "/apk/big_1.0.0.apk";
constexpr std::size_t kSize = 4 * 1024 * 1024;

std::string Pattern(std::size_t size, unsigned seed)
{
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        data[i] = static_cast<char>(((i + seed) * 2654435761u) >> 13);
    }
    return data;
}

class ResumedDownloadTest : public ::testing::Test {
protected:
    ResumedDownloadTest() { hosttest::WriteFile(Served(), served); }

    std::filesystem::path Served() const { return catalogue.Folder() / "apk/big_1.0.0.apk"; }
    std::string Url() const { return catalogue.Address() + kPath; }

    void Fault(const char* text)
    {
        std::string error;
        const auto fault = ServerFault::Parse(text, error);
        ASSERT_TRUE(fault) << error;
        catalogue.Server().SetFault(kPath, *fault);
    }

    std::shared_ptr<host::HttpRequest> Download()
    {
        auto request = http.Download(Url(), target);
        EXPECT_TRUE(PollUntilDone(http, *request));
        return request;
    }

    // The statuses the server answered the installer with, in order.
    std::vector<int> Statuses()
    {
        std::vector<int> statuses;
        for (const auto& seen : catalogue.Server().SeenRequests()) {
            if (seen.path == kPath) {
                statuses.push_back(seen.status);
            }
        }
        return statuses;
    }

    std::string served = Pattern(kSize, 0);
    hosttest::CatalogueServer catalogue;
    host::curl::CurlHttpClient http;
    hosttest::TempDir downloads;
    std::filesystem::path target = downloads.Path() / "QDV/Temp/big.apk";
};

TEST_F(ResumedDownloadTest, ADroppedConnectionContinuesWhereTheFileEnds)
{
    for (const int percent : {10, 50, 99}) {
        SCOPED_TRACE(percent);
        std::filesystem::remove(target);
        catalogue.Server().ClearSeenRequests();
        const std::uint64_t sentBefore = catalogue.Server().BodyBytesSent(kPath);
        const std::string cut = "cut:" + std::to_string(percent);
        ASSERT_NO_FATAL_FAILURE(Fault(cut.c_str()));

        const auto first = Download();
        EXPECT_TRUE(first->IsNetworkError());
        const std::string kept = hosttest::ReadFile(PartialDownloads::PartialFor(target));
        // Everything up to the cut arrived, and it is the file's beginning.
        EXPECT_EQ(kept.size(), kSize * static_cast<std::size_t>(percent) / 100);
        EXPECT_EQ(kept, served.substr(0, kept.size()));
        EXPECT_FALSE(std::filesystem::exists(target));

        const auto second = Download();
        ASSERT_TRUE(second->IsSuccess()) << second->ErrorText();
        EXPECT_EQ(second->ResumedBytes(), static_cast<std::int64_t>(kept.size()));
        EXPECT_EQ(second->TotalBytes(), static_cast<std::int64_t>(kSize));
        EXPECT_EQ(Statuses(), (std::vector<int>{200, 206}));
        EXPECT_TRUE(hosttest::ReadFile(target) == served);
        // In all the file once: the second answer held only the rest.
        const std::uint64_t sent = catalogue.Server().BodyBytesSent(kPath) - sentBefore;
        EXPECT_GE(sent, kSize);
        EXPECT_LE(sent, kSize + 64 * 1024);
        EXPECT_EQ(FilesBelow(downloads.Path()), std::vector<std::string>{"QDV/Temp/big.apk"});
    }
}

TEST_F(ResumedDownloadTest, AnAnswerThatCannotContinueThePartialFileStartsItAgain)
{
    const auto cutInHalf = [this] {
        Fault("cut:50");
        EXPECT_TRUE(Download()->IsNetworkError());
        catalogue.Server().ClearFault(kPath);
    };
    // A partial file and note as an earlier run would have left them, with the file's own ETag.
    const auto leave = [this](std::size_t bytes, std::int64_t noted) {
        hosttest::WriteFile(PartialDownloads::PartialFor(target), served.substr(0, std::min(bytes, kSize)) +
                                                                      std::string(bytes > kSize ? bytes - kSize : 0, 'x'));
        ASSERT_TRUE(PartialDownloads::WriteNote(target, {Url(), contentserver::FileValidators::Of(Served())->etag, noted}));
    };
    const std::string changed = Pattern(kSize, 7);
    const struct {
        const char* name;
        std::function<void()> before;
        std::vector<int> statuses;
        const std::string* result;
    } cases[] = {
        {"the server ignores ranges", [&] { cutInHalf(); Fault("noranges"); }, {200, 200}, &served},
        {"the file changed between tries",
         [&] {
             cutInHalf();
             hosttest::WriteFile(Served(), changed);
             std::filesystem::last_write_time(Served(), std::filesystem::file_time_type::clock::now() +
                                                            std::chrono::seconds(10));
         },
         {200, 200},
         &changed},
        {"a range beyond the file (416)", [&] { leave(kSize + 10, kSize + 1000); }, {416, 200}, &served},
        {"a part of another size", [&] { leave(kSize / 2, kSize + 1); }, {206, 200}, &served},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hosttest::WriteFile(Served(), served);
        std::filesystem::remove(target);
        catalogue.Server().ClearFaults();
        catalogue.Server().ClearSeenRequests();
        c.before();
        const auto download = Download();
        ASSERT_TRUE(download->IsSuccess()) << download->ErrorText();
        EXPECT_EQ(download->ResumedBytes(), 0);
        EXPECT_EQ(Statuses(), c.statuses);
        EXPECT_TRUE(hosttest::ReadFile(target) == *c.result) << "a spliced or wrong file";
        EXPECT_EQ(FilesBelow(downloads.Path()), std::vector<std::string>{"QDV/Temp/big.apk"});
    }
}

// A failure that ends the download for good leaves nothing to resume; one that may pass keeps
// what arrived for the next try.
TEST_F(ResumedDownloadTest, OnlyAFailureThatMayPassKeepsThePartialFile)
{
    const struct {
        const char* fault;  // on the try after a cut-off one
        bool kept;
    } cases[] = {{"stall:100000", true}, {"status:503", true}, {"status:429", true},
                 {"status:404", false}, {"status:410", false}};
    host::HttpLimits limits;
    limits.stallTimeoutSeconds = 1;
    host::curl::CurlHttpClient quick(limits);
    const std::vector<std::string> pair{"QDV/Temp/.big.apk.partial", "QDV/Temp/.big.apk.partial.json"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        ASSERT_NO_FATAL_FAILURE(Fault("cut:30"));
        auto cut = quick.Download(Url(), target);
        ASSERT_TRUE(PollUntilDone(quick, *cut));
        ASSERT_EQ(FilesBelow(downloads.Path()), pair);

        ASSERT_NO_FATAL_FAILURE(Fault(c.fault));
        auto failed = quick.Download(Url(), target);
        ASSERT_TRUE(PollUntilDone(quick, *failed));
        EXPECT_TRUE(failed->IsError());
        EXPECT_EQ(FilesBelow(downloads.Path()), c.kept ? pair : std::vector<std::string>{});

        // With the fault gone the next try completes the file either way.
        catalogue.Server().ClearFault(kPath);
        auto again = quick.Download(Url(), target);
        ASSERT_TRUE(PollUntilDone(quick, *again));
        EXPECT_TRUE(again->IsSuccess()) << again->ErrorText();
        EXPECT_EQ(again->ResumedBytes() > 0, c.kept);
        EXPECT_TRUE(hosttest::ReadFile(target) == served);
        std::filesystem::remove(target);
    }
}

}  // namespace
