#pragma once
// The device simulator: plays the sensor board and the arcade keypad on two pseudo-terminals.
// It answers the launcher's queries ("Q\n" with a "DEV" message, "{Q}\n" with an "ARCADE"
// message, "S\n" with a "KEY" message, "X\n" with an "HC" message) on a service thread, and on
// request sends shots for a screen point (the four counts that the launcher's solver turns back
// into that point, from the same sensor profile), key strings, RF card reads and the board's
// status messages. Messages can be cut into fragments, preceded by noise, and both lines can
// vanish and come back.

#include "SimulatedLine.h"

#include "solver/SensorForwardModel.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace devsim {

enum class Line { Sensor, Keypad };

class DeviceSimulator {
public:
    struct Options {
        std::filesystem::path linkDir = "var/devsim";  // links "sensor" and "keypad" go here
        std::filesystem::path profileDir;               // sensor profiles, "<name>.json"
        int firmware = 424;
        std::string keyText = "KESTRION-N";
        int screenType = 4;           // the launcher's setting `type` (a new device is 27-inch)
        std::string subtype = "N";    // the launcher's setting `subtype`
        double temperature = 22.0;
        bool swap = false;            // the sensor pairs are wired swapped (the setting `SB`)
    };

    explicit DeviceSimulator(Options options);
    DeviceSimulator(const DeviceSimulator&) = delete;
    DeviceSimulator& operator=(const DeviceSimulator&) = delete;
    ~DeviceSimulator();

    // Loads the screen type's profile, opens both lines and starts answering.
    bool Start(std::string& error);
    void Stop();

    void SetFirmware(int version);
    void SetKeyText(std::string text);
    bool SetScreenType(int type, std::string subtype, std::string& error);
    void SetTemperature(double celsius);
    void SetSwap(bool swap);
    // Messages go out in pieces of this many bytes, gap apart; 0 sends them whole.
    void SetFragments(std::size_t bytes, std::chrono::milliseconds gap);
    // Noise bytes (outside any frame) before every message.
    void SetNoise(bool noise);
    // Each line written and received, for the program's output.
    void SetTrace(std::function<void(const std::string&)> trace);

    // A shot at a screen point: pixels, origin bottom left, y up (the launcher's screen space).
    bool Shot(double x, double y);
    bool ShotCounts(const std::array<int, 4>& counts);
    // The counts (C1..C4 as sent) for a screen point, with the current settings.
    std::array<int, 4> CountsForPoint(double x, double y) const;
    std::string ShotMessage(const std::array<int, 4>& counts) const;
    bool Key(const std::string& keys);
    bool Card(const std::string& data);
    bool SensorStatus(int code);  // "E1"
    bool BoardError(int code);    // "ERR"
    bool ResetNotice(int code);   // "RESET"
    bool Raw(Line line, const std::string& bytes);

    void Vanish(Line line);
    bool Return(Line line, std::string& error);
    bool Present(Line line) const;

    std::filesystem::path LinkPath(Line line) const;
    // How often a query ("Q", "{Q}", "S", "X") came in on a line.
    int QueryCount(Line line, const std::string& query) const;
    // Waits until the query has come in at least count times; false on time-out.
    bool WaitForQuery(Line line, const std::string& query, int count, std::chrono::milliseconds timeout) const;

    static const char* LineName(Line line);

private:
    SimulatedLine& LineOf(Line line);
    const SimulatedLine& LineOf(Line line) const;
    bool Send(Line line, const std::string& message);
    void Answer(Line line, const std::string& query);
    void ServiceMain();
    void WakeService();
    int SolverModel() const;
    void Trace(const std::string& text) const;

    Options m_options;
    std::optional<KestrionMath::SensorForwardModel> m_model;
    SimulatedLine m_sensor;
    SimulatedLine m_keypad;

    mutable std::mutex m_lock;  // line state, settings, counters
    std::mutex m_sendLock;      // one message at a time, fragments included
    mutable std::condition_variable m_queryChanged;
    std::map<std::pair<Line, std::string>, int> m_queries;
    std::size_t m_fragmentBytes = 0;
    std::chrono::milliseconds m_fragmentGap {0};
    bool m_noise = false;
    int m_shots = 0;
    int m_statusMessages = 0;
    std::function<void(const std::string&)> m_trace;

    int m_wakeFd = -1;
    bool m_running = false;
    std::thread m_service;
};

}  // namespace devsim
