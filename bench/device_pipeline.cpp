// Sensor-board messages per second through parse, classify, solve and enqueue on one core: the
// link manager's entry for a whole message, and the plugin UART's road, one character per call
// through the framing first. Queues are emptied (with a fresh link) outside the timing.

#include "device_world.h"

#include <benchmark/benchmark.h>

namespace {

using devicebench::DeviceBenchWorld;

// Messages one world takes before it is replaced; no frame runs in between, so the queue grows up
// to this size.
constexpr std::size_t kBatch = 4096;
constexpr int kSensor = static_cast<int>(ENUM_SERIAL_TYPE::Sensor);

void BM_SensorMessage(benchmark::State& state)
{
    const int screenType = static_cast<int>(state.range(0));
    devicebench::QuietPlugin plugin;
    // Declared after the plugin and so destroyed before it, as the link is set up with the
    // plugin's bare address.
    auto world = std::make_unique<DeviceBenchWorld>(&plugin, host::SerialPortList({}, {}, false), screenType);
    const std::vector<std::string> messages = DeviceBenchWorld::GridMessages(screenType);
    std::size_t i = 0;
    for (auto _ : state) {
        world->Link().OnRecv(messages[i % messages.size()], kSensor);
        if (++i % kBatch == 0) {
            state.PauseTiming();
            // Each message must queue exactly one shot: at i = 4096 the count has to be 4096, or
            // the rate would include messages that were dropped.
            if (world->Link().PendingCount() != kBatch) {
                state.SkipWithError("a shot was not queued");
            }
            // The old world goes first because its destructor resets all singletons; assigning
            // directly would build the new world and then wipe its singletons.
            world.reset();
            world = std::make_unique<DeviceBenchWorld>(&plugin, host::SerialPortList({}, {}, false), screenType);
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.SetLabel(*Warning::ProfileName(screenType, "N"));
}
BENCHMARK(BM_SensorMessage)->Arg(0)->Arg(1)->Arg(2)->Arg(4);

void BM_PluginLineCharacters(benchmark::State& state)
{
    devicebench::QuietPlugin plugin;
    auto world = std::make_unique<DeviceBenchWorld>(&plugin, host::SerialPortList({}, {}, false), 4);
    const std::vector<std::string> messages = DeviceBenchWorld::GridMessages(4);
    // Has to run again for every new world, whose fresh link has not yet seen the board's answer.
    auto identify = [&] {
        Nativeuart::Instance()->StartA();
        Nativeuart::Instance()->MsgReadData(R"({"DEV":424})");
    };
    identify();
    std::size_t i = 0;
    std::int64_t bytes = 0;
    // One string reused for all characters keeps its construction out of the timing.
    std::string ch(1, ' ');
    for (auto _ : state) {
        // Fetched anew each round, since replacing the world also replaces the singleton.
        Nativeuart& uart = *Nativeuart::Instance();
        for (char c : messages[i % messages.size()]) {
            ch[0] = c;
            uart.MsgReadData(ch);
        }
        // Counted before i advances, so the size is that of the message just sent.
        bytes += static_cast<std::int64_t>(messages[i % messages.size()].size());
        if (++i % kBatch == 0) {
            state.PauseTiming();
            world.reset();
            world = std::make_unique<DeviceBenchWorld>(&plugin, host::SerialPortList({}, {}, false), 4);
            identify();
            state.ResumeTiming();
        }
    }
    // An item is a whole message, while the byte rate equals the rate of MsgReadData calls in the
    // loop.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_PluginLineCharacters);

}  // namespace

BENCHMARK_MAIN();
