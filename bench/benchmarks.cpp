// CPU benchmarks of the module's native core: the INI parser side by side
// with inih's INIReader on the same bytes, the whole start-up sequence, and
// one pass of the hotkey loop. Run with --benchmark_counters_tabular=true.
#include <INIReader.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "bench/allocation_counter.h"
#include "bench/ini_text.h"
#include "config/ini_document.h"
#include "config/settings.h"
#include "host/host_game.h"
#include "hotkeys/hotkey_loop.h"
#include "platform/fake/fake_platform.h"
#include "startup/start_up.h"

namespace {

using namespace veltrane;

const std::string &textOfSize(std::size_t size)
{
    // Three sizes at most; generated once, shared by both parsers.
    static std::map<std::size_t, std::string> texts;
    auto found = texts.find(size);
    if (found == texts.end())
        found = texts.emplace(size, bench::generateIniText(size)).first;
    return found->second;
}

void setThroughput(benchmark::State &state, std::size_t bytes)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["bytes"] = static_cast<double>(bytes);
}

// Both parsers run with the counting allocator switched off: its bookkeeping
// would weigh on whichever allocates more.
void BM_IniDocumentParse(benchmark::State &state)
{
    bench::setCounting(false);
    const std::string &text = textOfSize(static_cast<std::size_t>(state.range(0)));
    std::stringstream stream(text);
    for (auto _ : state) {
        stream.clear();
        stream.seekg(0);
        IniDocument document;
        benchmark::DoNotOptimize(document.parse(stream));
        benchmark::DoNotOptimize(document.sections.size());
    }
    setThroughput(state, text.size());
    bench::setCounting(true);
}

void BM_INIReaderParse(benchmark::State &state)
{
    bench::setCounting(false);
    const std::string &text = textOfSize(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        INIReader reader(text.data(), text.size());
        benchmark::DoNotOptimize(reader.ParseError());
    }
    setThroughput(state, text.size());
    bench::setCounting(true);
}

constexpr std::int64_t OneKilobyte = 1 << 10;
constexpr std::int64_t OneMegabyte = 1 << 20;
constexpr std::int64_t FiftyMegabytes = 50 << 20;

BENCHMARK(BM_IniDocumentParse)->Arg(OneKilobyte)->Arg(OneMegabyte)->Arg(FiftyMegabytes)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_INIReaderParse)->Arg(OneKilobyte)->Arg(OneMegabyte)->Arg(FiftyMegabytes)
    ->Unit(benchmark::kMicrosecond);

// The shipped sample with every switch turned on, so that start-up makes all
// eight writes. startUp finds "Veltrane.ini" in the working directory when
// the module path is empty, which is the fake's default.
void prepareStartUpDirectory()
{
    std::ifstream sample(VELTRANE_SAMPLE_INI);
    std::stringstream content;
    content << sample.rdbuf();
    std::string ini = content.str();
    for (const char *key : {"UnlockAllThings = 0", "ShowAllCarsInFE = 0", "SkipNIS = 0", "SkipMovie = 0"}) {
        const auto at = ini.find(key);
        if (at == std::string::npos)
            throw std::runtime_error(std::string("sample INI lacks ") + key);
        ini[at + std::string_view(key).size() - 1] = '1';
    }
    char directory[] = "/tmp/veltrane-bench-XXXXXX";
    if (!mkdtemp(directory) || chdir(directory) != 0)
        throw std::runtime_error("no temporary directory");
    std::ofstream("Veltrane.ini") << ini;
}

void BM_StartUp(benchmark::State &state)
{
    prepareStartUpDirectory();
    fake::reset();
    const std::size_t allocationsBefore = bench::allocationCount();
    for (auto _ : state) {
        fake::clearLog();
        startUp();
    }
    state.counters["allocs_per_run"] =
        static_cast<double>(bench::allocationCount() - allocationsBefore) / static_cast<double>(state.iterations());
    // Every run made the eight writes and started the thread.
    if (fake::hostLog().size() != 8 * 3 + 1)
        state.SkipWithError("start-up did not make its eight writes");
}
BENCHMARK(BM_StartUp)->Unit(benchmark::kMicrosecond);

Settings defaultKeys()
{
    Settings keys;
    keys.DriftModeKey = 75;
    keys.DebugCameraKey = 8;
    keys.HeatDecreaseKey = 115;
    keys.HeatIncreaseKey = 116;
    keys.RainModeKey = 114;
    keys.SkipMusicKey = 84;
    keys.FogModeKey = 117;
    keys.AutoDriveMode = 118;
    keys.MusicSkipChoice = 1;
    return keys;
}

void reportAllocations(benchmark::State &state, std::size_t before)
{
    state.counters["allocs_per_pass"] =
        static_cast<double>(bench::allocationCount() - before) / static_cast<double>(state.iterations());
}

// A pass while racing with no key down: the cost the thread adds every 10 ms.
void BM_HotkeyPassIdle(benchmark::State &state)
{
    fake::reset();
    fake::setInt32(host::GameFlowState, HotkeysAcceptedState);
    const Settings keys = defaultKeys();
    ToggleState toggles;
    const std::size_t before = bench::allocationCount();
    for (auto _ : state) {
        fake::clearLog();
        runHotkeyPass(keys, toggles);
    }
    reportAllocations(state, before);
}
BENCHMARK(BM_HotkeyPassIdle);

// A pass in which one hotkey (each in turn) is pressed, acted on and released
// at the first release poll.
void BM_HotkeyPassPress(benchmark::State &state)
{
    const Settings keys = defaultKeys();
    const std::int32_t order[] = {keys.RainModeKey, keys.FogModeKey, keys.DriftModeKey, keys.DebugCameraKey,
                                  keys.HeatIncreaseKey, keys.HeatDecreaseKey, keys.SkipMusicKey,
                                  keys.AutoDriveMode};
    ToggleState toggles;
    std::size_t pass = 0;
    std::size_t hostCalls = 0;
    std::size_t notThePass = 0;
    fake::reset();
    fake::setInt32(host::GameFlowState, HotkeysAcceptedState);
    const std::size_t before = bench::allocationCount();
    for (auto _ : state) {
        // The fake keeps every scripted hold; start it afresh before its
        // reserved room runs out, outside the measured time.
        if (++pass % 48 == 0) {
            state.PauseTiming();
            const std::size_t pausedFrom = bench::allocationCount();
            hostCalls += fake::hostLog().size();
            fake::reset();
            fake::setInt32(host::GameFlowState, HotkeysAcceptedState);
            notThePass += bench::allocationCount() - pausedFrom;
            state.ResumeTiming();
        }
        const std::uint64_t pollTime = fake::now() + 10;
        fake::holdKey(order[pass % 8], pollTime, pollTime + 1);
        fake::clearLog();
        runHotkeyPass(keys, toggles);
    }
    reportAllocations(state, before + notThePass);
    if (pass >= 48 && hostCalls == 0)
        state.SkipWithError("no press was acted on");
}
BENCHMARK(BM_HotkeyPassPress);

} // namespace

BENCHMARK_MAIN();
