#include "library/tone_generator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "library/exact_sine.h"
#include "mml/xfloat.h"

namespace pelmo {

namespace {

// Silence: the zero line of an 8-bit sample.
constexpr std::uint8_t kSilence = 127;

// Quarter turns: pi/2 as a 27-bit part, so that k times it is exact for any
// |k| < 2^26, and the rest of pi/2.
constexpr double kHalfPiHigh = 0x1.921fb54p+0;
constexpr double kHalfPiLow = 0x1.10b4611a62633p-30;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
// Past this the quarter-turn count outgrows the exact product.
constexpr double kFastSineLimit = 0x1p25;

// The Taylor series of sine and cosine on |r| <= pi/4 + a little: the first
// term left out is below 1e-17.
inline double SinNearZero(double r)
{
    const double z = r * r;
    const double p = -1.0 / 6 + z * (1.0 / 120 + z * (-1.0 / 5040 + z * (1.0 / 362880 + z * (-1.0 / 39916800 +
                         z * (1.0 / 6227020800 + z * (-1.0 / 1307674368000 + z * (1.0 / 355687428096000)))))));
    return r + r * z * p;
}

inline double CosNearZero(double r)
{
    const double z = r * r;
    const double p = 1.0 / 24 + z * (-1.0 / 720 + z * (1.0 / 40320 + z * (-1.0 / 3628800 + z * (1.0 / 479001600 +
                         z * (-1.0 / 87178291200 + z * (1.0 / 20922789888000 + z * (-1.0 / 6402373705728000)))))));
    return 1.0 - 0.5 * z + z * z * p;
}

// The sine in double precision, within a few units of 2^-53 of the exact
// one for the phases tones reach; std::sin beyond.
inline double QuickSine(double x)
{
    if (!(std::fabs(x) < kFastSineLimit)) return std::sin(x);
    // The nearest quarter-turn count k, ties away from zero (any near one
    // keeps |r| within pi/4 + 2^-26).
    const double turns = x * kTwoOverPi;
    const auto quarter = static_cast<std::int32_t>(turns + (turns < 0 ? -0.5 : 0.5));
    const double k = quarter;
    // r = x - k * pi/2: the first difference is exact (the two lie within a
    // factor of 2), so r is off by a few units of 2^-53 at most.
    const double r = (x - k * kHalfPiHigh) - k * kHalfPiLow;
    // Both series, chosen without a branch: the quarter changes every few
    // samples, too often for a branch to be foreseen.
    const double s = SinNearZero(r);
    const double c = CosNearZero(r);
    const double v = (quarter & 1) ? c : s;
    return (quarter & 2) ? -v : v;
}

}  // namespace

ToneWave::ToneWave(std::int32_t rate, std::int32_t frequency, std::int32_t volume, bool isNote, float phase,
                   double sineErrorBound)
    : startPhase_(phase),
      samplesPerTurn_(xfloat(rate) / xfloat(frequency)),
      sineMargin_(std::max(sineErrorBound, kSineErrorBound) + 0x1p-52),
      volume_(volume),
      isNote_(isNote),
      current_(phase),
      previousSine_(ExactSine(phase))
{
}

double ToneWave::FastSine(double x)
{
    return QuickSine(x);
}


double ToneWave::ExactSine(double phase)
{
#ifdef PELMO_SOFT_X87
    return SineThroughExtended(phase);
#else
    return static_cast<double>(std::sin(static_cast<long double>(phase)));
#endif
}

double ToneWave::PhaseOf(std::int64_t j) const
{
    // Computed afresh from the sample's number, never by adding an increment.
    const xfloat angle = xfloat(2 * j) * kPi;
    return static_cast<double>(angle / samplesPerTurn_ + startPhase_);
}

double ToneWave::NextPhase()
{
    current_ = PhaseOf(++samplesDone_);
    return current_;
}

void ToneWave::Skip(std::int64_t count)
{
    // A rest is made until it falls silent (a few samples: its wave reaches
    // zero within half a turn); what Fill would make after that, and every
    // sample of a note, depends on the sample's number alone.
    std::uint8_t scratch[kRun];
    while (!isNote_ && !silent_ && count > 0) {
        const auto run = static_cast<std::int32_t>(std::min<std::int64_t>(count, kRun));
        FillRun(scratch, run);
        count -= run;
    }
    if (count <= 0) return;
    samplesDone_ += count;
    current_ = PhaseOf(samplesDone_);
}

std::uint8_t ToneWave::Sample(double sine) const
{
    // volume (7 bits) times a double (53 bits) is exact in extended precision.
    const xfloat level = RoundHalfEven(xfloat(volume_) * xfloat(sine));
    return static_cast<std::uint8_t>(kSilence + static_cast<int>(level));
}

void ToneWave::FillExact(std::uint8_t* out, std::int32_t count)
{
    for (std::int32_t k = 0; k < count; ++k) {
        double s = ExactSine(NextPhase());
        if (!isNote_) {
            // A rest runs on to the first sample at which the wave reaches or
            // crosses zero; from there on it is silent.
            if (!silent_ && !(xfloat(previousSine_) * xfloat(s) > xfloat(0))) silent_ = true;
            previousSine_ = s;
            if (silent_) s = 0;
        }
        out[k] = Sample(s);
    }
}

void ToneWave::Fill(std::uint8_t* out, std::int32_t count)
{
    for (std::int32_t done = 0; done < count;) {
        const std::int32_t run = std::min(count - done, kRun);
        FillRun(out + done, run);
        done += run;
    }
}

void ToneWave::FillRun(std::uint8_t* out, std::int32_t count)
{
    // The phases, their sines, then the samples, each in a loop of its own:
    // the sines of neighbouring samples are then computed side by side.
    double phases[kRun];
    double sines[kRun];
    for (std::int32_t k = 0; k < count; ++k) phases[k] = NextPhase();
    if (silent_) {
        std::memset(out, kSilence, static_cast<std::size_t>(count));
        return;
    }
    for (std::int32_t k = 0; k < count; ++k) sines[k] = QuickSine(phases[k]);
    // The exact sine lies within the error bound + half an ulp of the fast
    // one; times the volume, plus the rounding of that product, the exact
    // level lies within levelMargin of the fast level.
    const double levelMargin = 127 * sineMargin_ + 0x1p-44;
    const double volume = volume_;
    for (std::int32_t k = 0; k < count; ++k) {
        if (silent_) {
            out[k] = kSilence;
            continue;
        }
        const double fast = sines[k];
        if (!isNote_) {
            // The sign of the exact sine is certain unless it is this close to 0.
            const double s = std::fabs(fast) > sineMargin_ ? fast : (++exactSamples_, ExactSine(phases[k]));
            if (!(xfloat(previousSine_) * xfloat(s) > xfloat(0))) {
                silent_ = true;
                out[k] = kSilence;
                continue;
            }
            previousSine_ = s;
        }
        const double level = volume * fast;
        // floor(level + 0.5) for |level| <= 127: wrong only within 2^-44 of
        // a half, where the test below sends the sample to the exact path.
        const int nearest = static_cast<int>(level + 128.5) - 128;
        if (std::fabs(level - nearest) < 0.5 - levelMargin) {
            out[k] = static_cast<std::uint8_t>(kSilence + nearest);
        } else {
            // Too close to a rounding boundary: decide it exactly.
            ++exactSamples_;
            out[k] = Sample(ExactSine(phases[k]));
        }
    }
}

}  // namespace pelmo
