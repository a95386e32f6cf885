#include "SimCommands.h"

#include "engine/RegularFile.h"

#include <charconv>
#include <istream>
#include <ostream>
#include <sstream>
#include <thread>
#include <vector>

namespace devsim {
namespace {

std::vector<std::string> Words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

// The rest of the line after the first n words, as typed (spaces kept).
std::string Rest(const std::string& line, std::size_t n)
{
    std::size_t at = 0;
    for (std::size_t i = 0; i < n; ++i) {
        at = line.find_first_not_of(" \t", at);
        at = line.find_first_of(" \t", at);
        if (at == std::string::npos) {
            return {};
        }
    }
    at = line.find_first_not_of(" \t", at);
    return at == std::string::npos ? std::string() : line.substr(at);
}

template <typename T>
bool Number(const std::string& text, T& out)
{
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, out);
    return result.ec == std::errc() && result.ptr == end;
}

// Waits and sleeps of a script or a terminal: a finite number of seconds up to a day. The
// conversion to milliseconds of anything beyond (1e300, inf, nan) has no defined result.
constexpr double kMaxSeconds = 86400;

bool Seconds(const std::string& text, double& out)
{
    double seconds = 0;
    if (!Number(text, seconds) || !(seconds >= 0 && seconds <= kMaxSeconds)) {
        return false;
    }
    out = seconds;
    return true;
}

// A command is a few words; a longer line (a stream of zeros, a binary file) is skipped to its end
// without being kept.
constexpr std::size_t kMaxLine = 4096;

// Reads one line of at most kMaxLine characters; a longer one comes back kMaxLine + 1 long.
bool ReadLine(std::istream& in, std::string& line)
{
    line.clear();
    for (int c = in.get(); c != std::char_traits<char>::eof(); c = in.get()) {
        if (c == '\n') {
            return true;
        }
        if (line.size() <= kMaxLine) {
            line.push_back(static_cast<char>(c));
        }
    }
    return !line.empty();
}

bool LineArg(const std::string& text, Line& out)
{
    if (text == "sensor") {
        out = Line::Sensor;
    } else if (text == "keypad") {
        out = Line::Keypad;
    } else {
        return false;
    }
    return true;
}

// "\n", "\r", "\t" and "\\" in raw texts, so a script can write line ends and partial frames.
std::string Unescape(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[++i];
            out.push_back(next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : next);
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

}  // namespace

const char* SimCommands::Help()
{
    return "shot X Y              a shot at a screen point (pixels, origin bottom left, y up)\n"
           "counts A B C D        a shot with these counts as C1..C4\n"
           "key KEYS              keypad buttons held together, e.g. key SM (U D L R M S)\n"
           "card DATA             an RF card read\n"
           "e1 CODE               sensor status (bit i set: sensor C(i+1) works), e.g. e1 15\n"
           "err CODE | reset CODE board error, reset notice\n"
           "raw sensor|keypad TXT bytes as given (\\n \\r \\t \\\\ escapes), e.g. a torn frame\n"
           "temp CELSIUS          temperature of later shots\n"
           "firmware N            version answered to Q (424 and up: the board counts)\n"
           "keytext TEXT          text answered to S, e.g. keytext PA-24\n"
           "type N [A|N]          screen type 0..4 (32, 50, 20, 24, 27 inch) and subtype\n"
           "swap on|off           the sensor pairs are wired swapped (setting SB)\n"
           "fragment BYTES [MS]   send messages in pieces (0: whole), MS milliseconds apart\n"
           "noise on|off          noise bytes before every message\n"
           "vanish [sensor|keypad] the line disappears (both when none is named)\n"
           "return [sensor|keypad] the line comes back on a new pseudo-terminal\n"
           "wait sensor|keypad QUERY [SECONDS]  wait until the launcher sends Q, {Q}, S or X (again)\n"
           "sleep SECONDS\n"
           "help | quit\n";
}

SimCommands::Result SimCommands::Execute(const std::string& line, std::string& message)
{
    const std::vector<std::string> w = Words(line);
    if (w.empty() || w[0].front() == '#') {
        return Result::Done;
    }
    const std::string& command = w[0];
    auto fail = [&](std::string why) {
        message = command + ": " + why;
        return Result::Failed;
    };
    auto sent = [&](bool ok) { return ok ? Result::Done : fail("the line is not there"); };

    if (command == "quit" || command == "exit") {
        return Result::Quit;
    }
    if (command == "help") {
        message = Help();
        return Result::Done;
    }
    if (command == "shot") {
        double x = 0;
        double y = 0;
        if (w.size() != 3 || !Number(w[1], x) || !Number(w[2], y)) {
            return fail("expects X Y in pixels");
        }
        return sent(m_simulator.Shot(x, y));
    }
    if (command == "counts") {
        std::array<int, 4> counts {};
        if (w.size() != 5) {
            return fail("expects four counts");
        }
        for (int i = 0; i < 4; ++i) {
            if (!Number(w[static_cast<std::size_t>(i) + 1], counts[static_cast<std::size_t>(i)])) {
                return fail("expects four whole numbers");
            }
        }
        return sent(m_simulator.ShotCounts(counts));
    }
    if (command == "key" || command == "card") {
        const std::string text = Rest(line, 1);
        if (text.empty() && command == "key") {
            return fail("expects the buttons");
        }
        return sent(command == "key" ? m_simulator.Key(text) : m_simulator.Card(text));
    }
    if (command == "e1" || command == "err" || command == "reset") {
        int code = 0;
        if (w.size() != 2 || !Number(w[1], code)) {
            return fail("expects a whole number");
        }
        return sent(command == "e1" ? m_simulator.SensorStatus(code)
                                    : command == "err" ? m_simulator.BoardError(code) : m_simulator.ResetNotice(code));
    }
    if (command == "raw") {
        Line target;
        if (w.size() < 3 || !LineArg(w[1], target)) {
            return fail("expects sensor|keypad and the text");
        }
        return sent(m_simulator.Raw(target, Unescape(Rest(line, 2))));
    }
    if (command == "temp") {
        double celsius = 0;
        if (w.size() != 2 || !Number(w[1], celsius)) {
            return fail("expects degrees Celsius");
        }
        m_simulator.SetTemperature(celsius);
        return Result::Done;
    }
    if (command == "firmware") {
        int version = 0;
        if (w.size() != 2 || !Number(w[1], version)) {
            return fail("expects a version number");
        }
        m_simulator.SetFirmware(version);
        return Result::Done;
    }
    if (command == "keytext") {
        m_simulator.SetKeyText(Rest(line, 1));
        return Result::Done;
    }
    if (command == "type") {
        int type = 0;
        if (w.size() < 2 || w.size() > 3 || !Number(w[1], type)) {
            return fail("expects a screen type 0..4 and optionally A or N");
        }
        std::string why;
        if (!m_simulator.SetScreenType(type, w.size() == 3 ? w[2] : "N", why)) {
            return fail(why);
        }
        return Result::Done;
    }
    if (command == "swap" || command == "noise") {
        if (w.size() != 2 || (w[1] != "on" && w[1] != "off")) {
            return fail("expects on or off");
        }
        const bool on = w[1] == "on";
        command == "swap" ? m_simulator.SetSwap(on) : m_simulator.SetNoise(on);
        return Result::Done;
    }
    if (command == "fragment") {
        std::size_t bytes = 0;
        int gap = 20;
        if (w.size() < 2 || w.size() > 3 || !Number(w[1], bytes) || (w.size() == 3 && !Number(w[2], gap)) || gap < 0) {
            return fail("expects BYTES and optionally MS");
        }
        m_simulator.SetFragments(bytes, std::chrono::milliseconds(gap));
        return Result::Done;
    }
    if (command == "vanish" || command == "return") {
        std::vector<Line> targets {Line::Sensor, Line::Keypad};
        if (w.size() == 2) {
            Line one;
            if (!LineArg(w[1], one)) {
                return fail("expects sensor or keypad");
            }
            targets = {one};
        }
        for (Line target : targets) {
            std::string why;
            if (command == "vanish") {
                m_simulator.Vanish(target);
            } else if (!m_simulator.Return(target, why)) {
                return fail(why);
            }
        }
        return Result::Done;
    }
    if (command == "wait") {
        Line target;
        double seconds = 10;
        if (w.size() < 3 || w.size() > 4 || !LineArg(w[1], target) || (w.size() == 4 && !Seconds(w[3], seconds))) {
            return fail("expects sensor|keypad, the query and optionally seconds (0 to 86400)");
        }
        const int already = m_simulator.QueryCount(target, w[2]);
        const auto timeout = std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
        if (!m_simulator.WaitForQuery(target, w[2], already + 1, timeout)) {
            return fail("no " + w[2] + " within the time");
        }
        return Result::Done;
    }
    if (command == "sleep") {
        double seconds = 0;
        if (w.size() != 2 || !Seconds(w[1], seconds)) {
            return fail("expects seconds (0 to 86400)");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<long long>(seconds * 1000)));
        return Result::Done;
    }
    return fail("unknown command (try help)");
}

SimCommands::Result SimCommands::RunScript(const std::filesystem::path& file, std::ostream& err)
{
    const engine::RegularFile::Result read = engine::RegularFile::Read(file, kMaxScriptBytes);
    if (!read.Ok()) {
        err << "vlx-devsim: cannot read the script: " << read.reason << '\n';
        return Result::Failed;
    }
    std::istringstream in(read.bytes);
    return Run(in, err) ? Result::Done : Result::Quit;
}

bool SimCommands::Run(std::istream& in, std::ostream& err)
{
    for (std::string line; ReadLine(in, line);) {
        std::string message;
        const Result result = line.size() > kMaxLine ? Result::Failed : Execute(line, message);
        if (line.size() > kMaxLine) {
            message = "a line longer than " + std::to_string(kMaxLine) + " characters is skipped";
        }
        if (result == Result::Quit) {
            return false;
        }
        if (!message.empty()) {
            err << message << (message.back() == '\n' ? "" : "\n");
            err.flush();
        }
    }
    return true;
}

}  // namespace devsim
