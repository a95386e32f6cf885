// Latency of a shot from the last byte written on the pseudo-terminal to the touch callback,
// through the COM-port transport's reading thread, the link manager and the dispatch. The frame
// loop is run as soon as the record is queued, so the wait for the next frame is left out; the
// figures are the median, the 99th percentile and the worst of many shots.

#include "device_world.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using devicebench::DeviceBenchWorld;

void BM_ShotLatency(benchmark::State& state)
{
    termios tio {};
    cfmakeraw(&tio);
    int master = -1;
    int slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, &tio, nullptr) != 0) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    DeviceBenchWorld world(nullptr, host::SerialPortList({name}, {}, false), 4);
    Clock::time_point received;
    world.Link().SetCallbackTouchEnded([&](float, float) { received = Clock::now(); });

    // Play the board until the port scan has found it.
    const std::string dev = R"({"DEV":424})";
    char buffer[256];
    for (int frame = 0; frame < 100000 && !world.Link().bIsConnectSensor; ++frame) {
        world.World().Frame();
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n > 0 && std::string(buffer, static_cast<std::size_t>(n)).find("Q\n") != std::string::npos) {
            [[maybe_unused]] const ssize_t w = ::write(master, dev.data(), dev.size());
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    if (!world.Link().bIsConnectSensor) {
        state.SkipWithError("the port scan did not find the board");
        return;
    }
    world.World().RunFrames(120);  // the scan moves on; the line is quiet

    const std::vector<std::string> messages = DeviceBenchWorld::GridMessages(4);
    std::vector<double> micros;
    std::vector<double> readerMicros;
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string& message = messages[i++ % messages.size()];
        if (::write(master, message.data(), message.size()) != static_cast<ssize_t>(message.size())) {
            state.SkipWithError("short write");
            break;
        }
        const Clock::time_point written = Clock::now();
        while (world.Link().PendingCount() == 0) {
            std::this_thread::yield();  // lets the reading thread run if it shares this core
        }
        const Clock::time_point queued = Clock::now();
        world.World().Frame();
        micros.push_back(std::chrono::duration<double, std::micro>(received - written).count());
        readerMicros.push_back(std::chrono::duration<double, std::micro>(queued - written).count());
        // The board sends the next shot after a pause, as shots come.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    ::close(slave);
    ::close(master);
    if (micros.empty()) {
        return;
    }
    auto percentile = [](std::vector<double>& values, std::size_t permille) {
        std::sort(values.begin(), values.end());
        return values[std::min(values.size() - 1, values.size() * permille / 1000)];
    };
    state.counters["p50_us"] = percentile(micros, 500);
    state.counters["p99_us"] = percentile(micros, 990);
    state.counters["max_us"] = micros.back();
    // The part up to the queue: the reading thread's wake-up, read, parse and solve.
    state.counters["queued_p50_us"] = percentile(readerMicros, 500);
    state.counters["queued_p99_us"] = percentile(readerMicros, 990);
}
BENCHMARK(BM_ShotLatency)->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
