// The operator lock's checks at the device's strength (200,000 iterations a hash): one PIN hash
// checked, a card checked against ten staff cards on the worker, and the whole launcher's frame
// on the PIN page, idle and while such checks run one after the other (a wrong card presented
// again as soon as the last check ends, the right PIN entered on the keypad likewise). Frame
// benchmarks report the mean frame (the benchmark's time), the worst (worst_ms) and how many of
// the frames ran beside a check (checking). A frame is the update, routines and timed calls, and
// drawing to the offscreen target.

#include "engine/World.h"
#include "host/sdl/HeadlessFrontend.h"
#include "pages/LauncherUICommandPost.h"
#include "pages/LauncherUIOperatorLockPage.h"
#include "shell/LauncherMainScript.h"
#include "shell/OperatorLock.h"
#include "storage/SecretCheckWorker.h"
#include "storage/SecretHash.h"
#include "storage/ZRFileManager.h"
#include "support/LauncherFixture.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCards = 10;
const std::string kPin = "4711";

std::vector<SecretHash> StaffCards()
{
    std::vector<SecretHash> cards;
    for (int i = 0; i < kCards; ++i) {
        cards.push_back(*SecretHash::Create(fmt::format("04A3B2C1{:02}", i)));
    }
    return cards;
}

void BM_PinHashCheck(benchmark::State& state)
{
    const SecretHash pin = *SecretHash::Create(kPin);
    bool matched = false;
    for (auto _ : state) {
        matched = pin.Matches("1234") || matched;
    }
    benchmark::DoNotOptimize(matched);
}

void BM_CardCheckTenCards(benchmark::State& state)
{
    const std::vector<SecretHash> cards = StaffCards();
    SecretCheckWorker worker;
    for (auto _ : state) {
        worker.Start("0000000001", cards);
        while (worker.IsChecking()) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
    benchmark::DoNotOptimize(worker.Matched());
}

// The launcher at its command post with the PIN page asked for, the lock holding the PIN and
// ten staff cards.
class PinPageWorld {
public:
    PinPageWorld()
    {
        engine::Log::SetConsoleEnabled(false);
        std::vector<std::string> cards;
        for (const SecretHash& card : StaffCards()) {
            cards.push_back(card.ToString());
        }
        std::string error;
        OperatorLock::SetSecrets(SecretHash::Create(kPin)->ToString(), cards, error);
        LauncherFixture::Options options;
        options.existingSettings = true;
        m_launcher = std::make_unique<LauncherFixture>(options);
        // A device whose lock has been used: without its document the PIN is refused once.
        ZRFileManager::Write(ZRFileManager::OutputDir() / "operatorLock.bin", "{\"failures\":0}");
        m_launcher->Step(1);
        LauncherMainScript::eGAME_STATE = GAME_STATE::COMMANDPOST;
        LauncherUICommandPost::Instance()->StartShow();
        m_launcher->OpenInputGate();
        Ask();
        m_launcher->Step(2);
        m_launcher->Frontend().SetRenderEveryFrame(true);
    }
    ~PinPageWorld()
    {
        m_launcher.reset();
        std::string error;
        OperatorLock::SetSecrets("", {}, error);
    }

    // The lock closed again and the PIN page shown, as after the operator's way back.
    static void Ask()
    {
        OperatorLock::Instance()->Relock();
        LauncherMainScript::eGAME_STATE = GAME_STATE::COMMANDPOST;
        OperatorLock::Instance()->Guard([] {});
    }
    LauncherMainScript& Script() { return *m_launcher->MainScript(); }

    // Frames as the benchmark's iterations; start runs before a frame in which no check runs.
    void Run(benchmark::State& state, const std::function<void()>& start)
    {
        engine::World& world = m_launcher->World();
        double worst = 0;
        double checking = 0;
        for (auto _ : state) {
            if (start && !OperatorLock::Instance()->IsChecking()) {
                start();
            }
            checking += OperatorLock::Instance()->IsChecking() ? 1 : 0;
            const auto begin = Clock::now();
            world.Frame();
            worst = std::max(worst, std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
        }
        state.counters["worst_ms"] = worst;
        state.counters["checking"] = checking;
    }

private:
    std::unique_ptr<LauncherFixture> m_launcher;
};

void BM_FramePinPageIdle(benchmark::State& state)
{
    PinPageWorld page;
    page.Run(state, nullptr);
}

void BM_FramePinPageCheckingCard(benchmark::State& state)
{
    PinPageWorld page;
    page.Run(state, [&] { page.Script().OnKeypadBegan("!0000000001"); });
}

// The right PIN on the keypad ("U" four times gives 4, and so on); after the unlock the page is
// asked for again.
void BM_FramePinPageCheckingPin(benchmark::State& state)
{
    PinPageWorld page;
    page.Run(state, [&] {
        if (!LauncherUIOperatorLockPage::Instance()->GetActive()) {
            PinPageWorld::Ask();
        }
        for (const char* key : {"U", "U", "U", "U", "R", "D", "D", "D", "R", "U", "R", "U", "S"}) {
            page.Script().OnKeypadBegan(key);
        }
    });
}

}  // namespace

BENCHMARK(BM_PinHashCheck)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CardCheckTenCards)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FramePinPageIdle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FramePinPageCheckingCard)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_FramePinPageCheckingPin)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK_MAIN();
