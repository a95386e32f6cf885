// A fleet's boot against the development content server on loopback, on the launcher's own HTTP
// client: every device makes the requests a starting launcher makes (the server check, the name
// list, the launcher check, the content list, its install records, the icons of its contents, the
// notice and its picture), then asks for the content list again, for one content's installer and
// downloads it (20 MB by default) from nginx, which publishes the catalogue's files as any web
// server or CDN would. All devices start at once, as a venue's devices do after a power cut.
//
// Prints, per request kind, how many answered and failed and the answer times' p50 and p99 (from
// the request's start to the poll that saw it done; the client is polled with a pause of
// --poll-ms between polls, 1 unless told, where the launcher polls once a frame), the run's total
// throughput, and then what curl reaches downloading the same installer the same number of times
// in parallel from the same nginx. Exits 1 when any request failed.
//
//   bench_fleet_load [--devices 200] [--installer-mb 20] [--poll-ms 1] [--work DIR]

#include "DevContentServer.h"
#include "engine/Log.h"
#include "host/ContentServer.h"
#include "host/curl/CurlHttpClient.h"
#include "support/NginxServer.h"

#include <nlohmann/json.hpp>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using Json = nlohmann::ordered_json;

constexpr const char* kLoadContent = "FLEET LOAD";

// A text member of a JSON answer, empty when the answer or the member is not there.
std::string TextMember(const std::string& answer, const char* member)
{
    const Json json = Json::parse(answer, nullptr, false);
    return json.is_object() && json.contains(member) && json[member].is_string() ? json[member].get<std::string>()
                                                                                : std::string();
}

struct Figures {
    std::vector<double> milliseconds;
    Clock::time_point first = Clock::time_point::max();
    Clock::time_point last = Clock::time_point::min();
    int failed = 0;
    std::string firstFailure;
    std::int64_t bytes = 0;
};

// A content without a published icon is answered 404, and the launcher shows its default icon:
// an answer, not a failure, kept apart so that its times do not blur the icons'.
bool NoIcon(const std::string& kind, const host::HttpRequest& request)
{
    return kind == "icon" && request.ResponseCode() == 404;
}

// Answer times and bytes by request kind, in the order kinds first appear.
class Tally {
public:
    void Add(const std::string& requestKind, const host::HttpRequest& request, Clock::time_point started,
             Clock::time_point ended)
    {
        const std::string kind = NoIcon(requestKind, request) ? "icon, none" : requestKind;
        if (!m_figures.contains(kind)) {
            m_order.push_back(kind);
        }
        Figures& figures = m_figures[kind];
        figures.milliseconds.push_back(std::chrono::duration<double, std::milli>(ended - started).count());
        figures.first = std::min(figures.first, started);
        figures.last = std::max(figures.last, ended);
        if (!request.IsSuccess() && kind != "icon, none") {
            ++figures.failed;
            if (figures.firstFailure.empty()) {
                figures.firstFailure = request.Url() + ": " + request.ErrorText();
            }
        }
        figures.bytes += request.DownloadedBytes() > 0 ? request.DownloadedBytes()
                                                       : static_cast<std::int64_t>(request.Text().size());
    }
    int Failed() const
    {
        int failed = 0;
        for (const auto& [kind, figures] : m_figures) {
            failed += figures.failed;
        }
        return failed;
    }
    std::int64_t Bytes() const
    {
        std::int64_t bytes = 0;
        for (const auto& [kind, figures] : m_figures) {
            bytes += figures.bytes;
        }
        return bytes;
    }
    // A kind's bytes a second from its first request's start to its last one's end.
    double MegabytesPerSecond(const std::string& kind) const
    {
        const Figures& figures = m_figures.at(kind);
        return static_cast<double>(figures.bytes) / (1024.0 * 1024.0) /
               std::chrono::duration<double>(figures.last - figures.first).count();
    }
    bool Has(const std::string& kind) const { return m_figures.contains(kind); }
    void Print() const
    {
        std::printf("%-14s %8s %7s %10s %10s %10s\n", "request", "answered", "failed", "p50 ms", "p99 ms", "max ms");
        for (const std::string& kind : m_order) {
            Figures figures = m_figures.at(kind);
            std::vector<double>& times = figures.milliseconds;
            std::sort(times.begin(), times.end());
            std::printf("%-14s %8zu %7d %10.1f %10.1f %10.1f\n", kind.c_str(), times.size(), figures.failed,
                        Percentile(times, 0.50), Percentile(times, 0.99), times.back());
            if (!figures.firstFailure.empty()) {
                std::printf("    first failure: %s\n", figures.firstFailure.c_str());
            }
        }
    }

private:
    // Nearest rank of sorted values.
    static double Percentile(const std::vector<double>& sorted, double fraction)
    {
        const std::size_t rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(sorted.size())));
        return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
    }

    std::vector<std::string> m_order;
    std::map<std::string, Figures> m_figures;
};

// One device: its requests in the launcher's order, a step at a time; a step's requests run
// together and the next step starts when all of them are done.
class Device {
public:
    Device(host::HttpClient& http, const std::string& base, int number, std::filesystem::path installer)
        : m_server(http, base, "0", Serial(number)), m_installer(std::move(installer))
    {
    }

    static std::string Serial(int number)
    {
        char text[16];
        std::snprintf(text, sizeof text, "LOAD-%04d", number);
        return text;
    }

    bool Done() const { return m_step == Step::Done; }
    bool Completed() const { return Done() && !m_failed; }

    // Called after every poll: records what ended and starts the next step when this one is over.
    void Advance(Tally& tally, std::int64_t installerBytes)
    {
        const auto now = Clock::now();
        bool running = false;
        for (Pending& pending : m_pending) {
            if (pending.request && pending.request->IsDone()) {
                tally.Add(pending.kind, *pending.request, pending.started, now);
                Read(pending.kind, *pending.request, installerBytes);
                pending.request.reset();
            }
            running = running || pending.request;
        }
        if (!running) {
            m_pending.clear();
            Next();
        }
    }

private:
    enum class Step { Start, NetCheck, Names, LauncherCheck, Contents, Records, Icons, Notice, ContentsAgain, InstallItem, Installer, Done };

    struct Pending {
        std::string kind;
        std::shared_ptr<host::HttpRequest> request;
        Clock::time_point started;
    };

    void Start(const std::string& kind, std::shared_ptr<host::HttpRequest> request)
    {
        m_pending.push_back({kind, std::move(request), Clock::now()});
    }

    // What a device needs from an answer to go on; a failed answer ends the device's run.
    void Read(const std::string& kind, const host::HttpRequest& request, std::int64_t installerBytes)
    {
        if (!request.IsSuccess()) {
            m_failed = m_failed || !NoIcon(kind, request);
            return;
        }
        if (kind == "launcher") {
            m_iconBase = TextMember(request.Text(), "icon");
        } else if (kind == "content list") {
            const Json list = Json::parse(request.Text(), nullptr, false);
            m_contents.clear();
            if (list.is_object() && list.contains("package") && list["package"].is_array()) {
                for (const Json& entry : list["package"]) {
                    if (entry.is_object() && entry.contains("fullname") && entry["fullname"].is_string()) {
                        m_contents.push_back(entry["fullname"].get<std::string>());
                    }
                }
            }
        } else if (kind == "install item") {
            m_installerUri = TextMember(request.Text(), "uri");
        } else if (kind == "installer") {
            std::error_code error;
            const auto size = std::filesystem::file_size(m_installer, error);
            if (error || static_cast<std::int64_t>(size) != installerBytes) {
                std::fprintf(stderr, "%s: the installer arrived with %lld bytes\n", m_server.SerialNumber().c_str(),
                             error ? -1LL : static_cast<long long>(size));
                m_failed = true;
            }
            // Gone at once: a fleet's installers would not fit the disk together.
            std::filesystem::remove(m_installer, error);
        }
    }

    void Next()
    {
        if (m_failed) {
            m_step = Step::Done;
            return;
        }
        m_step = static_cast<Step>(static_cast<int>(m_step) + 1);
        switch (m_step) {
        case Step::NetCheck: Start("server check", m_server.Netcheck()); break;
        case Step::Names: Start("name list", m_server.GetPackages()); break;
        case Step::LauncherCheck: Start("launcher", m_server.LauncherCheck()); break;
        case Step::Contents:
        case Step::ContentsAgain: Start("content list", m_server.BaseCheck()); break;
        case Step::Records: Start("records", m_server.InstallCheck("[]")); break;
        case Step::Icons:
            for (const std::string& content : m_contents) {
                Start("icon", m_server.Icon(m_iconBase.empty() ? m_server.BaseAddress() : m_iconBase, content));
            }
            break;
        case Step::Notice:
            Start("notice", m_server.NoticeText());
            Start("notice picture", m_server.NoticePicture(0));
            break;
        case Step::InstallItem: Start("install item", m_server.GetInstallItem(kLoadContent)); break;
        case Step::Installer: Start("installer", m_server.DownloadInstaller(m_installerUri, m_installer)); break;
        case Step::Start:
        case Step::Done: break;
        }
        if (m_pending.empty() && m_step != Step::Done) {
            Next();
        }
    }

    host::ContentServer m_server;
    std::filesystem::path m_installer;
    Step m_step = Step::Start;
    bool m_failed = false;
    std::string m_iconBase;
    std::vector<std::string> m_contents;
    std::string m_installerUri;
    std::vector<Pending> m_pending;
};

// The sample catalogue with one more content whose installer has the given size.
bool MakeCatalogue(const std::filesystem::path& folder, std::int64_t installerBytes, std::string& error)
{
    std::filesystem::copy(std::filesystem::path(VLX_SOURCE_DIR) / "tools/content-server/catalogue", folder,
                          std::filesystem::copy_options::recursive);
    {
        std::ofstream out(folder / "apk/fleetload_1.0.0.apk", std::ios::binary);
        std::mt19937_64 random(20);
        std::vector<std::uint64_t> block(1 << 16);
        for (std::int64_t written = 0; written < installerBytes;) {
            std::generate(block.begin(), block.end(), random);
            const std::int64_t size = std::min<std::int64_t>(installerBytes - written, block.size() * 8);
            out.write(reinterpret_cast<const char*>(block.data()), size);
            written += size;
        }
        if (!out.flush()) {
            error = "cannot write the load installer into " + folder.string();
            return false;
        }
    }
    std::ifstream in(folder / "catalogue.json");
    Json catalogue = Json::parse(in, nullptr, false);
    if (!catalogue.is_object() || !catalogue["contents"].is_array()) {
        error = "the sample catalogue.json is not a catalogue";
        return false;
    }
    catalogue["contents"].push_back({{"name", "fleetload"},
                                     {"fullname", kLoadContent},
                                     {"ver", "1.0.0"},
                                     {"install", true},
                                     {"file", "apk/fleetload_1.0.0.apk"}});
    std::ofstream(folder / "catalogue.json") << catalogue.dump(2);
    return true;
}

// curl downloading the installer `count` times at once; the seconds taken, or a negative number.
double CurlParallel(const std::string& url, int count, const std::filesystem::path& folder)
{
    const std::filesystem::path config = folder / "curl.conf";
    {
        std::ofstream out(config);
        for (int i = 0; i < count; ++i) {
            out << "url = \"" << url << "\"\noutput = \"" << (folder / ("curl-" + std::to_string(i))).string() << "\"\n";
        }
    }
    std::vector<std::string> args{"curl", "--silent", "--show-error", "--no-progress-meter", "--fail", "--parallel", "--parallel-immediate",
                                  "--parallel-max", std::to_string(count), "--config", config.string()};
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    const auto begin = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    for (int i = 0; i < count; ++i) {
        std::filesystem::remove(folder / ("curl-" + std::to_string(i)));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

double MegabytesPerSecond(std::int64_t bytes, double seconds)
{
    return static_cast<double>(bytes) / (1024.0 * 1024.0) / seconds;
}

}  // namespace

int main(int argc, char** argv)
{
    int devices = 200;
    int pollMilliseconds = 1;
    std::int64_t installerMegabytes = 20;
    std::filesystem::path work = std::filesystem::temp_directory_path();
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--devices") {
            devices = std::atoi(argv[i + 1]);
        } else if (option == "--installer-mb") {
            installerMegabytes = std::atoll(argv[i + 1]);
        } else if (option == "--poll-ms") {
            pollMilliseconds = std::atoi(argv[i + 1]);
        } else if (option == "--work") {
            work = argv[i + 1];
        } else {
            break;
        }
    }
    if (argc % 2 == 0 || devices < 1 || installerMegabytes < 1 || pollMilliseconds < 0) {
        std::fprintf(stderr, "usage: %s [--devices N] [--installer-mb MB] [--poll-ms MS] [--work DIR]\n", argv[0]);
        return 2;
    }
    const std::int64_t installerBytes = installerMegabytes * 1024 * 1024;
    const std::filesystem::path folder =
        std::filesystem::absolute(work) / ("vlx-fleet-load-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    struct Cleanup {
        std::filesystem::path path;
        ~Cleanup()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } cleanup{folder};
    const std::filesystem::path catalogue = folder / "catalogue";
    // The server's and the client's lines for every request would drown the figures.
    engine::Log::SetConsoleEnabled(false);
    std::string error;
    if (!MakeCatalogue(catalogue, installerBytes, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }

    // Every device's icons and installer at once, with curl's own connections beside them.
    NginxServer nginx(catalogue, {}, 4096);
    if (!nginx.Started()) {
        std::fprintf(stderr, "nginx: %s\n", nginx.Failure().c_str());
        return 2;
    }
    contentserver::DevContentServer server;
    contentserver::DevContentServer::Options options;
    options.catalogue = catalogue;
    options.filesBase = nginx.Address();
    if (!server.Start(options, error)) {
        std::fprintf(stderr, "content server: %s\n", error.c_str());
        return 2;
    }

    host::curl::CurlHttpClient http;
    std::vector<Device> fleet;
    fleet.reserve(static_cast<std::size_t>(devices));
    std::filesystem::create_directories(folder / "downloads");
    for (int i = 1; i <= devices; ++i) {
        fleet.emplace_back(http, server.Address(), i, folder / "downloads" / (Device::Serial(i) + ".apk"));
    }
    Tally tally;
    const auto begin = Clock::now();
    for (bool running = true; running;) {
        http.Poll();
        running = false;
        for (Device& device : fleet) {
            if (!device.Done()) {
                device.Advance(tally, installerBytes);
                running = running || !device.Done();
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMilliseconds));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    server.Stop();

    std::printf("%d devices, each the boot's requests, the content list and one %lld MB installer from nginx; "
                "the client polled with %d ms between polls\n\n",
                devices, static_cast<long long>(installerMegabytes), pollMilliseconds);
    tally.Print();
    const auto completed = std::count_if(fleet.begin(), fleet.end(), [](const Device& d) { return d.Completed(); });
    std::printf("\n%lld of %d devices completed\n", static_cast<long long>(completed), devices);
    std::printf("launcher client: %.1f s in all, %.1f MB received, %.1f MB/s\n", seconds,
                static_cast<double>(tally.Bytes()) / (1024.0 * 1024.0), MegabytesPerSecond(tally.Bytes(), seconds));
    if (tally.Has("installer")) {
        std::printf("launcher client, the installers: %.1f MB/s from the first one's start to the last one's end\n",
                    tally.MegabytesPerSecond("installer"));
    }

    const double curlSeconds =
        CurlParallel(nginx.Address() + "/apk/fleetload_1.0.0.apk", devices, folder / "downloads");
    if (curlSeconds < 0) {
        std::printf("curl --parallel: did not complete\n");
    } else {
        std::printf("curl --parallel, the %d installers alone: %.1f s, %.1f MB/s\n", devices, curlSeconds,
                    MegabytesPerSecond(installerBytes * devices, curlSeconds));
    }
    const int failed = tally.Failed();
    std::printf("%s\n", failed == 0 ? "every request answered" : (std::to_string(failed) + " requests failed").c_str());
    return failed == 0 && completed == devices ? 0 : 1;
}
