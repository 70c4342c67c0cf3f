// Benchmarks of the synthesis library: per-sample cost of the tone generator
// and whole conversions through the exports, reported as audio seconds
// produced per second of CPU time.
//
//   build/default/bench/pelmo_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "pelmo.h"
#include "zosound0.h"

namespace {

namespace fs = std::filesystem;

fs::path BenchFolder()
{
    static const fs::path folder = [] {
        fs::path p = fs::temp_directory_path() / ("pelmo-bench-" + std::to_string(::getpid()));
        fs::create_directories(p);
        return p;
    }();
    return folder;
}

// A long melody: the example tune repeated, with a second voice when asked.
std::string LongText(int repeats, bool twoVoices)
{
    const std::string phrase = "t024 cdefgab o4 cdefgab o3 t048 +c-e+f-b r t012 cgcgcgcg v060 ";
    std::string voice;
    for (int i = 0; i < repeats; ++i) voice += phrase;
    std::string text = "m080 " + voice;
    if (twoVoices) text += "=" + voice;
    return text;
}

void WaitForJob()
{
    while (zorun() != 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
}

void Convert(benchmark::State& state, bool twoVoices)
{
    const fs::path text = BenchFolder() / (twoVoices ? "two.txt" : "one.txt");
    std::ofstream(text, std::ios::binary) << LongText(static_cast<int>(state.range(0)), twoVoices);
    const fs::path wav = fs::path(text).replace_extension(".wav");
    double audioSeconds = 0;
    for (auto _ : state) {
        zow2wav(text.c_str());
        WaitForJob();
        const auto bytes = fs::file_size(wav) - 44;
        audioSeconds += static_cast<double>(bytes) / (twoVoices ? 2 : 1) / 11025.0;
    }
    // The worker runs on its own thread: measure real time.
    state.counters["audio_s_per_s"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
}

void BM_ConvertOneVoice(benchmark::State& state)
{
    Convert(state, false);
}
BENCHMARK(BM_ConvertOneVoice)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConvertTwoVoices(benchmark::State& state)
{
    Convert(state, true);
}
BENCHMARK(BM_ConvertTwoVoices)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

// Nanoseconds a sample of the exact tone computation.
void BM_ToneWave(benchmark::State& state)
{
    const auto isNote = state.range(0) != 0;
    const auto frequency = static_cast<std::int32_t>(state.range(1));
    std::vector<std::uint8_t> out(11025);
    for (auto _ : state) {
        pelmo::ToneWave wave(11025, frequency, 100, isNote, 0.7f);
        wave.Fill(out.data(), static_cast<std::int32_t>(out.size()));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(out.size()));
}
BENCHMARK(BM_ToneWave)->ArgsProduct({{1, 0}, {252, 440, 1760, 2016}});

}  // namespace

BENCHMARK_MAIN();
