// The fast tone generator gives the same bytes as the exact computation.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>

#include "mml/mml_reader.h"
#include "library/stereo_merge.h"
#include "library/tone_generator.h"
#include "library/voice_samples.h"
#include "library/wav_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct ToneCase {
    std::int32_t rate, frequency, volume;
    bool isNote;
    float phase;
    std::int32_t samples;
    double bound = pelmo::ToneWave::kSineErrorBound;
};

// Compares both paths over one tone and returns the phase it ends with.
float ExpectSame(const ToneCase& c, std::int64_t* exactCount = nullptr)
{
    pelmo::ToneWave fast(c.rate, c.frequency, c.volume, c.isNote, c.phase, c.bound);
    pelmo::ToneWave exact(c.rate, c.frequency, c.volume, c.isNote, c.phase);
    Bytes a(static_cast<std::size_t>(c.samples)), b(a.size());
    fast.Fill(a.data(), c.samples);
    exact.FillExact(b.data(), c.samples);
    if (a != b) {
        std::size_t i = 0;
        while (a[i] == b[i]) ++i;
        ADD_FAILURE() << "f=" << c.frequency << " v=" << c.volume << " note=" << c.isNote << " phase=" << c.phase
                      << ": sample " << i << " is " << int(a[i]) << ", exactly " << int(b[i]);
    }
    EXPECT_EQ(fast.Phase(), exact.Phase());
    if (exactCount) *exactCount += fast.ExactSamples();
    return static_cast<float>(exact.Phase());
}

// Every frequency the interpreter can produce: the pitch table with both
// accidentals, and the rests after each note, at the three multipliers.
std::set<std::int32_t> InterpreterFrequencies()
{
    std::set<std::int32_t> out;
    for (const char* prefix : {"", "+", "-"})
        for (char letter : std::string("cdefgab"))
            for (const char* octave : {"o3", "o4", "o5"}) {
                const std::string text = std::string(octave) + prefix + letter + "r";
                const auto melody = pelmo::ReadMelody(std::vector<std::uint8_t>(text.begin(), text.end()));
                for (const auto& t : melody.voices[0]) out.insert(t.frequency);
            }
    out.insert(87 * 4);
    return out;
}

TEST(FastPath, SineErrorBoundHolds)
{
    std::mt19937_64 rng(7);
    double worst = 0;
    // Up to the quarter-turn count's limit (2^25) and past it.
    for (double scale : {1e-3, 1.0, 1e3, 1e6, 3.3e7, 1e8, 1e10}) {
        std::uniform_real_distribution<double> d(-scale, scale);
        for (int i = 0; i < 200000; ++i) {
            const double x = d(rng);
            const double fast = pelmo::ToneWave::FastSine(x);
            worst = std::max(worst, std::fabs(fast - static_cast<double>(std::sin(static_cast<long double>(x)))));
        }
    }
    // Every quarter turn's ends, where the remainder is largest.
    for (double k = -4000; k <= 4000; k += 0.5) {
        const double x = k * 0x1.921fb54442d18p+0;
        worst = std::max(worst, std::fabs(pelmo::ToneWave::FastSine(x) - static_cast<double>(std::sin(static_cast<long double>(x)))));
    }
    EXPECT_LT(worst, pelmo::ToneWave::kSineErrorBound / 1024) << worst;
}

TEST(FastPath, InterpreterFrequenciesAsRealNoteSequences)
{
    // Each frequency as a long note of the longest length the interpreter
    // gives, started from the phase the previous note ended with, then a rest
    // of that frequency from the note's end phase.
    std::mt19937 rng(1);
    float phase = 0;
    std::int64_t exactCount = 0, total = 0;
    for (std::int32_t f : InterpreterFrequencies()) {
        const std::int32_t volume = static_cast<std::int32_t>(rng() % 128);
        const std::int32_t samples = f % 7 == 0 ? pelmo::SampleCount(11025, 62500) : 60000;
        phase = ExpectSame({11025, f, volume, true, phase, samples}, &exactCount);
        ExpectSame({11025, f, volume, false, phase, 3000}, &exactCount);
        total += samples + 3000;
    }
    // The exact computation is the rare exception.
    EXPECT_LT(exactCount * 1000, total);
}

TEST(FastPath, RandomTonesVolumesAndPhases)
{
    std::mt19937 rng(2);
    std::uniform_int_distribution<std::int32_t> freq(0, 20000), vol(0, 127), len(0, 20000);
    std::uniform_real_distribution<float> ph(-1e6f, 1e6f);
    for (int i = 0; i < 400; ++i) {
        const std::int32_t f = i % 50 == 0 ? 0 : freq(rng);
        const float phase = i % 3 == 0 ? 0.0f : (i % 3 == 1 ? ph(rng) : ph(rng) / 1e5f);
        ExpectSame({11025, f, vol(rng), i % 2 == 0, phase, len(rng)});
    }
    // Every volume on one frequency, notes and rests.
    for (std::int32_t v = 0; v <= 127; ++v) {
        ExpectSame({11025, 440, v, true, 0.5f, 2000});
        ExpectSame({11025, 440, v, false, 0.5f, 200});
    }
}

TEST(FastPath, DoubtfulSamplesAreDecidedExactly)
{
    // With the real bound a doubtful sample is about one in a billion; a
    // raised bound makes them common, and the bytes must not change.
    std::mt19937 rng(3);
    std::int64_t exactCount = 0;
    for (double bound : {1e-4, 1e-3, 1e-2}) {
        for (int i = 0; i < 40; ++i) {
            const auto f = static_cast<std::int32_t>(rng() % 3000);
            const auto v = static_cast<std::int32_t>(rng() % 128);
            const float phase = static_cast<float>(rng() % 100000) / 7.0f;
            ExpectSame({11025, f, v, true, phase, 5000, bound}, &exactCount);
            ExpectSame({11025, f, v, false, phase, 500, bound}, &exactCount);
        }
    }
    EXPECT_GT(exactCount, 10000);
    // Rests whose wave lands on zero.
    for (std::int32_t rate : {4, 8, 11025}) ExpectSame({rate, 1, 100, false, 0.0f, 64});
}

}  // namespace
