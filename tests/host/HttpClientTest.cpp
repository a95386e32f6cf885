// The libcurl client against real servers on loopback: progress of a large download, every
// injected fault ending as a clear failure within the time-outs with nothing half-written at the
// target,
// redirects, size caps, certificate checks and stopping.

#include "HostTestSupport.h"

#include "host/PartialDownloads.h"
#include "host/curl/CurlHttpClient.h"
#include "host/curl/SlowTransferCheck.h"

#include <httplib.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>
#include <optional>

namespace {

using contentserver::ServerFault;
using hosttest::FilesBelow;
using hosttest::PollUntilDone;
using Outcome = host::HttpRequest::Outcome;

// Short time-outs so that each fault shows within a second or two.
host::HttpLimits TestLimits()
{
    // The document cap is 1 MiB, the 1048576 bytes that the body-cap test looks for in the error
    // text. The installer cap of 64 MiB leaves room for the 24 MiB download.
    host::HttpLimits limits;
    limits.connectTimeoutSeconds = 1;
    limits.stallTimeoutSeconds = 1;
    limits.maxDocumentBytes = 1024 * 1024;
    limits.maxInstallerBytes = 64 * 1024 * 1024;
    return limits;
}

// A text that does not parse marks the test as failed but does not end it: the caller goes on with
// a default ServerFault.
ServerFault Fault(const std::string& text)
{
    std::string error;
    auto fault = ServerFault::Parse(text, error);
    EXPECT_TRUE(fault) << error;
    return fault.value_or(ServerFault{});
}

// A small httplib server of the test's own, for answers the content server never gives.
class OwnServer {
public:
    // Takes a pointer to the base class, so that the certificate test can hand in an SSLServer and
    // use the same start and stop code.
    explicit OwnServer(std::unique_ptr<httplib::Server> server = std::make_unique<httplib::Server>())
        : m_server(std::move(server))
    {
    }
    // stop() makes listen_after_bind return, which lets the join finish. Destroying a std::thread
    // that is still joinable would end the whole test program. The joinable check covers a server
    // that was never started.
    ~OwnServer()
    {
        m_server->stop();
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }
    httplib::Server& operator*() { return *m_server; }
    httplib::Server* operator->() { return m_server.get(); }
    // The port is bound before the thread starts, so the returned address already holds the real
    // port number. Tests register their routes before calling this, since the server begins to
    // answer from here on.
    std::string Start(const char* scheme = "http")
    {
        // An idle kept-alive connection holds a server thread until this time-out, so one second
        // keeps the destructor's join short.
        m_server->set_keep_alive_timeout(1);
        m_port = m_server->bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(m_port);
    }

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
};

class HttpClientTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the client goes before the server it talks to.
    hosttest::CatalogueServer catalogue;
    host::curl::CurlHttpClient http{TestLimits()};
    hosttest::TempDir downloads;

    std::string Url(const std::string& path) { return catalogue.Address() + path; }
};

TEST_F(HttpClientTest, LargeDownloadReportsProgressAndLandsWhole)
{
    // The bytes vary with their position, so that a misplaced chunk can show in the final
    // comparison. In a file of equal bytes it could not.
    std::string big(24 * 1024 * 1024, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<char>((i * 2654435761u) >> 13);
    }
    hosttest::WriteFile(catalogue.Folder() / "apk/big_1.0.0.apk", big);
    // Paced so that the download spans many frames, as a real one does.
    catalogue.Server().SetFault("/apk/big_1.0.0.apk", Fault("drip:40000000"));

    // Nothing here creates QDV/Temp: the download has to make the folders itself.
    const auto target = downloads.Path() / "QDV/Temp/big.apk";
    auto request = http.Download(Url("/apk/big_1.0.0.apk"), target);
    std::vector<float> seen;
    while (!request->IsDone()) {
        EXPECT_FALSE(std::filesystem::exists(target)) << "the target appeared before the download ended";
        http.Poll();
        // Only changes are recorded. The size of the list therefore counts progress steps rather
        // than frames, and the sorted check below proves that progress never falls back.
        if (seen.empty() || seen.back() != request->DownloadProgress()) {
            seen.push_back(request->DownloadProgress());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(request->IsSuccess()) << request->ErrorText();
    EXPECT_EQ(request->TotalBytes(), static_cast<std::int64_t>(big.size()));
    EXPECT_EQ(request->DownloadedBytes(), static_cast<std::int64_t>(big.size()));
    EXPECT_GE(seen.size(), 5u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    // A value well inside the range shows that progress was reported on the way, not just as a
    // jump from 0 to 1.
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](float p) { return p > 0.2f && p < 0.8f; }));
    // Compared inside the macro's argument, so that a mismatch prints a plain false instead of two
    // strings of 24 MiB.
    EXPECT_EQ(hosttest::ReadFile(target) == big, true);
    // The exact listing also proves that no temporary file stays beside the target.
    EXPECT_EQ(FilesBelow(downloads.Path()), std::vector<std::string>{"QDV/Temp/big.apk"});
    EXPECT_TRUE(request->Text().empty());  // streamed to disk, never held in memory
}

TEST_F(HttpClientTest, EveryInjectedFaultEndsAsAClearFailureWithNothingOnDisk)
{
    struct Case {
        const char* fault;
        Outcome outcome;
        // Bytes arrive, and the download keeps them hidden for a later try; unset when that
        // depends on the timing (a byte a second against a one-second stall time-out).
        std::optional<bool> bytesArrive;
    };
    const Case cases[] = {
        {"status:500", Outcome::HttpError, false},   {"status:404", Outcome::HttpError, false},
        {"drop", Outcome::NetworkError, false},      {"truncate", Outcome::NetworkError, true},
        {"stall", Outcome::NetworkError, false},     {"stall:5000", Outcome::NetworkError, true},
        {"delay:4000", Outcome::NetworkError, false}, {"drip:1", Outcome::NetworkError, std::nullopt},
    };
    const std::string path = "/apk/game001_1.0.2.apk";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        catalogue.Server().SetFault(path, Fault(c.fault));
        // An older installer already in place must survive a failed download untouched.
        const auto target = downloads.Path() / "game001.apk";
        hosttest::WriteFile(target, "the previous installer");

        const auto started = std::chrono::steady_clock::now();
        auto download = http.Download(Url(path), target);
        auto text = http.Get(Url(path), host::HttpBody::Text);
        ASSERT_TRUE(PollUntilDone(http, *download, std::chrono::seconds(8)));
        ASSERT_TRUE(PollUntilDone(http, *text, std::chrono::seconds(8)));
        const auto elapsed = std::chrono::steady_clock::now() - started;

        EXPECT_EQ(download->GetOutcome(), c.outcome) << download->ErrorText();
        EXPECT_EQ(text->GetOutcome(), c.outcome) << text->ErrorText();
        EXPECT_FALSE(download->ErrorText().empty());
        // The stall time-out is 1 s, but libcurl averages the speed over the last 5 seconds, so
        // after a burst of bytes a stall shows up to 5 s later. Nothing waits for ever.
        EXPECT_LT(elapsed, std::chrono::milliseconds(7500));
        EXPECT_EQ(hosttest::ReadFile(target), "the previous installer");
        hosttest::PollUntilIdle(http);
        const std::vector<std::string> kept{".game001.apk.partial", ".game001.apk.partial.json", "game001.apk"};
        const bool arrived = c.bytesArrive.value_or(download->DownloadedBytes() > 0);
        EXPECT_EQ(FilesBelow(downloads.Path()), arrived ? kept : std::vector<std::string>{"game001.apk"});
        if (arrived) {
            const std::string part = hosttest::ReadFile(host::PartialDownloads::PartialFor(target));
            EXPECT_FALSE(part.empty());
            EXPECT_EQ(part, hosttest::ReadFile(catalogue.Folder() / "apk/game001_1.0.2.apk").substr(0, part.size()));
        }
        // Each case starts from nothing.
        host::PartialDownloads::Remove(target);
    }
}

// The rate rule worked by hand at 1024 bytes a second over 60 s: a window must bring 61,440 bytes.
TEST(SlowTransferCheckTest, AWholeWindowBelowTheRateEndsTheTransfer)
{
    using std::chrono::seconds;
    struct Step {
        int at;             // seconds since the first report
        std::int64_t bytes; // received so far
        bool tooSlow;
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"slow but the window not over", {{0, 0, false}, {59, 1000, false}}},
        {"slow for the whole window", {{0, 0, false}, {59, 1000, false}, {60, 1000, true}}},
        {"exactly the rate", {{0, 0, false}, {60, 61440, false}}},
        {"one byte short", {{0, 0, false}, {60, 61439, true}}},
        {"counted from the first report", {{0, 5000, false}, {60, 66439, true}}},
        {"fast, then slow in the next window", {{0, 0, false}, {60, 100000, false}, {100, 100100, false}, {120, 100100, true}}},
        {"a late report judges the whole gap", {{0, 0, false}, {300, 70000, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host::curl::SlowTransferCheck check(1024, seconds(60));
        const auto start = host::curl::SlowTransferCheck::Clock::time_point{} + std::chrono::hours(1);
        for (const Step& step : c.steps) {
            EXPECT_EQ(check.TooSlow(start + seconds(step.at), step.bytes), step.tooSlow) << "at " << step.at << " s";
        }
    }
}

// A server that keeps sending, a few bytes a second, never trips the stall time-out; the
// installer's minimum rate ends it. The window is 1 s here instead of a minute.
TEST_F(HttpClientTest, AnInstallerSentTooSlowlyEndsAfterTheRateWindow)
{
    host::HttpLimits limits = TestLimits();
    limits.minInstallerBytesPerSecond = 1024;
    limits.slowInstallerWindowSeconds = 1;
    // libcurl samples the speed once a second, so at two bytes a second its one-second stall
    // check can see a second without bytes and race the rate window; two seconds leave it out.
    limits.stallTimeoutSeconds = 2;
    host::curl::CurlHttpClient client(limits);
    const auto target = downloads.Path() / "game001.apk";
    hosttest::WriteFile(target, "the previous installer");
    for (const char* fault : {"drip:2", "drip:500"}) {
        SCOPED_TRACE(fault);
        catalogue.Server().SetFault("/apk/*", Fault(fault));
        auto download = client.Download(Url("/apk/game001_1.0.2.apk"), target);
        // Documents are not held to the installers' rate.
        auto text = client.Get(Url("/vlx/core/VLX.Netcheck.php"), host::HttpBody::Text);
        ASSERT_TRUE(PollUntilDone(client, *download, std::chrono::seconds(6)));
        EXPECT_TRUE(download->IsNetworkError());
        EXPECT_NE(download->ErrorText().find("under 1024 bytes a second for 1 s"), std::string::npos)
            << download->ErrorText();
        EXPECT_GT(download->DownloadedBytes(), 0);  // bytes did arrive: not a stall
        ASSERT_TRUE(PollUntilDone(client, *text));
        EXPECT_TRUE(text->IsSuccess());
        EXPECT_EQ(hosttest::ReadFile(target), "the previous installer");
        // What did arrive waits, hidden, for a later try.
        EXPECT_EQ(FilesBelow(downloads.Path()),
                  (std::vector<std::string>{".game001.apk.partial", ".game001.apk.partial.json", "game001.apk"}));
        hosttest::PollUntilIdle(client);
    }
    // Fast enough, the same installer arrives whole.
    catalogue.Server().SetFault("/apk/*", Fault("drip:400000"));
    auto download = client.Download(Url("/apk/game001_1.0.2.apk"), target);
    ASSERT_TRUE(PollUntilDone(client, *download));
    EXPECT_TRUE(download->IsSuccess()) << download->ErrorText();
    EXPECT_EQ(hosttest::ReadFile(target), hosttest::ReadFile(catalogue.Folder() / "apk/game001_1.0.2.apk"));
}

TEST_F(HttpClientTest, AnswersThatAreNotWhatWasAskedFor)
{
    // The star makes the fault cover the VLX.BaseCheck.php address requested below.
    catalogue.Server().SetFault("/vlx/device/*", Fault("notjson"));
    catalogue.Server().SetFault("/vlx/notice/Notice0.png", Fault("notjson"));
    // A body that is not JSON is still an answer: the page that parses it decides.
    auto list = http.PostForm(Url("/vlx/device/VLX.BaseCheck.php"), {{"mb_pcbserial", "X"}, {"mb_os", "0"}});
    // The same kind of body is asked for as a picture here, and the client decodes pictures
    // itself. Bytes that are no picture therefore end as a data error, while the text request
    // succeeds.
    auto picture = http.Get(Url("/vlx/notice/Notice0.png"), host::HttpBody::Picture);
    ASSERT_TRUE(PollUntilDone(http, *list));
    ASSERT_TRUE(PollUntilDone(http, *picture));
    EXPECT_TRUE(list->IsSuccess());
    // rfind with position 0 can only match at the start, so this asks whether the text begins with
    // the tag.
    EXPECT_EQ(list->Text().rfind("<html>", 0), 0u);
    EXPECT_TRUE(picture->IsDataError());
    EXPECT_TRUE(picture->IsError());
    EXPECT_EQ(picture->Picture(), nullptr);
}

TEST_F(HttpClientTest, ConnectionFailuresAndTheConnectTimeout)
{
    // A listener whose backlog is full never completes a connection: only the time-out ends it.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, which makes the kernel choose a free one. getsockname then reads the
    // choice back into the same structure.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), size), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    // Nobody calls accept, so these connections fill the queue and stay there. They are
    // non-blocking because a connect that finds the queue full would otherwise hang the test
    // itself.
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        fillers.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
        ::connect(fillers.back(), reinterpret_cast<sockaddr*>(&address), size);
    }
    const std::string silent = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/x";

    const auto started = std::chrono::steady_clock::now();
    auto hanging = http.Get(silent, host::HttpBody::Text);
    ASSERT_TRUE(PollUntilDone(http, *hanging, std::chrono::seconds(5)));
    EXPECT_TRUE(hanging->IsNetworkError());
    // The connect time-out is 1 s. The limit of 2.5 s leaves slack for a busy machine and still
    // shows that this time-out, not the 5 s wait, ended the request.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2500));

    ::close(listener);  // now the port refuses at once
    auto refused = http.Get(silent, host::HttpBody::Text);
    ASSERT_TRUE(PollUntilDone(http, *refused, std::chrono::seconds(5)));
    EXPECT_TRUE(refused->IsNetworkError());
    // No status line ever arrived, so the code stays 0.
    EXPECT_EQ(refused->ResponseCode(), 0);
    for (int fd : fillers) {
        ::close(fd);
    }
}

TEST_F(HttpClientTest, BodiesAreCappedWhetherOrNotTheirSizeIsAnnounced)
{
    OwnServer own;
    // Each call sends 64 KiB at the given offset, so the full body would take 64 calls to reach 4
    // MiB, four times the cap. A chunked answer carries no length, so the client can only find out
    // by counting.
    own->Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [](std::size_t offset, httplib::DataSink& sink) {
            const std::string chunk(64 * 1024, 'x');
            if (offset >= 4 * 1024 * 1024) {
                sink.done();
                return true;
            }
            // A failed write returns false, which ends the answer once the client has hung up.
            return sink.write(chunk.data(), chunk.size());
        });
    });
    const std::string base = own.Start();
    // Twice the document cap, served as an ordinary file by the catalogue server.
    hosttest::WriteFile(catalogue.Folder() / "vlx/notice/Huge.txt", std::string(2 * 1024 * 1024, 'y'));

    auto unannounced = http.Get(base + "/chunked", host::HttpBody::Text);
    auto announced = http.Get(Url("/vlx/notice/Huge.txt"), host::HttpBody::Text);
    ASSERT_TRUE(PollUntilDone(http, *unannounced));
    ASSERT_TRUE(PollUntilDone(http, *announced));
    for (const auto& request : {unannounced, announced}) {
        EXPECT_TRUE(request->IsNetworkError());
        EXPECT_NE(request->ErrorText().find("larger than 1048576 bytes"), std::string::npos) << request->ErrorText();
        // Text that arrived before the cap was reached may be kept, so the check is on its size
        // and not on its being empty.
        EXPECT_LE(request->Text().size(), 1024u * 1024u);
    }

    // A second client with a cap of 10,000 bytes makes an ordinary catalogue bundle too large. It
    // shows that downloads obey the installer cap, since the document cap is still 1 MiB here.
    host::HttpLimits small = TestLimits();
    small.maxInstallerBytes = 10 * 1000;
    host::curl::CurlHttpClient capped(small);
    auto download = capped.Download(Url("/apk/game001_1.0.2.apk"), downloads.Path() / "game001.apk");
    ASSERT_TRUE(PollUntilDone(capped, *download));
    EXPECT_TRUE(download->IsNetworkError());
    EXPECT_TRUE(FilesBelow(downloads.Path()).empty());
}

TEST_F(HttpClientTest, RedirectsAreFollowedFiveTimesAndOnlyToHttp)
{
    OwnServer own;
    // Each hop redirects to the next lower number until 0 answers. /hop/5 thus takes exactly five
    // redirects (5, 4, 3, 2, 1, 0), and /hop/6 needs one more than the client follows.
    own->Get(R"(/hop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        const int left = std::stoi(req.matches[1]);
        if (left == 0) {
            res.set_content("arrived", "text/plain");
        } else {
            res.set_redirect("/hop/" + std::to_string(left - 1));
        }
    });
    own->Get("/to-file", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("file:///etc/hostname"); });
    const std::string base = own.Start();

    auto five = http.Get(base + "/hop/5", host::HttpBody::Text);
    auto six = http.Get(base + "/hop/6", host::HttpBody::Text);
    auto toFile = http.Get(base + "/to-file", host::HttpBody::Text);
    // A file address must fail as a starting point too, not only as the target of a redirect. Had
    // the file been read, its contents would show up in the text.
    auto fileUrl = http.Get("file:///etc/hostname", host::HttpBody::Text);
    for (const auto& request : {five, six, toFile, fileUrl}) {
        ASSERT_TRUE(PollUntilDone(http, *request));
    }
    EXPECT_TRUE(five->IsSuccess());
    EXPECT_EQ(five->Text(), "arrived");
    EXPECT_TRUE(six->IsNetworkError());
    EXPECT_TRUE(toFile->IsNetworkError());
    EXPECT_TRUE(toFile->Text().empty());
    EXPECT_TRUE(fileUrl->IsNetworkError());
    EXPECT_TRUE(fileUrl->Text().empty());
}

TEST_F(HttpClientTest, HttpsRefusesACertificateNobodyVouchesFor)
{
    const auto key = downloads.Path() / "key.pem";
    const auto cert = downloads.Path() / "cert.pem";
    const std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
                                "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " +
                                key.string() + " -out " + cert.string() + " 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    OwnServer own(std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str()));
    own->Get("/secret", [](const httplib::Request&, httplib::Response& res) { res.set_content("secret", "text/plain"); });
    const std::string base = own.Start("https");

    auto request = http.Get(base + "/secret", host::HttpBody::Text);
    ASSERT_TRUE(PollUntilDone(http, *request));
    EXPECT_TRUE(request->IsNetworkError());
    EXPECT_TRUE(request->Text().empty());
    // The text has to mention the certificate. Otherwise a server that failed to start would pass
    // this test as well.
    EXPECT_NE(request->ErrorText().find("certificate"), std::string::npos) << request->ErrorText();
}

TEST_F(HttpClientTest, StopEndsARequestAtOnceAndRemovesItsPartialFile)
{
    catalogue.Server().SetFault("/apk/game002_1.1.0.apk", Fault("stall:4000"));
    host::curl::CurlHttpClient patient;  // the default 30 s stall time-out: only Stop ends this
    auto download = patient.Download(Url("/apk/game002_1.1.0.apk"), downloads.Path() / "game002.apk");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (download->DownloadedBytes() < 4000 && std::chrono::steady_clock::now() < until) {
        patient.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(download->DownloadedBytes(), 4000);
    EXPECT_EQ(FilesBelow(downloads.Path()).size(), 2u);  // the partial file and its note, under hidden names

    download->Stop();
    EXPECT_TRUE(download->IsDone());
    EXPECT_TRUE(download->IsNetworkError());
    patient.Poll();
    EXPECT_EQ(patient.ActiveCount(), 0u);
    // The transfer runs on the client's worker, which removes the file as it ends the transfer.
    const auto removedBy = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!FilesBelow(downloads.Path()).empty() && std::chrono::steady_clock::now() < removedBy) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(FilesBelow(downloads.Path()).empty());
}

}  // namespace
