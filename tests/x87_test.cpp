// The software extended format against the x87 unit's long double, and the
// sine computed through it against the C library's extended sine.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "library/exact_sine.h"
#include "library/tone_generator.h"
#include "mml/x87.h"

static_assert(LDBL_MANT_DIG == 64, "these tests compare with the x87 long double");

namespace {

using pelmo::X87;

X87 Soft(long double v)
{
    unsigned char bytes[16] = {};
    std::memcpy(bytes, &v, 10);
    std::uint64_t significand;
    std::memcpy(&significand, bytes, 8);
    const int signAndExponent = bytes[8] | (bytes[9] << 8);
    const bool negative = (signAndExponent >> 15) != 0;
    const int biased = signAndExponent & 0x7fff;
    if (biased == 0x7fff) return (significand << 1) != 0 ? X87::NaN() : X87::Infinity(negative);
    if (biased == 0 && significand != 0) {
        // A subnormal: normalise it.
        const int shift = __builtin_clzll(significand);
        return X87::FromParts(negative, -16382 - shift, significand << shift);
    }
    return X87::FromParts(negative, biased - 16383, significand);
}

// Same value, same sign of zero, or both not a number.
::testing::AssertionResult Same(long double hardware, const X87& software)
{
    const X87 expected = Soft(hardware);
    if (std::isnan(hardware) ? software.IsNaN()
                             : (expected == software && expected.Negative() == software.Negative() &&
                                (static_cast<double>(software) != 0 || std::isinf(hardware) ||
                                 expected.Significand() == software.Significand())))
        return ::testing::AssertionSuccess();
    char text[160];
    std::snprintf(text, sizeof text, "hardware %La, software %La", hardware,
                  std::ldexp(static_cast<long double>(software.Significand()), software.Exponent() - 63) *
                      (software.Negative() ? -1 : 1));
    return ::testing::AssertionFailure() << text;
}

long double HalfEven(long double v)
{
    long double r = std::floor(v);
    const long double diff = v - r;
    if (diff > 0.5L || (diff == 0.5L && std::fmod(r, 2.0L) != 0)) r += 1;
    return r;
}

// Operands of the shapes that make rounding hard: long integers beside
// halves and quarters (sums and quotients that tie), products of 33-bit odd
// numbers (66-bit products that tie), far-apart exponents, cancelling pairs,
// the edges of the range, and plain random values.
long double Operand(std::mt19937_64& rng)
{
    const auto bits = rng();
    const double sign = (rng() & 1) != 0 ? -1.0 : 1.0;
    switch (rng() % 7) {
    case 0: return static_cast<long double>(bits | (std::uint64_t{1} << 63)) * sign;
    case 1: return static_cast<long double>(static_cast<std::int64_t>(rng() % 64) - 32) / 4;
    case 2: return static_cast<long double>((bits >> 31) | 1) * sign;
    case 3: return std::ldexp(static_cast<long double>(bits | (std::uint64_t{1} << 63)), static_cast<int>(rng() % 400) - 263) * sign;
    case 4: return std::ldexp(static_cast<long double>(bits), static_cast<int>(rng() % 64) - 16445 + 60) * sign;
    case 5: return std::ldexp(static_cast<long double>(bits | (std::uint64_t{1} << 63)), 16383 - 63 - static_cast<int>(rng() % 3)) * sign;
    default: return static_cast<long double>(static_cast<std::int64_t>(bits)) / static_cast<long double>(rng() % 100000 + 1);
    }
}

TEST(SoftX87, ArithmeticMatchesTheHardware)
{
    std::mt19937_64 rng(45);
    for (int i = 0; i < 400000; ++i) {
        long double a = Operand(rng), b = Operand(rng);
        // Near neighbours, for sums that cancel and quotients near 1.
        if (i % 5 == 0) b = -std::nextafter(a, a + (rng() & 1 ? 1 : -1) * std::fabs(a));
        const X87 x = Soft(a), y = Soft(b);
        ASSERT_TRUE(Same(a + b, x + y)) << a << " + " << b;
        ASSERT_TRUE(Same(a - b, x - y)) << a << " - " << b;
        ASSERT_TRUE(Same(a * b, x * y)) << a << " * " << b;
        ASSERT_TRUE(Same(a / b, x / y)) << a << " / " << b;
        ASSERT_EQ(a < b, x < y);
        ASSERT_EQ(a == b, x == y);
        ASSERT_EQ(a > b, x > y);
        const double d = static_cast<double>(a);
        const double e = static_cast<double>(x);
        ASSERT_TRUE(std::memcmp(&d, &e, sizeof d) == 0) << a;
        if (std::fabs(a) < 0x1p62L) {
            ASSERT_TRUE(Same(HalfEven(a), RoundHalfEven(x))) << a;
            ASSERT_TRUE(Same(std::round(a), RoundHalfAway(x))) << a;
            ASSERT_EQ(static_cast<long long>(a), static_cast<long long>(x)) << a;
        }
    }
}

TEST(SoftX87, ConversionsAndSpecialValues)
{
    const double doubles[] = {0.0, -0.0, 1.0, -2.5, 0x1p-1074, -0x1.8p-1070, 0x1.fffffffffffffp+1023,
                              std::numeric_limits<double>::infinity(), 3.14159f};
    for (double d : doubles) {
        EXPECT_TRUE(Same(static_cast<long double>(d), X87(d))) << d;
        const double back = static_cast<double>(X87(d));
        EXPECT_EQ(std::memcmp(&back, &d, sizeof d), 0) << d;
    }
    for (long long v : {0LL, 1LL, -1LL, 48LL, (1LL << 62) + 3, std::numeric_limits<long long>::min()})
        EXPECT_TRUE(Same(static_cast<long double>(v), X87(v))) << v;
    EXPECT_TRUE(Same(18446744073709551615.0L, X87(18446744073709551615ULL)));
    // Double rounding of long values: ties to even at the 53rd bit, and
    // results in the double's subnormal range.
    for (long double v : {0x1.00000000000008p0L, 0x1.00000000000018p0L, 0x1.000000000000081p0L, 0x1.8p-1074L,
                          0x1p-1075L, 0x1.0000000000000001p-1075L, 0x1.ffffffffffffffp1023L})
        EXPECT_EQ(static_cast<double>(v), static_cast<double>(Soft(v))) << v;
    const long double inf = std::numeric_limits<long double>::infinity();
    EXPECT_TRUE(Same(1.0L / 0.0L, X87(1) / X87(0)));
    EXPECT_TRUE(Same(inf - inf, Soft(inf) - Soft(inf)));
    EXPECT_TRUE(Same(0.0L * inf, X87(0) * Soft(inf)));
    EXPECT_TRUE(Same(LDBL_MAX * 2, Soft(LDBL_MAX) * X87(2)));
    EXPECT_TRUE(Same(LDBL_MIN / 3, Soft(LDBL_MIN) / X87(3)));
    EXPECT_TRUE(Same(-1.0L + 1.0L, X87(-1) + X87(1)));
    EXPECT_FALSE(X87::NaN() == X87::NaN());
}

TEST(SoftX87, NoteLengthsAndSampleCounts)
{
    // Every tempo and length the texts can hold: a tenth of a millisecond
    // rounds a tie one way or the other here.
    for (int tempo = 1; tempo <= 100; ++tempo) {
        for (int length = 1; length <= 100; ++length) {
            const long double hard = ((30.0L / tempo) * (length / 48.0L)) * 1000;
            const X87 soft = ((X87(30) / X87(tempo)) * (X87(length) / X87(48))) * X87(1000);
            ASSERT_TRUE(Same(HalfEven(hard), RoundHalfEven(soft))) << tempo << " " << length;
            const long double samples = static_cast<long double>(11025 * static_cast<int>(HalfEven(hard))) / 1000;
            ASSERT_TRUE(Same(HalfEven(samples), RoundHalfEven(X87(11025 * static_cast<int>(HalfEven(hard))) / X87(1000))));
        }
    }
}

double Hardware(double x)
{
    return static_cast<double>(std::sin(static_cast<long double>(x)));
}

// The samples a sine makes at every volume, and its sign: what the
// generator takes from it.
bool SameSamples(double a, double b)
{
    if ((a > 0) != (b > 0) || (a < 0) != (b < 0)) return false;
    for (int volume = 0; volume <= 127; ++volume) {
        if (HalfEven(static_cast<long double>(volume) * a) != HalfEven(static_cast<long double>(volume) * b)) return false;
    }
    return true;
}

TEST(ExtendedSine, RandomPhases)
{
    // The C library's extended sine is off by up to about one unit of the
    // extended format; where that carries its double across a rounding
    // boundary (some one phase in 10^5), the double differs but the samples
    // made from it must not.
    std::mt19937_64 rng(6);
    int differentDoubles = 0;
    for (int i = 0; i < 40000; ++i) {
        const double magnitude = std::ldexp(static_cast<double>(rng() >> 11), -53 + static_cast<int>(rng() % 34) - 6);
        const double x = (rng() & 1) != 0 ? -magnitude : magnitude;
        const double soft = pelmo::SineThroughExtended(x);
        const double hard = Hardware(x);
        if (soft != hard) ++differentDoubles;
        ASSERT_TRUE(SameSamples(soft, hard)) << std::hexfloat << x << ": " << hard << " " << soft;
    }
    EXPECT_LT(differentDoubles, 10);
}

TEST(ExtendedSine, HardPhases)
{
    // Near every multiple of pi/2 up to 2^25 quarter turns, where the reduction
    // cancels most bits, and where the sine times a volume lands near a half
    // (the samples the generator decides exactly): the same samples, and
    // the same double but where the C library is off by more than half a
    // unit across a double's rounding boundary.
    int differentDoubles = 0;
    int phases = 0;
    const auto check = [&](double y) {
        const double soft = pelmo::SineThroughExtended(y);
        const double hard = Hardware(y);
        ++phases;
        if (soft != hard) ++differentDoubles;
        return SameSamples(soft, hard);
    };
    const double halfPi = 0x1.921fb54442d18p+0;
    std::mt19937_64 rng(8);
    for (int i = 0; i < 3000; ++i) {
        const double k = i < 1000 ? i : static_cast<double>(rng() % (1u << 25));
        double x = k * halfPi;
        for (int step = 0; step < 3; ++step) {
            ASSERT_TRUE(check(x)) << std::hexfloat << x;
            x = std::nextafter(x, 1e300);
        }
    }
    for (int volume = 1; volume <= 127; ++volume) {
        for (int level = 0; level < volume; ++level) {
            const double target = std::asin((level + 0.5) / volume);
            for (double turn : {0.0, static_cast<double>(rng() % 100000)}) {
                for (double x : {target + 2 * turn * 2 * halfPi, 2 * halfPi - target + 2 * turn * 2 * halfPi}) {
                    for (int step = -1; step <= 1; ++step) {
                        const double y = std::nextafter(x, step * 1e300);
                        ASSERT_TRUE(check(y)) << std::hexfloat << y;
                    }
                }
            }
        }
    }
    EXPECT_LT(differentDoubles * 1000, phases) << differentDoubles << " of " << phases;
}

TEST(ExtendedSine, PhasesOfTones)
{
    // The phases tones reach, sample by sample, from the start of a voice
    // and from the end of a long note.
    std::mt19937 rng(9);
    for (int i = 0; i < 60; ++i) {
        const auto frequency = static_cast<std::int32_t>(100 + rng() % 4000);
        const float start = i % 2 == 0 ? 0.0f : static_cast<float>(rng() % 2000000) / 3.0f;
        pelmo::ToneWave tone(11025, frequency, 100, true, start);
        std::uint8_t sample;
        for (int k = 0; k < 400; ++k) {
            tone.Fill(&sample, 1);
            const double x = tone.Phase();
            ASSERT_TRUE(SameSamples(pelmo::SineThroughExtended(x), Hardware(x))) << std::hexfloat << x;
        }
    }
}

}  // namespace
