#include "library/exact_sine.h"

#include <array>
#include <cmath>
#include <cstdint>

#include "mml/x87.h"

namespace pelmo {

namespace {

// A non-negative fixed-point number: 64 integer bits and 320 fraction bits
// in 32-bit limbs, the most significant first.
constexpr int kLimbs = 12;
constexpr int kFractionBits = 320;
using Fixed = std::array<std::uint32_t, kLimbs>;

bool IsZero(const Fixed& a)
{
    for (auto limb : a) {
        if (limb != 0) return false;
    }
    return true;
}

bool Less(const Fixed& a, const Fixed& b)
{
    for (int i = 0; i < kLimbs; ++i) {
        if (a[i] != b[i]) return a[i] < b[i];
    }
    return false;
}

Fixed Add(const Fixed& a, const Fixed& b)
{
    Fixed sum{};
    std::uint64_t carry = 0;
    for (int i = kLimbs - 1; i >= 0; --i) {
        const std::uint64_t t = std::uint64_t{a[i]} + b[i] + carry;
        sum[i] = static_cast<std::uint32_t>(t);
        carry = t >> 32;
    }
    return sum;
}

// a - b for a >= b.
Fixed Subtract(const Fixed& a, const Fixed& b)
{
    Fixed difference{};
    std::int64_t borrow = 0;
    for (int i = kLimbs - 1; i >= 0; --i) {
        std::int64_t t = std::int64_t{a[i]} - b[i] - borrow;
        borrow = t < 0 ? 1 : 0;
        if (t < 0) t += std::int64_t{1} << 32;
        difference[i] = static_cast<std::uint32_t>(t);
    }
    return difference;
}

// The product, its lowest bits cut off (both factors below 4).
Fixed Multiply(const Fixed& a, const Fixed& b)
{
    std::array<std::uint64_t, 2 * kLimbs> columns{};
    for (int i = kLimbs - 1; i >= 0; --i) {
        std::uint64_t carry = 0;
        for (int j = kLimbs - 1; j >= 0; --j) {
            const std::uint64_t t = columns[i + j + 1] + std::uint64_t{a[i]} * b[j] + carry;
            columns[i + j + 1] = t & 0xffffffffu;
            carry = t >> 32;
        }
        columns[i] += carry;
    }
    // Column c is worth 2^(32 (3 - c)), limb r of the result 2^(32 (1 - r)).
    Fixed product{};
    for (int r = 0; r < kLimbs; ++r) product[r] = static_cast<std::uint32_t>(columns[r + 2]);
    return product;
}

Fixed MultiplySmall(const Fixed& a, std::uint32_t m)
{
    Fixed product{};
    std::uint64_t carry = 0;
    for (int i = kLimbs - 1; i >= 0; --i) {
        const std::uint64_t t = std::uint64_t{a[i]} * m + carry;
        product[i] = static_cast<std::uint32_t>(t);
        carry = t >> 32;
    }
    return product;
}

Fixed DivideSmall(const Fixed& a, std::uint32_t d)
{
    Fixed quotient{};
    std::uint64_t rest = 0;
    for (int i = 0; i < kLimbs; ++i) {
        const std::uint64_t t = (rest << 32) | a[i];
        quotient[i] = static_cast<std::uint32_t>(t / d);
        rest = t % d;
    }
    return quotient;
}

bool Bit(const Fixed& a, int position)  // position 0 is worth 2^-320
{
    return ((a[kLimbs - 1 - position / 32] >> (position % 32)) & 1) != 0;
}

void SetBit(Fixed& a, int position)
{
    a[kLimbs - 1 - position / 32] |= std::uint32_t{1} << (position % 32);
}

Fixed One()
{
    Fixed one{};
    one[1] = 1;
    return one;
}

// arctan(1/n) by its series.
Fixed ArcTangentOfInverse(std::uint32_t n)
{
    Fixed power = DivideSmall(One(), n);  // n^-(2i+1)
    Fixed sum = power;
    for (std::uint32_t i = 1;; ++i) {
        power = DivideSmall(power, n * n);
        if (IsZero(power)) break;
        const Fixed term = DivideSmall(power, 2 * i + 1);
        sum = (i % 2 != 0) ? Subtract(sum, term) : Add(sum, term);
    }
    return sum;
}

// pi/2 = 8 arctan(1/5) - 2 arctan(1/239), to within a few units of 2^-320.
const Fixed& HalfPi()
{
    static const Fixed halfPi =
        Subtract(MultiplySmall(ArcTangentOfInverse(5), 8), MultiplySmall(ArcTangentOfInverse(239), 2));
    return halfPi;
}

// |x| as a fixed-point number, for 2^-40 <= |x| < 2^62: its 53 bits all fit.
Fixed FromDouble(double x)
{
    int exponent;
    const double fraction = std::frexp(std::fabs(x), &exponent);
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    Fixed a{};
    for (int bit = 0; bit < 53; ++bit) {
        if ((mantissa >> bit) & 1) SetBit(a, bit + exponent - 53 + kFractionBits);
    }
    return a;
}

// The sine (cosine when cosine is set) of r, 0 <= r < 1, by its series.
Fixed Series(const Fixed& r, bool cosine)
{
    const Fixed square = Multiply(r, r);
    Fixed term = cosine ? One() : r;
    Fixed sum = term;
    for (std::uint32_t n = cosine ? 1 : 2;; n += 2) {
        term = DivideSmall(Multiply(term, square), n * (n + 1));
        if (IsZero(term)) break;
        // The terms fall, so the sum stays positive.
        sum = ((n / 2) % 2 == (cosine ? 0u : 1u)) ? Subtract(sum, term) : Add(sum, term);
    }
    return sum;
}

// a rounded to a 64-bit significand, ties to even.
X87 ToExtended(const Fixed& a, bool negative)
{
    int top = kLimbs * 32 - 1;
    while (top >= 0 && !Bit(a, top)) --top;
    if (top < 0) return X87::FromParts(negative, 0, 0);
    std::uint64_t significand = 0;
    for (int k = 0; k < 64; ++k) {
        significand <<= 1;
        if (top - k >= 0 && Bit(a, top - k)) significand |= 1;
    }
    const int half = top - 64;
    bool above = false;
    for (int k = half - 1; k >= 0 && !above; --k) above = Bit(a, k);
    std::int32_t exponent = top - kFractionBits;
    if (half >= 0 && Bit(a, half) && (above || (significand & 1) != 0)) {
        if (++significand == 0) {
            significand = std::uint64_t{1} << 63;
            ++exponent;
        }
    }
    return X87::FromParts(negative, exponent, significand);
}

constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;

// k * pi/2, k < 2^63, in two steps of 32 bits of k.
Fixed TimesHalfPi(std::uint64_t k)
{
    const Fixed high = MultiplySmall(HalfPi(), static_cast<std::uint32_t>(k >> 32));
    Fixed shifted{};
    for (int i = 0; i + 1 < kLimbs; ++i) shifted[i] = high[i + 1];
    return Add(shifted, MultiplySmall(HalfPi(), static_cast<std::uint32_t>(k & 0xffffffffu)));
}

double Approximate(const Fixed& a)
{
    double v = 0;
    for (int i = 0; i < 5; ++i) v += std::ldexp(static_cast<double>(a[i]), 32 * (1 - i));
    return v;
}

}  // namespace

double SineThroughExtended(double x)
{
    const double magnitude = std::fabs(x);
    // Below 2^-32 the sine lies closer to x than half a unit of the
    // extended format; beyond 2^62 no phase goes.
    if (magnitude < 0x1p-32 || std::isnan(x)) return x;
    if (!(magnitude < 0x1p62)) return std::sin(x);
    // x = k pi/2 + r with k the nearest whole number of quarter turns, first
    // guessed in double precision (off by a few hundred for the largest x),
    // then put right from the remainder.
    auto k = static_cast<std::uint64_t>(std::nearbyint(magnitude * kTwoOverPi));
    const Fixed whole = FromDouble(magnitude);
    bool rNegative = false;
    Fixed r{};
    for (int pass = 0; pass < 3; ++pass) {
        const Fixed turns = TimesHalfPi(k);
        rNegative = Less(whole, turns);
        r = rNegative ? Subtract(turns, whole) : Subtract(whole, turns);
        const auto step = static_cast<std::uint64_t>(std::nearbyint(Approximate(r) * kTwoOverPi));
        if (step == 0) break;
        k = rNegative ? k - step : k + step;
    }
    const bool odd = (k & 1) != 0;
    const Fixed value = Series(r, odd);
    // sin(k pi/2 + r): sin r, cos r, -sin r, -cos r by the quarter.
    bool negative = (k & 2) != 0;
    if (!odd && rNegative) negative = !negative;
    if (x < 0) negative = !negative;
    return static_cast<double>(ToExtended(value, negative));
}

}  // namespace pelmo
