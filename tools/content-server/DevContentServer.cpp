#include "DevContentServer.h"

#include "ByteRange.h"
#include "FileValidators.h"
#include "FleetReports.h"
#include "ServerState.h"

#include "engine/Log.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fstream>
#include <mutex>
#include <thread>

namespace contentserver {
namespace {

// Once this many requests are kept, Serve drops the oldest for each new one, so a long run does
// not grow without bound.
constexpr std::size_t kSeenLimit = 1000;
// The most one provider call in Send reads from a file unless a drip sets the amount, so a large
// installer is not loaded into memory whole.
constexpr std::size_t kChunk = 64 * 1024;

// What a request is answered with before any fault is applied.
struct Answer {
    int status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::string body;
    std::filesystem::path file;  // when set, the body is size bytes of this file from offset on
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::vector<std::pair<std::string, std::string>> headers;
    std::uint64_t fileSize = 0;  // the whole file's, of which the body may be a part
};

Answer Json(std::string body)
{
    Answer answer;
    answer.contentType = "application/json";
    answer.body = std::move(body);
    return answer;
}

Answer Status(int status, std::string text)
{
    Answer answer;
    answer.status = status;
    answer.body = std::move(text) + "\n";
    return answer;
}

// The comparison is case-sensitive and looks at the last extension only: "game001_1.0.2.apk" gives
// ".apk", which falls through to the general binary type.
std::string ContentTypeOf(const std::filesystem::path& file)
{
    const std::string ext = file.extension().string();
    if (ext == ".png") {
        return "image/png";
    }
    if (ext == ".txt") {
        return "text/plain; charset=utf-8";
    }
    return "application/octet-stream";
}

// A published file, whole or the part the request's Range asks for, with its validators.
Answer FileAnswer(const std::filesystem::path& file, const httplib::Request& req)
{
    const std::optional<FileValidators> validators = FileValidators::Of(file);
    if (!validators) {
        return Status(404, "not found: " + req.path);
    }
    Answer answer;
    answer.contentType = ContentTypeOf(file);
    answer.file = file;
    answer.size = validators->size;
    answer.fileSize = validators->size;
    answer.headers = {{"Accept-Ranges", "bytes"}, {"ETag", validators->etag},
                      {"Last-Modified", validators->lastModified}};
    const ByteRange range = ByteRange::Select(req.get_header_value("Range"), req.get_header_value("If-Range"),
                                              validators->size, validators->etag, validators->lastModified);
    const std::string total = std::to_string(validators->size);
    if (range.kind == ByteRange::Kind::Unsatisfiable) {
        Answer refused = Status(416, "the range lies beyond the file's " + total + " bytes");
        refused.headers = answer.headers;
        refused.headers.emplace_back("Content-Range", "bytes */" + total);
        return refused;
    }
    if (range.kind == ByteRange::Kind::Part) {
        answer.status = 206;
        answer.offset = range.first;
        answer.size = range.Length();
        answer.headers.emplace_back("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                                         std::to_string(range.last) + "/" + total);
    }
    return answer;
}

// Form fields of a multipart or url-encoded POST.
std::map<std::string, std::string> FieldsOf(const httplib::Request& req)
{
    std::map<std::string, std::string> fields;
    // emplace keeps the first value of a name, so a multipart part wins over a parameter of the
    // same name, and a repeated field does not overwrite the earlier one.
    for (const auto& [name, part] : req.files) {
        fields.emplace(name, part.content);
    }
    for (const auto& [name, value] : req.params) {
        fields.emplace(name, value);
    }
    return fields;
}

// httplib hands its handlers no socket; a dropped connection needs one, so find the descriptor
// whose two ends are this request's addresses and shut it down before anything is written.
void DropConnection(const httplib::Request& req)
{
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) {
        return;
    }
    while (dirent* item = ::readdir(dir)) {
        // atoi gives 0 for "." and "..", so the test below skips these two entries together with
        // the standard streams.
        const int fd = std::atoi(item->d_name);
        if (fd <= 2) {
            continue;
        }
        sockaddr_storage local{};
        sockaddr_storage peer{};
        socklen_t localSize = sizeof local;
        socklen_t peerSize = sizeof peer;
        // Files, pipes and the listening socket have no peer and fail here, which leaves connected
        // sockets; of those only IPv4 ones are compared.
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0 ||
            ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0 || peer.ss_family != AF_INET) {
            continue;
        }
        const auto& l = reinterpret_cast<const sockaddr_in&>(local);
        const auto& p = reinterpret_cast<const sockaddr_in&>(peer);
        char address[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &p.sin_addr, address, sizeof address);
        // Both ports must match in this direction, because an in-process test holds the client's
        // end of the same connection too. With the server on 8080 and the client on 50000, the
        // server's end has local 8080 and peer 50000; the client's end has them swapped and is
        // passed over. The socket is shut down but not closed, since httplib still owns the
        // descriptor.
        if (ntohs(p.sin_port) == req.remote_port && ntohs(l.sin_port) == req.local_port && req.remote_addr == address) {
            ::shutdown(fd, SHUT_RDWR);
            break;
        }
    }
    ::closedir(dir);
}

// The HTTP library listens with a backlog of 5, built into it. A fleet that boots together opens
// hundreds of connections at once; those beyond the backlog wait for the kernel's SYN retries,
// seconds each, and a device's first request can stall out. Listening again on the bound socket
// (found by its port among the process's sockets) widens the backlog.
void WidenListenBacklog(int port)
{
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) {
        return;
    }
    while (dirent* item = ::readdir(dir)) {
        const int fd = std::atoi(item->d_name);
        int listening = 0;
        socklen_t size = sizeof listening;
        sockaddr_in address{};
        socklen_t addressSize = sizeof address;
        if (fd > 2 && ::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) == 0 && listening != 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &addressSize) == 0 &&
            address.sin_family == AF_INET && ntohs(address.sin_port) == port) {
            ::listen(fd, SOMAXCONN);
        }
    }
    ::closedir(dir);
}

}  // namespace

struct DevContentServer::Impl {
    httplib::Server server;
    std::thread thread;
    std::atomic<bool> listenEnded{false};
    // Replaced whole when a list changes, so an answer in progress keeps the one it began with.
    std::shared_ptr<const Catalogue> catalogue;
    std::unique_ptr<ServerState> state;
    // One list change at a time, so that two of them never both start from the same catalogue.
    std::mutex listChange;
    std::unique_ptr<FleetReports> fleet;
    Options options;
    int port = 0;

    mutable std::mutex mutex;
    std::condition_variable stopSignal;
    std::atomic<bool> stopping{false};
    std::map<std::string, ServerFault> faults;
    std::deque<SeenRequest> seen;
    std::map<std::string, std::uint64_t> bodyBytesSent;

    std::shared_ptr<const Catalogue> CurrentCatalogue() const;
    bool LoadState(std::string& error);
    Answer SetDeviceList(const std::string& serial, const std::map<std::string, std::string>& fields);
    std::optional<ServerFault> FaultFor(const std::string& path) const;
    // Waits up to the duration; false when the server is stopping.
    bool Wait(std::chrono::milliseconds duration);
    Answer Handle(const httplib::Request& req, const std::map<std::string, std::string>& fields);
    Answer Control(const httplib::Request& req, const std::map<std::string, std::string>& fields);
    void Serve(const httplib::Request& req, httplib::Response& res);
    void Send(const std::string& path, Answer answer, const std::optional<ServerFault>& fault, httplib::Response& res);
};

std::shared_ptr<const Catalogue> DevContentServer::Impl::CurrentCatalogue() const
{
    std::lock_guard lock(mutex);
    return catalogue;
}

// The content lists come from catalogue.json the first time and whenever it has changed since
// they were taken from it; otherwise the state's lists are used, with the changes made through
// /_dev/lists since.
bool DevContentServer::Impl::LoadState(std::string& error)
{
    state = ServerState::Open(options.state, error);
    const std::optional<std::string> source = state ? Catalogue::ReadSource(options.catalogue, error) : std::nullopt;
    if (!source) {
        return false;
    }
    const std::string file = (options.catalogue / "catalogue.json").string();
    std::optional<ServerState::StoredLists> stored = state->ContentLists();
    const bool kept = stored && stored->source == *source;
    std::optional<Catalogue::Lists> lists = kept ? std::move(stored->lists) : Catalogue::Parse(*source, error);
    std::optional<Catalogue> loaded = lists ? Catalogue::Make(options.catalogue, std::move(*lists), error) : std::nullopt;
    if (!loaded) {
        error = (kept ? "the content lists of " + options.state : file) + ": " + error;
        return false;
    }
    if (!kept && !state->SaveContentLists(loaded->GetLists(), *source, error)) {
        error = "cannot keep the content lists in " + options.state + ": " + error;
        return false;
    }
    if (stored && !kept) {
        engine::Log::Info("{} changed: the content lists are taken from it again", file);
    }
    catalogue = std::make_shared<const Catalogue>(std::move(*loaded));
    return true;
}

Answer DevContentServer::Impl::SetDeviceList(const std::string& serial, const std::map<std::string, std::string>& fields)
{
    const auto list = fields.find("list");
    if (serial.empty() || list == fields.end()) {
        return Status(400, "give the device's serial number in the path and list=");
    }
    std::string error;
    auto selection = Catalogue::ParseSelection(list->second, error);
    if (!selection) {
        return Status(400, error);
    }
    std::lock_guard one(listChange);
    auto changed = CurrentCatalogue()->WithSelection(serial, *selection, error);
    if (!changed) {
        return Status(400, error);
    }
    if (!state->SaveDeviceList(serial, *selection, error)) {
        engine::Log::Error("cannot keep the content list of {}: {}", serial, error);
        return Status(500, "the list could not be kept");
    }
    std::lock_guard lock(mutex);
    catalogue = std::make_shared<const Catalogue>(std::move(*changed));
    return Status(200, "list of " + serial + " set");
}

std::optional<ServerFault> DevContentServer::Impl::FaultFor(const std::string& path) const
{
    std::lock_guard lock(mutex);
    if (const auto it = faults.find(path); it != faults.end()) {
        return it->second;
    }
    for (const auto& [pattern, fault] : faults) {
        if (!pattern.empty() && pattern.back() == '*' && path.rfind(pattern.substr(0, pattern.size() - 1), 0) == 0) {
            return fault;
        }
    }
    return std::nullopt;
}

// wait_for returns the value of the predicate, so a spurious wake-up does not shorten the wait,
// and a stop that is already set ends it before it begins.
bool DevContentServer::Impl::Wait(std::chrono::milliseconds duration)
{
    std::unique_lock lock(mutex);
    return !stopSignal.wait_for(lock, duration, [this] { return stopping.load(); });
}

Answer DevContentServer::Impl::Handle(const httplib::Request& req, const std::map<std::string, std::string>& fields)
{
    const std::string base = options.publicAddress.empty() ? "http://" + req.get_header_value("Host")
                                                           : options.publicAddress;
    const std::string files = options.filesBase.empty() ? base : options.filesBase;
    const std::shared_ptr<const Catalogue> current = CurrentCatalogue();
    auto field = [&fields](const char* name) -> const std::string* {
        const auto it = fields.find(name);
        return it == fields.end() ? nullptr : &it->second;
    };
    auto missing = [](const char* name) { return Status(400, std::string("the form field ") + name + " is missing"); };

    const std::string& path = req.path;
    if (req.method == "GET" && path == "/vlx/core/VLX.Netcheck.php") {
        // Exactly this text, without a line feed: the pages compare the body with it.
        return Answer{200, "text/plain; charset=utf-8", "web check ok", {}, 0, 0, {}};
    }
    if (req.method == "POST" && path.rfind("/vlx/device/", 0) == 0) {
        if (!field("mb_os") && path != "/vlx/device/VLX.InstallCheck.php") {
            return missing("mb_os");
        }
        if (path == "/vlx/device/VLX.GetPackages.php") {
            return Json(current->GetPackagesAnswer());
        }
        if (path == "/vlx/device/VLX.BaseCheck.php") {
            const std::string* serial = field("mb_pcbserial");
            return serial ? Json(current->BaseCheckAnswer(*serial, files)) : missing("mb_pcbserial");
        }
        if (path == "/vlx/device/VLX.GetInstallItem.php") {
            const std::string* game = field("mb_game");
            if (!game) {
                return missing("mb_game");
            }
            auto answer = current->InstallItemAnswer(*game, files);
            return answer ? Json(*answer) : Status(404, "no content named " + *game);
        }
        if (path == "/vlx/device/VLX.InstallCheck.php") {
            const std::string* serial = field("mb_pcbserial");
            const std::string* item = field("mb_item");
            if (!serial || !item) {
                return missing(serial ? "mb_item" : "mb_pcbserial");
            }
            std::string error;
            if (!state->SaveInstallRecords(*serial, *item, error)) {
                engine::Log::Error("cannot keep the install records of {}: {}", *serial, error);
                return Status(500, "the install records could not be kept");
            }
            return Json(R"({"result":"ok"})");
        }
        if (path == "/vlx/device/VLX.LauncherCheck.php") {
            return Json(current->LauncherCheckAnswer(files));
        }
    }
    // HEAD too: a client may ask for a file's size and validators before it fetches the rest.
    if (req.method == "GET" || req.method == "HEAD") {
        if (auto file = current->PublishedFile(path)) {
            return FileAnswer(*file, req);
        }
    }
    return Status(404, "not found: " + path);
}

Answer DevContentServer::Impl::Control(const httplib::Request& req, const std::map<std::string, std::string>& fields)
{
    const std::string recordsPrefix = "/_dev/records/";
    if (req.method == "GET" && req.path.rfind(recordsPrefix, 0) == 0) {
        const auto records = state->InstallRecords(req.path.substr(recordsPrefix.size()));
        return records ? Json(*records) : Status(404, "no records");
    }
    const std::string listsPrefix = "/_dev/lists/";
    if (req.method == "POST" && req.path.rfind(listsPrefix, 0) == 0) {
        return SetDeviceList(req.path.substr(listsPrefix.size()), fields);
    }
    if (req.path == "/_dev/faults" && req.method == "GET") {
        std::lock_guard lock(mutex);
        std::string list;
        for (const auto& [path, fault] : faults) {
            list += path + " " + fault.ToString() + "\n";
        }
        return Answer{200, "text/plain; charset=utf-8", list, {}, 0, 0, {}};
    }
    if (req.path == "/_dev/faults" && req.method == "POST") {
        const auto path = fields.find("path");
        const auto kind = fields.find("fault");
        if (path == fields.end() || kind == fields.end()) {
            return Status(400, "give path= and fault=");
        }
        if (kind->second == "none") {
            std::lock_guard lock(mutex);
            faults.erase(path->second);
            return Status(200, "cleared " + path->second);
        }
        std::string error;
        auto fault = ServerFault::Parse(kind->second, error);
        if (!fault) {
            return Status(400, error);
        }
        std::lock_guard lock(mutex);
        faults[path->second] = *fault;
        return Status(200, "fault " + fault->ToString() + " on " + path->second);
    }
    return Status(404, "not found: " + req.path);
}

void DevContentServer::Impl::Serve(const httplib::Request& req, httplib::Response& res)
{
    // The file answers cut their own range from the Range header. httplib would otherwise cut it
    // again from what they send, answering 200 for a part and a wrapped length beyond the end.
    // The request is httplib's own non-const object, handed over as const.
    const_cast<httplib::Request&>(req).ranges.clear();
    const std::map<std::string, std::string> fields = FieldsOf(req);
    const bool control = req.path.rfind("/_dev/", 0) == 0;
    const std::optional<ServerFault> fault = control ? std::nullopt : FaultFor(req.path);
    if (fault && fault->kind == ServerFault::Kind::NoRanges) {
        const_cast<httplib::Request&>(req).headers.erase("Range");
        const_cast<httplib::Request&>(req).headers.erase("If-Range");
    }
    Answer answer = control ? Control(req, fields) : Handle(req, fields);
    const bool injectedStatus = fault && fault->kind == ServerFault::Kind::Status;
    const bool busy = fault && fault->kind == ServerFault::Kind::Busy;
    const int status = injectedStatus ? static_cast<int>(fault->value) : busy ? 503 : answer.status;
    {
        std::lock_guard lock(mutex);
        seen.push_back({req.method, req.path, fields, status});
        if (seen.size() > kSeenLimit) {
            seen.pop_front();
        }
    }
    std::string who;
    if (const auto serial = fields.find("mb_pcbserial"); serial != fields.end()) {
        who = " [" + serial->second + "]";
    }
    engine::Log::Info("{} {}{} -> {}{}", req.method, req.path, who, status,
                      fault ? " (fault " + fault->ToString() + ")" : std::string());
    if (fault && fault->kind == ServerFault::Kind::Drop) {
        DropConnection(req);
        res.status = 500;
        return;
    }
    Send(req.path, std::move(answer), fault, res);
}

void DevContentServer::Impl::Send(const std::string& path, Answer answer, const std::optional<ServerFault>& fault,
                                  httplib::Response& res)
{
    using Kind = ServerFault::Kind;
    if (fault && fault->kind == Kind::Delay && !Wait(std::chrono::milliseconds(fault->value))) {
        res.status = 503;
        return;
    }
    if (fault && fault->kind == Kind::Status) {
        answer = Status(static_cast<int>(fault->value), "injected status");
    }
    if (fault && fault->kind == Kind::Busy) {
        answer = Status(503, "busy");
        answer.headers.emplace_back("Retry-After", std::to_string(fault->value));
    }
    if (fault && fault->kind == Kind::NotJson) {
        answer = Answer{200, "text/html", "<html><body><h1>Service temporarily unavailable</h1></body></html>\n", {}, 0, 0,
                        {}};
    }
    if (fault && fault->kind == Kind::EmptyJson) {
        answer = Answer{200, "application/json", "{}", {}, 0, 0, {}};
    }
    res.status = answer.status;
    for (const auto& [name, value] : answer.headers) {
        res.set_header(name.c_str(), value);
    }
    const bool paced = fault && (fault->kind == Kind::Stall || fault->kind == Kind::Drip ||
                                 fault->kind == Kind::Truncate || fault->kind == Kind::Cut);
    if (answer.file.empty() && !paced) {
        res.set_content(answer.body, answer.contentType.c_str());
        return;
    }
    if (answer.file.empty()) {
        answer.size = answer.body.size();
        answer.fileSize = answer.size;
    }

    auto shared = std::make_shared<Answer>(std::move(answer));
    const std::optional<ServerFault> pacing = paced ? fault : std::nullopt;
    res.set_content_provider(
        shared->size, shared->contentType.c_str(),
        [this, shared, pacing, path](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            std::size_t chunk = std::min(length, kChunk);
            if (pacing && pacing->kind == Kind::Stall && offset >= static_cast<std::size_t>(pacing->value)) {
                // Hold the connection open, sending nothing, until the client or the server gives up.
                while (Wait(std::chrono::milliseconds(100)) && sink.is_writable()) {
                }
                return false;
            }
            if (pacing && pacing->kind == Kind::Stall) {
                chunk = std::min(chunk, static_cast<std::size_t>(pacing->value) - offset);
            }
            if (pacing && pacing->kind == Kind::Truncate && offset >= shared->size / 2) {
                return false;
            }
            if (pacing && pacing->kind == Kind::Truncate) {
                chunk = std::min(chunk, shared->size / 2 - offset);
            }
            if (pacing && pacing->kind == Kind::Cut) {
                const std::uint64_t cutAt = shared->fileSize * static_cast<std::uint64_t>(pacing->value) / 100;
                const std::uint64_t at = shared->offset + offset;
                if (shared->offset < cutAt && at >= cutAt) {
                    return false;
                }
                if (shared->offset < cutAt) {
                    chunk = std::min<std::size_t>(chunk, cutAt - at);
                }
            }
            if (pacing && pacing->kind == Kind::Drip) {
                // A tenth of the rate every 100 ms, or one byte at a time below 10 bytes per second.
                const auto rate = static_cast<std::size_t>(pacing->value);
                chunk = std::min(length, std::max<std::size_t>(1, rate / 10));
                if (!Wait(std::chrono::milliseconds(rate >= 10 ? 100 : 1000 / rate))) {
                    return false;
                }
            }
            std::string data;
            if (shared->file.empty()) {
                data = shared->body.substr(offset, chunk);
            } else {
                std::ifstream in(shared->file, std::ios::binary);
                in.seekg(static_cast<std::streamoff>(shared->offset + offset));
                data.resize(chunk);
                in.read(data.data(), static_cast<std::streamsize>(chunk));
                data.resize(static_cast<std::size_t>(in.gcount()));
                if (data.empty()) {
                    return false;
                }
            }
            if (!sink.write(data.data(), data.size())) {
                return false;
            }
            std::lock_guard lock(mutex);
            bodyBytesSent[path] += data.size();
            return true;
        });
}

DevContentServer::DevContentServer() : m_impl(std::make_unique<Impl>()) {}

// The thread must be joined before Impl goes away: it uses Impl by reference, and destroying a
// joinable std::thread terminates the process.
DevContentServer::~DevContentServer()
{
    Stop();
}

bool DevContentServer::Start(const Options& options, std::string& error)
{
    Impl& impl = *m_impl;
    impl.options = options;
    if (!impl.LoadState(error)) {
        return false;
    }
    impl.server.set_keep_alive_timeout(1);
    // httplib's default also sets SO_REUSEPORT, with which a second server binds a port that one
    // is already listening on and the kernel shares the connections between them: a launcher
    // would then talk to either. Reusing the address only lets a restart bind at once while old
    // connections linger, and a port in use is refused.
    impl.server.set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    });
    impl.server.set_payload_max_length(16 * 1024 * 1024);
    auto clock = options.clock ? options.clock : [] {
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    };
    impl.fleet = std::make_unique<FleetReports>(*impl.state, std::move(clock));
    impl.fleet->Register(impl.server);
    auto serve = [&impl](const httplib::Request& req, httplib::Response& res) { impl.Serve(req, res); };
    impl.server.Get(".*", serve);
    impl.server.Post(".*", serve);
    if (options.port == 0) {
        impl.port = impl.server.bind_to_any_port(options.bindAddress.c_str());
    } else if (impl.server.bind_to_port(options.bindAddress.c_str(), options.port)) {
        impl.port = options.port;
    } else {
        impl.port = -1;
    }
    if (impl.port <= 0) {
        error = "cannot listen on " + options.bindAddress + ":" + std::to_string(options.port) +
                (options.port == 0 ? std::string() : " (is another server using the port?)");
        return false;
    }
    WidenListenBacklog(impl.port);
    impl.listenEnded = false;
    impl.thread = std::thread([&impl] {
        impl.server.listen_after_bind();
        impl.listenEnded = true;
    });
    // httplib's stop() does nothing until the listen loop runs, so a Stop() right after Start()
    // would leave the loop running and the join waiting for ever: return only once it runs.
    while (!impl.server.is_running() && !impl.listenEnded) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void DevContentServer::Stop()
{
    Impl& impl = *m_impl;
    // Not started or already stopped: there is nothing to end, so the destructor may follow an
    // explicit Stop.
    if (!impl.thread.joinable()) {
        return;
    }
    {
        // Changed under the mutex so that a Wait between testing the flag and going to sleep
        // cannot miss the notification.
        std::lock_guard lock(impl.mutex);
        impl.stopping = true;
    }
    // Must precede the join: the listen loop returns only when its workers have finished, and one
    // of them may be in a stall or a long delay.
    impl.stopSignal.notify_all();
    impl.server.stop();
    impl.thread.join();
}

// 0 before Start, -1 when binding failed.
int DevContentServer::Port() const
{
    return m_impl->port;
}

std::string DevContentServer::Address() const
{
    return "http://" + m_impl->options.bindAddress + ":" + std::to_string(m_impl->port);
}

// Takes effect for requests that arrive from now on; an answer in progress keeps the copy of the
// fault it began with.
void DevContentServer::SetFault(const std::string& path, ServerFault fault)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->faults[path] = fault;
}

// Needs the same text the fault was set with: clearing a single path does not lift a pattern that
// covers it.
void DevContentServer::ClearFault(const std::string& path)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->faults.erase(path);
}

void DevContentServer::ClearFaults()
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->faults.clear();
}

std::optional<std::string> DevContentServer::InstallRecords(const std::string& serialNumber) const
{
    return m_impl->state ? m_impl->state->InstallRecords(serialNumber) : std::nullopt;
}

// A copy, oldest first, which later requests do not change.
std::vector<DevContentServer::SeenRequest> DevContentServer::SeenRequests() const
{
    std::lock_guard lock(m_impl->mutex);
    return {m_impl->seen.begin(), m_impl->seen.end()};
}

std::uint64_t DevContentServer::BodyBytesSent(const std::string& path) const
{
    std::lock_guard lock(m_impl->mutex);
    const auto it = m_impl->bodyBytesSent.find(path);
    return it == m_impl->bodyBytesSent.end() ? 0 : it->second;
}

void DevContentServer::ClearSeenRequests()
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->seen.clear();
}

}  // namespace contentserver
