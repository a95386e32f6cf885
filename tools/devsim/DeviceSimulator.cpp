/*
 * Plays the sensor and keypad of a device on two simulated serial lines. Callers send shots, keys
 * and faults through Send from their own threads, while a service thread polls both lines and
 * passes each query it reads to Answer, which counts it and replies through Send as well. m_lock
 * guards the settings, counters and lines and is held briefly; m_sendLock is held for a whole
 * message, so two messages cannot mix. Where both are needed, m_sendLock is taken first. Start has
 * to succeed before shots are computed, since it loads the sensor model.
 */
#include "DeviceSimulator.h"

#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace devsim {
namespace {

constexpr double kScreenHeight = 1920;
// Send writes this ahead of a message when noise is on. It holds no brace, while the messages
// built below open with one, so the start of the message can still be found.
constexpr const char* kNoise = "~#\x01 ";

// The profile of a screen type, as the launcher picks it.
std::string ProfileName(int type, const std::string& subtype)
{
    // An unknown type gives an empty name, which LoadModel turns into its error. The subtype
    // matters for type 3 alone.
    switch (type) {
    case 0: return "warning_32";
    case 1: return "warning_49";
    case 2: return "warning_20";
    case 3: return subtype == "A" ? "warning_24A" : "warning_24";
    case 4: return "warning_27";
    default: return {};
    }
}

std::optional<KestrionMath::SensorForwardModel> LoadModel(const std::filesystem::path& dir, int type,
                                                          const std::string& subtype, std::string& error)
{
    const std::string name = ProfileName(type, subtype);
    if (name.empty()) {
        error = fmt::format("no screen type {} (0 to 4)", type);
        return std::nullopt;
    }
    const std::filesystem::path file = dir / (name + ".json");
    std::ifstream in(file);
    if (!in) {
        error = "cannot read the sensor profile " + file.string();
        return std::nullopt;
    }
    // The last argument turns exceptions off: bad JSON gives a discarded value, which is tested
    // next.
    const auto json = nlohmann::ordered_json::parse(in, nullptr, false);
    if (json.is_discarded()) {
        error = file.string() + " is not JSON";
        return std::nullopt;
    }
    std::string why;
    auto model = KestrionMath::SensorForwardModel::FromJson(json, &why);
    if (!model) {
        error = file.string() + ": " + why;
    }
    return model;
}

}  // namespace

// Members are initialised in the order of their declaration, so m_options has to be declared
// before both lines, whose paths are read from it after the move.
DeviceSimulator::DeviceSimulator(Options options)
    : m_options(std::move(options)),
      m_sensor("sensor", m_options.linkDir / "sensor"),
      m_keypad("keypad", m_options.linkDir / "keypad")
{
}

DeviceSimulator::~DeviceSimulator()
{
    Stop();
}

const char* DeviceSimulator::LineName(Line line)
{
    return line == Line::Sensor ? "sensor" : "keypad";
}

// Loads the model, then makes the event descriptor, the lines and last the thread that uses them.
// A failure half-way returns at once and leaves what was made for Stop to release. Stop has to
// come before a second Start, as assigning over a running std::thread ends the program.
bool DeviceSimulator::Start(std::string& error)
{
    m_model = LoadModel(m_options.profileDir, m_options.screenType, m_options.subtype, error);
    if (!m_model) {
        return false;
    }
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeFd < 0) {
        error = "cannot create an event descriptor";
        return false;
    }
    {
        std::lock_guard lock(m_lock);
        if (!m_sensor.Appear(error) || !m_keypad.Appear(error)) {
            return false;
        }
    }
    m_running = true;
    m_service = std::thread([this] { ServiceMain(); });
    Trace(fmt::format("sensor line {} -> {}", m_sensor.LinkPath().string(), m_sensor.DevicePath()));
    Trace(fmt::format("keypad line {} -> {}", m_keypad.LinkPath().string(), m_keypad.DevicePath()));
    return true;
}

// The thread is joined before the lines vanish and the descriptor it polls is closed. m_lock is
// let go before the join because the service thread needs it to see that m_running is false. After
// a failed Start there is no thread to join, and the rest still cleans up.
void DeviceSimulator::Stop()
{
    if (m_service.joinable()) {
        {
            std::lock_guard lock(m_lock);
            m_running = false;
        }
        WakeService();
        m_service.join();
    }
    {
        std::lock_guard lock(m_lock);
        m_sensor.Vanish();
        m_keypad.Vanish();
    }
    if (m_wakeFd >= 0) {
        ::close(m_wakeFd);
        m_wakeFd = -1;
    }
}

void DeviceSimulator::SetFirmware(int version)
{
    std::lock_guard lock(m_lock);
    m_options.firmware = version;
}

void DeviceSimulator::SetKeyText(std::string text)
{
    std::lock_guard lock(m_lock);
    m_options.keyText = std::move(text);
}

bool DeviceSimulator::SetScreenType(int type, std::string subtype, std::string& error)
{
    // Loaded before the lock is taken, so reading the file holds nobody up, and a failure leaves
    // the old model and type in use.
    auto model = LoadModel(m_options.profileDir, type, subtype, error);
    if (!model) {
        return false;
    }
    std::lock_guard lock(m_lock);
    m_model = std::move(model);
    m_options.screenType = type;
    m_options.subtype = std::move(subtype);
    return true;
}

void DeviceSimulator::SetTemperature(double celsius)
{
    std::lock_guard lock(m_lock);
    m_options.temperature = celsius;
}

void DeviceSimulator::SetSwap(bool swap)
{
    std::lock_guard lock(m_lock);
    m_options.swap = swap;
}

// Zero bytes means whole messages. Send copies both values when it starts, so a change applies
// from the next message on.
void DeviceSimulator::SetFragments(std::size_t bytes, std::chrono::milliseconds gap)
{
    std::lock_guard lock(m_lock);
    m_fragmentBytes = bytes;
    m_fragmentGap = gap;
}

void DeviceSimulator::SetNoise(bool noise)
{
    std::lock_guard lock(m_lock);
    m_noise = noise;
}

void DeviceSimulator::SetTrace(std::function<void(const std::string&)> trace)
{
    std::lock_guard lock(m_lock);
    m_trace = std::move(trace);
}

int DeviceSimulator::SolverModel() const
{
    // The launcher passes screen type 3 to the solver as 2.
    return m_options.screenType == 3 ? 2 : m_options.screenType;
}

// Needs a loaded model. y is turned round because the model measures from the opposite edge: y =
// 100 becomes 1820.
std::array<int, 4> DeviceSimulator::CountsForPoint(double x, double y) const
{
    std::lock_guard lock(m_lock);
    const int subType = m_options.subtype == "A" ? 1 : 0;
    const std::array<int, 4> solverInput = m_model->CountsForScreenPoint({x, kScreenHeight - y},
                                                                          m_options.temperature, SolverModel(), subType);
    if (!m_options.swap) {
        return solverInput;
    }
    // With the pairs swapped the launcher reads C3, C4, C1, C2 as the solver's a, b, c, d.
    return {solverInput[2], solverInput[3], solverInput[0], solverInput[1]};
}

std::string DeviceSimulator::ShotMessage(const std::array<int, 4>& counts) const
{
    double temperature;
    {
        std::lock_guard lock(m_lock);
        temperature = m_options.temperature;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    // Doubled braces stand for single ones in the fmt text. M and S are the local minute and
    // second, without leading zeros.
    return fmt::format(R"({{"C1":{},"C2":{},"C3":{},"C4":{},"T":{},"M":{},"S":{}}})", counts[0], counts[1],
                       counts[2], counts[3], temperature, local.tm_min, local.tm_sec);
}

bool DeviceSimulator::Shot(double x, double y)
{
    return ShotCounts(CountsForPoint(x, y));
}

bool DeviceSimulator::ShotCounts(const std::array<int, 4>& counts)
{
    {
        std::lock_guard lock(m_lock);
        // Counted before sending, so a shot that is not delivered still shows up in the HC value
        // of the answer to X.
        ++m_shots;
    }
    return Send(Line::Sensor, ShotMessage(counts));
}

bool DeviceSimulator::Key(const std::string& keys)
{
    return Send(Line::Keypad, "{" + keys + "}");
}

bool DeviceSimulator::Card(const std::string& data)
{
    // The exclamation mark sets a card apart from keys: data 123 goes out as {!123}.
    return Send(Line::Keypad, "{!" + data + "}");
}

bool DeviceSimulator::SensorStatus(int code)
{
    {
        std::lock_guard lock(m_lock);
        ++m_statusMessages;
    }
    return Send(Line::Sensor, fmt::format(R"({{"E1":{}}})", code));
}

bool DeviceSimulator::BoardError(int code)
{
    return Send(Line::Sensor, fmt::format(R"({{"ERR":{}}})", code));
}

bool DeviceSimulator::ResetNotice(int code)
{
    return Send(Line::Sensor, fmt::format(R"({{"RESET":{}}})", code));
}

// Writes the bytes as they are, without noise, fragments or trace, but still waits for a message
// in progress to end.
bool DeviceSimulator::Raw(Line line, const std::string& bytes)
{
    std::lock_guard send(m_sendLock);
    std::lock_guard lock(m_lock);
    return LineOf(line).Write(bytes);
}

void DeviceSimulator::Vanish(Line line)
{
    // Waits for a message being sent, so the line goes away between messages and not between two
    // fragments.
    std::lock_guard send(m_sendLock);
    {
        std::lock_guard lock(m_lock);
        LineOf(line).Vanish();
    }
    // The service thread may be asleep in poll on the old descriptor; waking it makes it fetch the
    // current ones.
    WakeService();
    Trace(fmt::format("{} line vanished", LineName(line)));
}

bool DeviceSimulator::Return(Line line, std::string& error)
{
    bool ok;
    std::string device;
    {
        std::lock_guard lock(m_lock);
        // A line that is present is left as it is and counts as success.
        ok = LineOf(line).Present() || LineOf(line).Appear(error);
        device = LineOf(line).DevicePath();
    }
    WakeService();
    if (ok) {
        Trace(fmt::format("{} line back on {}", LineName(line), device));
    }
    return ok;
}

bool DeviceSimulator::Present(Line line) const
{
    std::lock_guard lock(m_lock);
    return LineOf(line).Present();
}

std::filesystem::path DeviceSimulator::LinkPath(Line line) const
{
    return LineOf(line).LinkPath();
}

int DeviceSimulator::QueryCount(Line line, const std::string& query) const
{
    std::lock_guard lock(m_lock);
    const auto it = m_queries.find({line, query});
    return it == m_queries.end() ? 0 : it->second;
}

// Waits for a total since the simulator was made, not for new queries: to wait for the next one,
// pass QueryCount plus 1. A total already reached returns at once. A query that has not been seen
// fails even a count of 0.
bool DeviceSimulator::WaitForQuery(Line line, const std::string& query, int count,
                                   std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_lock);
    return m_queryChanged.wait_for(lock, timeout, [&] {
        const auto it = m_queries.find({line, query});
        return it != m_queries.end() && it->second >= count;
    });
}

SimulatedLine& DeviceSimulator::LineOf(Line line)
{
    return line == Line::Sensor ? m_sensor : m_keypad;
}

const SimulatedLine& DeviceSimulator::LineOf(Line line) const
{
    return line == Line::Sensor ? m_sensor : m_keypad;
}

// Sends one message in pieces: 10 bytes with fragments of 4 go out as 4, 4 and 2. m_lock is taken
// anew for each piece and is free during the gaps, so settings can change and queries be read
// meanwhile. The first failed write ends the message.
bool DeviceSimulator::Send(Line line, const std::string& message)
{
    std::lock_guard send(m_sendLock);
    std::size_t pieceBytes;
    std::chrono::milliseconds gap;
    bool noise;
    {
        std::lock_guard lock(m_lock);
        pieceBytes = m_fragmentBytes == 0 ? message.size() : m_fragmentBytes;
        gap = m_fragmentGap;
        noise = m_noise;
    }
    if (noise) {
        std::lock_guard lock(m_lock);
        LineOf(line).Write(kNoise);
    }
    bool ok = true;
    for (std::size_t at = 0; at < message.size() && ok; at += pieceBytes) {
        if (at > 0 && gap.count() > 0) {
            std::this_thread::sleep_for(gap);
        }
        std::lock_guard lock(m_lock);
        ok = LineOf(line).Write(std::string_view(message).substr(at, pieceBytes));
    }
    Trace(fmt::format("{} -> {}{}", LineName(line), message, ok ? "" : " (not delivered)"));
    return ok;
}

void DeviceSimulator::Answer(Line line, const std::string& query)
{
    {
        std::lock_guard lock(m_lock);
        // Counted and announced before the reply goes out, so WaitForQuery can return while the
        // answer is still on its way. Queries without a reply are counted too.
        ++m_queries[{line, query}];
    }
    m_queryChanged.notify_all();
    Trace(fmt::format("{} <- {}", LineName(line), query));
    std::string reply;
    {
        std::lock_guard lock(m_lock);
        if (line == Line::Sensor && query == "Q") {
            reply = fmt::format(R"({{"DEV":{}}})", m_options.firmware);
        } else if (line == Line::Sensor && query == "S") {
            // Built with the JSON library because the key text may hold quotes or backslashes that
            // need escaping.
            reply = nlohmann::ordered_json {{"KEY", m_options.keyText}}.dump();
        } else if (line == Line::Sensor && query == "X") {
            reply = fmt::format(R"({{"HC":{},"EC":{}}})", m_shots, m_statusMessages);
        } else if (line == Line::Keypad && query == "{Q}") {
            reply = "{ARCADE}";
        }
    }
    // Sent after m_lock is released, since Send takes it itself.
    if (!reply.empty()) {
        Send(line, reply);
    }
}

void DeviceSimulator::WakeService()
{
    const std::uint64_t one = 1;
    if (m_wakeFd >= 0) {
        // The result can be ignored: the write is refused when the counter is full, and then the
        // descriptor is readable already.
        [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof one);
    }
}

void DeviceSimulator::ServiceMain()
{
    for (;;) {
        pollfd fds[3] = {{m_wakeFd, POLLIN, 0}, {-1, POLLIN, 0}, {-1, POLLIN, 0}};
        // A line that vanished and came back during poll may have got the same descriptor number,
        // so the generation is compared afterwards to tell whether the event belongs to the
        // present line.
        std::uint64_t generation[2] = {};
        {
            std::lock_guard lock(m_lock);
            if (!m_running) {
                return;
            }
            fds[1].fd = m_sensor.MasterFd();
            fds[2].fd = m_keypad.MasterFd();
            generation[0] = m_sensor.Generation();
            generation[1] = m_keypad.Generation();
        }
        // An interrupted poll leaves the revents at zero, so the pass handles nothing and the loop
        // starts over.
        if (::poll(fds, 3, -1) < 0 && errno != EINTR) {
            return;
        }
        if (fds[0].revents != 0) {
            std::uint64_t count = 0;
            // One read sets the counter back to zero and the next fails because the descriptor
            // does not block, which ends the loop. Left unread, it would wake every poll.
            while (::read(m_wakeFd, &count, sizeof count) > 0) {
            }
            continue;  // the lines may have changed: poll them again
        }
        const Line lines[2] = {Line::Sensor, Line::Keypad};
        for (int i = 0; i < 2; ++i) {
            if (fds[i + 1].revents == 0) {
                continue;
            }
            std::vector<std::string> queries;
            {
                std::lock_guard lock(m_lock);
                SimulatedLine& line = LineOf(lines[i]);
                if (line.Generation() != generation[i] || !line.Present()) {
                    continue;
                }
                queries = line.ReadLines();
            }
            // Answered without m_lock, which Answer and Send take themselves. Fragment gaps delay
            // this thread, so queries on the other line wait meanwhile.
            for (const std::string& query : queries) {
                Answer(lines[i], query);
            }
        }
    }
}

// Copies the function under the lock and calls it outside, so it may use methods that take m_lock,
// and SetTrace can replace it during the call. It runs on whichever thread caused the text, the
// service thread included.
void DeviceSimulator::Trace(const std::string& text) const
{
    std::function<void(const std::string&)> trace;
    {
        std::lock_guard lock(m_lock);
        trace = m_trace;
    }
    if (trace) {
        trace(text);
    }
}

}  // namespace devsim
