// The command post with 500 installed contents (50 and 5,000 for the memory runs), frame by frame,
// on the whole launcher drawn to the offscreen target: building the list (icons decoded from
// disk), each tab's sort until the list is handed over, scrolling with "D", and the process's
// memory with the list shown and after it was scrolled through. Every benchmark reports the worst and the mean frame
// (counters worst_ms and mean_ms, in milliseconds) and over_budget, the frames above 16.7 ms,
// as the budget is per frame. Variants show where a frame's time goes: only the rows in or next
// to the list's view drawn (what culling by the list's mask would give), no row drawn, nothing
// drawn at all. Frames are paced at 60 per second so the icon loader's worker has its real time.

#include "engine/GameObject.h"
#include "engine/PictureCache.h"
#include "engine/Texture.h"
#include "engine/World.h"
#include "host/DevicePlugin.h"
#include "host/sdl/HeadlessFrontend.h"
#include "packages/PackageManager.h"
#include "pages/LauncherUICommandPost.h"
#include "pages/PrefabPackageItem.h"
#include "shell/LauncherMainScript.h"
#include "storage/ZRFileManager.h"
#include "support/LauncherFixture.h"
#include "support/ScriptedPackagesPlugin.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kDefaultContents = 500;
using Clock = std::chrono::steady_clock;
constexpr auto kFramePeriod = std::chrono::microseconds(16667);
// Icons the size of a row's thumbnail slot.
constexpr int kIconWidth = 360;
constexpr int kIconHeight = 140;

// Every fifth content has a Korean name, so the collator orders two alphabets.
std::string ContentName(int i)
{
    static const char* const kHangul[] = {"사격 훈련", "가상 사냥", "나이트 레인지", "다중 표적", "마스터 저격"};
    const int n = i + 1;
    return i % 5 == 4 ? fmt::format("{} {:03d}", kHangul[(i / 5) % 5], n) : fmt::format("CONTENT {:03d}", n);
}

// A device whose package class reports the contents above; its lines open nothing.
std::unique_ptr<ScriptedPackagesPlugin> ContentsPlugin(int contents)
{
    auto plugin = std::make_unique<ScriptedPackagesPlugin>();
    plugin->internal.sdk = 23;
    plugin->usb.sdk = 23;
    plugin->packages.runAnswer = false;
    for (int i = 0; i < contents; ++i) {
        plugin->packages.Add(ContentName(i), fmt::format("com.kestrion.game{:03d}", i + 1), fmt::format("1.0.{}", i % 7));
    }
    return plugin;
}

// One icon file per content, with a pattern that does not compress to nothing. Past the first
// 500 the files are copies (encoding 5,000 would take longer than the runs themselves); each is a
// file of its own, decoded on its own.
void WriteIcons(int contents)
{
    constexpr int kDistinct = 500;
    ZRFileManager::CreateDirectory("Icon");
    for (int i = 0; i < std::min(contents, kDistinct); ++i) {
        std::vector<std::uint8_t> rgba;
        rgba.reserve(kIconWidth * kIconHeight * 4);
        for (int y = 0; y < kIconHeight; ++y) {
            for (int x = 0; x < kIconWidth; ++x) {
                const auto noise = static_cast<std::uint8_t>((x * 7 + y * 13 + i * 31) ^ (x * y));
                rgba.insert(rgba.end(), {static_cast<std::uint8_t>(x + i), static_cast<std::uint8_t>(y * 2), noise, 255});
            }
        }
        engine::Texture(kIconWidth, kIconHeight, std::move(rgba)).SavePng(*ZRFileManager::IconPath(ContentName(i)));
    }
    for (int i = kDistinct; i < contents; ++i) {
        std::filesystem::copy_file(*ZRFileManager::IconPath(ContentName(i % kDistinct)),
                                   *ZRFileManager::IconPath(ContentName(i)),
                                   std::filesystem::copy_options::overwrite_existing);
    }
}

// Frame times of one measured stretch.
struct FrameTimes {
    std::vector<double> ms;
    void Add(Clock::duration d) { ms.push_back(std::chrono::duration<double, std::milli>(d).count()); }
    double Worst() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
    double Sum() const
    {
        double sum = 0;
        for (double m : ms) {
            sum += m;
        }
        return sum;
    }
};

void Report(benchmark::State& state, const FrameTimes& all, double stretches)
{
    constexpr double kBudgetMs = 16.7;
    state.counters["over_budget"] = static_cast<double>(
        std::count_if(all.ms.begin(), all.ms.end(), [](double ms) { return ms > kBudgetMs; }));
    state.counters["worst_ms"] = all.Worst();
    state.counters["mean_ms"] = all.ms.empty() ? 0 : all.Sum() / static_cast<double>(all.ms.size());
    state.counters["frames"] = static_cast<double>(all.ms.size()) / std::max(1.0, stretches);
}

// The launcher on the device, brought to the command post with its contents shown.
class CommandPostWorld {
public:
    explicit CommandPostWorld(int contents = kDefaultContents) : m_contents(contents), m_plugin(ContentsPlugin(contents))
    {
        // As the launcher's main does first.
        engine::PictureCache::ReturnFreedPicturesToTheSystem();
        LauncherFixture::Options options;
        options.plugin = m_plugin.get();
        m_launcher = std::make_unique<LauncherFixture>(options);
        WriteIcons(contents);
        // Work of the next frame, done inside it (where the launcher's routines do it).
        World().AddFrameHook([this] {
            if (m_action) {
                auto action = std::move(m_action);
                m_action = nullptr;
                action();
            }
        });
    }

    engine::World& World() { return m_launcher->World(); }
    LauncherFixture& Launcher() { return *m_launcher; }
    void SetDrawing(bool on) { m_launcher->Frontend().SetRenderEveryFrame(on); }
    void DoInNextFrame(std::function<void()> action) { m_action = std::move(action); }

    // One frame, then the rest of its 1/60 s as the display would wait, so the icon loader's
    // worker has the time it has on the device (the fixed clock alone runs frames far faster).
    Clock::duration Frame(bool paced = true)
    {
        const auto start = Clock::now();
        World().Frame();
        const auto took = Clock::now() - start;
        if (paced) {
            std::this_thread::sleep_until(start + kFramePeriod);
        }
        return took;
    }

    // Frames until the pred holds after a frame (or the limit); false at the limit.
    bool FramesUntil(const std::function<bool()>& pred, FrameTimes* times, int limit = 3000, bool paced = true)
    {
        for (int i = 0; i < limit; ++i) {
            const auto took = Frame(paced);
            if (times) {
                times->Add(took);
            }
            if (pred()) {
                return true;
            }
        }
        return false;
    }

    int Contents() const { return m_contents; }
    bool ListShown() const
    {
        const LauncherUICommandPost* post = LauncherUICommandPost::Instance();
        return post && post->Packages().size() == static_cast<std::size_t>(m_contents);
    }

    // Through the boot and the warning pages (accepted with "S" on the last one).
    bool ReachCommandPost()
    {
        // The boot and the warning pages go at the fixed clock's speed; the list is waited for in
        // real time.
        if (!FramesUntil([] { return LauncherMainScript::eGAME_STATE == GAME_STATE::WARNING; }, nullptr, 3000,
                         false)) {
            return false;
        }
        const char* agree = "Canvas/WarningPanel/Warning_BTN/Agree";
        if (!FramesUntil([&] { return World().FindPath(agree) && World().FindPath(agree)->ActiveInHierarchy(); },
                         nullptr, 3000, false)) {
            return false;
        }
        m_launcher->QueueKeys({engine::Key::Return});
        if (!FramesUntil([] { return LauncherMainScript::eGAME_STATE == GAME_STATE::COMMANDPOST; }, nullptr, 3000,
                         false)) {
            return false;
        }
        if (!FramesUntil([this] { return ListShown() && !PackageManager::Instance()->textureCheck(); }, nullptr,
                         6000)) {
            return false;
        }
        // The banner's first checks and the entry's focus set-up settle.
        FramesUntil([] { return false; }, nullptr, 60);
        return true;
    }

    bool IconsLoaded() const
    {
        const auto& records = PackageManager::Instance()->listPackageInformation();
        return records.size() == static_cast<std::size_t>(m_contents) &&
               std::all_of(records.begin(), records.end(), [](const PackageInformation& r) { return r.texture; });
    }

    // Every record shows the picture of its file (360 x 140), not a fallback.
    static bool IconsFromDisk()
    {
        const auto& records = PackageManager::Instance()->listPackageInformation();
        return std::all_of(records.begin(), records.end(), [](const PackageInformation& r) {
            return r.texture && r.texture->Width() == kIconWidth && r.texture->Height() == kIconHeight;
        });
    }

    enum class Rows { All, NearView, None };
    // Which rows are left to draw: all of them (as today), only those in or next to the list's
    // view (what culling by the list's mask would draw: the current page, the next one a "D" may
    // page to, and the top a wrap goes to), or none (the page without its list).
    void ShowRows(Rows rows)
    {
        LauncherUICommandPost* post = LauncherUICommandPost::Instance();
        const int top = static_cast<int>(std::lround(post->PackageRoot()->LocalPosition().y /
                                                     LauncherUICommandPost::kRowStep));
        // Rows laid out for the list have a name; the others wait hidden to be reused.
        for (PrefabPackageItem* item : post->Items()) {
            const int row = item->index_;
            const bool near = (row >= top && row < top + 2 * LauncherUICommandPost::kVisibleRows) ||
                              row < LauncherUICommandPost::kVisibleRows;
            const bool laidOut = !item->strName().empty();
            item->Object().SetActive(laidOut && (rows == Rows::All || (rows == Rows::NearView && near)));
        }
    }

private:
    int m_contents;
    std::unique_ptr<ScriptedPackagesPlugin> m_plugin;
    std::unique_ptr<LauncherFixture> m_launcher;
    std::function<void()> m_action;
};

// The first list of the run: the boot check merges 500 contents, decodes every icon (nothing is
// cached yet), sorts and hands the list to the command post, which creates its 500 rows. Arg 1
// draws every frame (the boot page is on screen then), arg 0 draws nothing, which leaves the
// hand-over frame with the list's own work.
void BM_BootListBuild(benchmark::State& state)
{
    FrameTimes all;
    double handOver = 0;
    for (auto _ : state) {
        CommandPostWorld bench;
        bench.SetDrawing(state.range(0) == 1);
        FrameTimes times;
        if (!bench.FramesUntil([&] { return bench.ListShown(); }, &times)) {
            state.SkipWithError("the list never reached the command post");
            return;
        }
        if (!CommandPostWorld::IconsFromDisk()) {
            state.SkipWithError("an icon did not come from its file");
            return;
        }
        handOver = std::max(handOver, times.ms.back());
        all.ms.insert(all.ms.end(), times.ms.begin(), times.ms.end());
        state.SetIterationTime(times.Sum() / 1000.0);
    }
    Report(state, all, static_cast<double>(state.iterations()));
    state.counters["handover_ms"] = handOver;
}

// The first frame that draws the command post with its 500 rows: every picture a drawn image
// shows is uploaded to the renderer then. Arg 0: all rows as today; arg 1: only the rows in or
// next to the view.
void BM_FirstDrawnFrame(benchmark::State& state)
{
    const auto rows = state.range(0) == 0 ? CommandPostWorld::Rows::All : CommandPostWorld::Rows::NearView;
    FrameTimes all;
    for (auto _ : state) {
        CommandPostWorld bench;
        if (!bench.ReachCommandPost()) {
            state.SkipWithError("the command post was not reached");
            return;
        }
        bench.SetDrawing(true);
        bench.ShowRows(rows);
        const auto took = bench.Frame();
        all.Add(took);
        state.SetIterationTime(std::chrono::duration<double>(took).count());
    }
    Report(state, all, static_cast<double>(state.iterations()));
}

// The command post reached and drawn once, so that the pictures shown are uploaded before the
// measuring starts; false (the benchmark skipped) when it was not reached.
bool ReachDrawnCommandPost(CommandPostWorld& bench, benchmark::State& state)
{
    if (!bench.ReachCommandPost()) {
        state.SkipWithError("the command post was not reached");
        return false;
    }
    bench.SetDrawing(true);
    bench.Frame();
    return true;
}

// A rebuild of the records (as after an install) until every icon is loaded. Arg 0: the icon
// files are unchanged, so the loader gives back the pictures still shown; arg 1: every file has
// changed and is decoded again.
void BM_ListBuild(benchmark::State& state)
{
    const bool changedFiles = state.range(0) == 1;
    CommandPostWorld bench;
    if (!ReachDrawnCommandPost(bench, state)) {
        return;
    }
    FrameTimes all;
    int round = 0;
    for (auto _ : state) {
        if (changedFiles) {
            ++round;
            for (int i = 0; i < bench.Contents(); ++i) {
                const auto file = *ZRFileManager::IconPath(ContentName(i));
                std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() +
                                                           std::chrono::seconds(round));
            }
        }
        bench.DoInNextFrame([] { PackageManager::Instance()->SetPackageStruct(); });
        FrameTimes times;
        if (!bench.FramesUntil([&bench] { return bench.IconsLoaded(); }, &times)) {
            state.SkipWithError("the icons never arrived");
            return;
        }
        all.ms.insert(all.ms.end(), times.ms.begin(), times.ms.end());
        state.SetIterationTime(times.Sum() / 1000.0);
    }
    Report(state, all, static_cast<double>(state.iterations()));
}

// A tab's sort from the tab change until the command post has the list, and the drawn frame
// right after the hand-over (the rows' new texts are laid out then).
void BM_SortTab(benchmark::State& state)
{
    const int tab = static_cast<int>(state.range(0));
    CommandPostWorld bench;
    if (!ReachDrawnCommandPost(bench, state)) {
        return;
    }
    FrameTimes all;
    double handOver = 0;
    double after = 0;
    for (auto _ : state) {
        // Alternate with another tab so every round really reorders the rows.
        for (const int sort : {(tab + 1) % 3, tab}) {
            bench.DoInNextFrame([sort] { PackageManager::Instance()->SortPackageList(sort); });
            FrameTimes times;
            bool checking = false;
            const bool done = bench.FramesUntil(
                [&] {
                    const bool now = PackageManager::Instance()->textureCheck();
                    const bool ended = checking && !now;
                    checking = checking || now;
                    return ended;
                },
                &times);
            if (!done) {
                state.SkipWithError("the sorted list was never handed over");
                return;
            }
            const double next = std::chrono::duration<double, std::milli>(bench.Frame()).count();
            if (sort == tab) {
                if (!CommandPostWorld::IconsFromDisk()) {
            state.SkipWithError("an icon did not come from its file");
            return;
        }
        handOver = std::max(handOver, times.ms.back());
                after = std::max(after, next);
                times.ms.push_back(next);
                all.ms.insert(all.ms.end(), times.ms.begin(), times.ms.end());
                state.SetIterationTime(times.Sum() / 1000.0);
            }
        }
    }
    Report(state, all, static_cast<double>(state.iterations()));
    state.counters["handover_ms"] = handOver;
    state.counters["after_handover_ms"] = after;
}

// The command post's own hand-over on its own (rows reused), outside any frame.
void BM_ChangePackage(benchmark::State& state)
{
    CommandPostWorld bench;
    if (!bench.ReachCommandPost()) {
        state.SkipWithError("the command post was not reached");
        return;
    }
    const std::vector<PackageInformation> list = PackageManager::Instance()->checkPackages();
    std::vector<PackageInformation> reversed(list.rbegin(), list.rend());
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        LauncherUICommandPost::Instance()->ChangePackage(flip ? reversed : list);
    }
}

// One frame while "D" walks the focus down the list and round the cycle (every page, the jump
// to the settings button and back). Arg 0: every row drawn as today; arg 1: only the rows in or
// next to the view; arg 2: nothing drawn (the frame's update alone); arg 3: no row drawn (the
// page's own drawing).
void BM_ScrollFrame(benchmark::State& state)
{
    const int mode = static_cast<int>(state.range(0));
    CommandPostWorld bench;
    if (!bench.ReachCommandPost()) {
        state.SkipWithError("the command post was not reached");
        return;
    }
    bench.SetDrawing(mode != 2);
    bench.Frame();  // the pictures shown are uploaded before the measuring starts
    const auto rows = mode == 1 ? CommandPostWorld::Rows::NearView : CommandPostWorld::Rows::None;
    FrameTimes all;
    bool press = true;
    for (auto _ : state) {
        if (press) {
            bench.Launcher().QueueKeys({engine::Key::DownArrow});
        }
        press = !press;
        const bool hiding = mode == 1 || mode == 3;
        if (hiding) {
            bench.ShowRows(rows);
        }
        const auto took = bench.Frame();
        if (hiding) {
            bench.ShowRows(CommandPostWorld::Rows::All);
        }
        all.Add(took);
        state.SetIterationTime(std::chrono::duration<double>(took).count());
    }
    Report(state, all, static_cast<double>(state.iterations()));
    state.counters["frames"] = static_cast<double>(all.ms.size());
}

// The process's resident set and its peak (kB from /proc/self/status), in MB.
double StatusMegabytes(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::stod(line.substr(field.size() + 1)) / 1024.0;
        }
    }
    return 0;
}

// The peak starts again from the resident set now.
void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Memory with range(0) contents: the resident set and its peak once the list is shown and drawn
// (rss_mb, peak_mb), after the list was scrolled through page by page, three drawn frames a page
// (scrolled_rss_mb, scrolled_peak_mb), and 150 frames after that (settled_rss_mb); and the idle
// frame on the command post, with nothing drawn (idle_update_ms: the frame's update alone) and
// drawn (idle_drawn_ms), mean and worst.
// Run each count in a process of its own (--benchmark_filter=BM_Memory/5000/): the peak is the
// process's, and memory that an earlier run freed is not always handed back to the system.
void BM_Memory(benchmark::State& state)
{
    const int contents = static_cast<int>(state.range(0));
    for (auto _ : state) {
        malloc_trim(0);
        ResetPeak();
        CommandPostWorld bench(contents);
        if (!ReachDrawnCommandPost(bench, state)) {
            return;
        }
        FrameTimes update;
        FrameTimes drawn;
        bench.SetDrawing(false);
        for (int i = 0; i < 120; ++i) {
            update.Add(bench.Frame());
        }
        bench.SetDrawing(true);
        for (int i = 0; i < 120; ++i) {
            drawn.Add(bench.Frame());
        }
        state.counters["rss_mb"] = StatusMegabytes("VmRSS");
        state.counters["peak_mb"] = StatusMegabytes("VmHWM");
        state.counters["idle_update_mean_ms"] = update.Sum() / static_cast<double>(update.ms.size());
        state.counters["idle_update_worst_ms"] = update.Worst();
        state.counters["idle_drawn_mean_ms"] = drawn.Sum() / static_cast<double>(drawn.ms.size());
        state.counters["idle_drawn_worst_ms"] = drawn.Worst();
        engine::GameObject* root = LauncherUICommandPost::Instance()->PackageRoot();
        for (int top = 0; top < contents; top += LauncherUICommandPost::kPageRows) {
            root->SetLocalPosition({0, LauncherUICommandPost::kRowStep * static_cast<float>(top), 0});
            for (int i = 0; i < 3; ++i) {
                bench.Frame();
            }
        }
        state.counters["scrolled_rss_mb"] = StatusMegabytes("VmRSS");
        state.counters["scrolled_peak_mb"] = StatusMegabytes("VmHWM");
        // The renderer frees the pieces of text that went undrawn for 120 frames.
        for (int i = 0; i < 150; ++i) {
            bench.Frame();
        }
        state.counters["settled_rss_mb"] = StatusMegabytes("VmRSS");
    }
}

}  // namespace

BENCHMARK(BM_BootListBuild)->Unit(benchmark::kMillisecond)->UseManualTime()->Arg(0)->Arg(1)->Iterations(3);
BENCHMARK(BM_FirstDrawnFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Arg(0)->Arg(1)->Iterations(3);
BENCHMARK(BM_ListBuild)->Unit(benchmark::kMillisecond)->UseManualTime()->Arg(0)->Arg(1)->Iterations(10);
BENCHMARK(BM_SortTab)->Unit(benchmark::kMillisecond)->UseManualTime()->Arg(0)->Arg(1)->Arg(2)->Iterations(10);
BENCHMARK(BM_ChangePackage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memory)->Unit(benchmark::kMillisecond)->Arg(50)->Arg(500)->Arg(5000)->Iterations(1);
BENCHMARK(BM_ScrollFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Iterations(1004);
BENCHMARK_MAIN();
