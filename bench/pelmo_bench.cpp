// pelmo's benchmark: the tone generator's cost per sample (exact and fast),
// whole conversions through the exports against SoX making the same length
// of audio, and the peak memory of whole conversions.
//
//   build/default/bench/pelmo_bench [seconds-of-audio]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "pelmo.h"
#include "library/stereo_merge.h"
#include "library/tone_generator.h"
#include "library/voice_samples.h"
#include "library/wav_writer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// The best of several runs, in seconds.
double Best(int runs, const std::function<void()>& work)
{
    // Larger than any real timing, so the first run always replaces it. With no runs it would be
    // returned as it stands.
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        work();
        best = std::min(best, Seconds(t0, Clock::now()));
    }
    return best;
}

// A melody of about the given length at tempo 100: length 48 lasts 0.3 s.
std::string Melody(double seconds, bool twoVoices)
{
    const std::string phrase = "t048 cdefgab o4 cdefgab o5 cdefgab o3 +c-e+f-b r ";  // 26 tones: 7.8 s
    std::string voice;
    // Whole phrases only, so the length is rounded up: 600 s takes 77 phrases, which last 600.6 s.
    for (double t = 0; t < seconds; t += 7.8) voice += phrase;
    std::string text = "m100 " + voice;
    // The second voice repeats the first note for note, so both channels are equally long.
    if (twoVoices) text += "=" + voice;
    return text;
}

void ConvertThroughExports(const fs::path& text)
{
    // The conversion counts as finished once zorun gives 0. The sleep between looks can add about
    // 100 microseconds to a measured time.
    zow2wav(text.c_str());
    while (zorun() != 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
}

// Peak resident memory, in KiB, of a child process that converts text.
long PeakMemoryKiB(const fs::path& text)
{
    // A child process has a peak of its own, which wait4 reports apart from the memory this
    // process has used so far.
    const pid_t pid = fork();
    if (pid == 0) {
        ConvertThroughExports(text);
        // _exit skips the flushing of stdio, so output still buffered before the fork is not
        // printed a second time by the child.
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    return usage.ru_maxrss;
}

void ToneCosts()
{
    std::printf("tone generator, ns per sample (exact / fast = speed-up)\n");
    // Ten seconds of sound at 11025 Hz.
    const int n = 110250;
    std::vector<std::uint8_t> out(n);
    for (bool note : {true, false}) {
        for (int f : {260, 440, 1760, 2016, 13000}) {
            // The wave is built anew inside each timed run, so every run starts from the same
            // state and the set-up is part of the cost.
            const double exact = Best(3, [&] {
                pelmo::ToneWave w(11025, f, 100, note, 0.7f);
                w.FillExact(out.data(), n);
            });
            const double fast = Best(5, [&] {
                pelmo::ToneWave w(11025, f, 100, note, 0.7f);
                w.Fill(out.data(), n);
            });
            // Seconds per run become nanoseconds per sample: 0.011025 s for 110250 samples is 100
            // ns.
            std::printf("  %-4s %5d Hz  %8.1f  %8.1f  x%.1f\n", note ? "note" : "rest", f, exact / n * 1e9,
                        fast / n * 1e9, exact / fast);
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const double audioSeconds = argc > 1 ? std::atof(argv[1]) : 600;
    // The process id keeps the folders of two benchmarks running at once apart.
    const fs::path dir = fs::temp_directory_path() / ("pelmo-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);

    ToneCosts();

    std::printf("\nwhole conversions through the exports, %.0f s of audio a voice\n", audioSeconds);
    double pelmoOne = 0;
    for (bool two : {false, true}) {
        const fs::path text = dir / (two ? "two.txt" : "one.txt");
        // The unnamed stream is closed at the end of this statement, so the text is complete on
        // disk before it is converted.
        std::ofstream(text, std::ios::binary) << Melody(audioSeconds, two);
        const double t = Best(3, [&] { ConvertThroughExports(text); });
        // Without the 44 bytes of header, what remains is samples of one byte each.
        const auto bytes = fs::file_size(fs::path(text).replace_extension(".wav")) - 44;
        // Stereo holds two bytes for each moment, so 220500 bytes are 10 s in two voices and 20 s
        // in one.
        const double produced = static_cast<double>(bytes) / (two ? 2 : 1) / 11025;
        std::printf("  %s voice%s: %.3f s for %.0f s of audio = %.0f audio seconds a second\n", two ? "two" : "one",
                    two ? "s" : " ", t, produced, produced / t);
        // Kept as work per second of audio, because the melody runs a little longer than asked.
        // Multiplied by audioSeconds below, it matches the length SoX makes.
        if (!two) pelmoOne = t / produced;
    }

    const std::string sox = "sox -n -r 11025 -b 8 -c 1 " + (dir / "sox.wav").string() + " synth " +
                            std::to_string(audioSeconds) + " sine 440";
    if (std::system("command -v sox >/dev/null 2>&1") == 0) {
        const double t = Best(3, [&] { (void)std::system(sox.c_str()); });
        std::printf("  sox, same length: %.3f s; sox time / pelmo time = %.1f\n", t,
                    t / (pelmoOne * audioSeconds));
    } else {
        std::printf("  sox not installed: no comparison\n");
    }

    std::printf("\npeak memory of a whole conversion\n");
    // A tenth of the length beside the whole shows whether the peak grows with the text.
    for (double s : {audioSeconds / 10, audioSeconds}) {
        const fs::path text = dir / "mem.txt";
        std::ofstream(text, std::ios::binary) << Melody(s, true);
        std::printf("  two voices of %5.0f s: %ld KiB\n", s, PeakMemoryKiB(text));
    }
    fs::remove_all(dir);
    return 0;
}
