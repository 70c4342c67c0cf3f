/*
 * Carries out floating-point arithmetic with integer operations alone. A finite value is a sign,
 * an exponent and a significand whose top bit is set, and the operators rely on that form without
 * checking it. Each arithmetic operator settles NaN, infinity and zero first, then forms a 128-bit
 * significand, brings its top bit into place and hands it to Round, where rounding to 64 bits,
 * overflow and underflow are decided. Conversion to double and rounding to an integer do their own
 * rounding straight from the stored significand.
 */
#include "mml/x87.h"

#include <bit>
#include <cstring>

namespace pelmo {

namespace {

// The format's exponent range: normal values lie in [2^kMinExponent, 2^(kMaxExponent + 1)).
constexpr std::int32_t kMaxExponent = 16383;
constexpr std::int32_t kMinExponent = -16382;
constexpr std::uint64_t kTop = std::uint64_t{1} << 63;

// Goes through memcpy because reading a double through an integer pointer would break the
// language's aliasing rules.
template <class To, class From>
To BitCast(const From& from)
{
    static_assert(sizeof(To) == sizeof(From));
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

struct U128 {
    std::uint64_t hi;
    std::uint64_t lo;
};

// Shifts hi:lo right by count bits, keeping in the lowest bit whether any
// bit shifted out was set, so that rounding afterwards still sees it.
U128 ShiftRightJamming(U128 v, std::int64_t count)
{
    if (count <= 0) return v;
    if (count < 64) {
        // The count is 1 to 63 here, so the opposite shift by 64 - count stays defined; a count of
        // 0 has returned above.
        const bool lost = (v.lo << (64 - count)) != 0;
        return {v.hi >> count, (v.hi << (64 - count)) | (v.lo >> count) | (lost ? 1u : 0u)};
    }
    if (count < 128) {
        const std::uint64_t low = count == 64 ? v.hi : v.hi >> (count - 64);
        // At a count of exactly 64 all of hi survives as the new low word, so only lo can be lost;
        // the test also avoids an undefined shift by 64.
        const bool lost = v.lo != 0 || (count > 64 && (v.hi << (128 - count)) != 0);
        return {0, low | (lost ? 1u : 0u)};
    }
    return {0, (v.hi | v.lo) != 0 ? 1u : 0u};
}

// The full 128-bit product, built from four 32-bit by 32-bit products, none of which can overflow
// 64 bits.
U128 Multiply(std::uint64_t a, std::uint64_t b)
{
    const std::uint64_t a0 = a & 0xffffffffu, a1 = a >> 32, b0 = b & 0xffffffffu, b1 = b >> 32;
    const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    // Three terms below 2^32 each, so the sum cannot overflow; its upper half is the carry into
    // the high word.
    const std::uint64_t middle = (p00 >> 32) + (p01 & 0xffffffffu) + (p10 & 0xffffffffu);
    return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & 0xffffffffu)};
}

// hi:lo divided by d, whose top bit is set, with hi < d: the quotient (64
// bits) and the remainder, by two steps of schoolbook division in halves.
void Divide(std::uint64_t hi, std::uint64_t lo, std::uint64_t d, std::uint64_t& quotient, std::uint64_t& remainder)
{
    constexpr std::uint64_t kHalf = std::uint64_t{1} << 32;
    const std::uint64_t d1 = d >> 32, d0 = d & 0xffffffffu;
    const std::uint64_t n1 = lo >> 32, n0 = lo & 0xffffffffu;
    // The estimate uses only the upper half of d, so it is never too small but may be slightly too
    // large; the loop steps it down using the lower half.
    std::uint64_t q1 = hi / d1;
    std::uint64_t rest = hi - q1 * d1;
    while (q1 >= kHalf || q1 * d0 > ((rest << 32) | n1)) {
        --q1;
        rest += d1;
        // Once rest reaches 2^32, rest << 32 would lose bits, and the estimate needs no further
        // correction.
        if (rest >= kHalf) break;
    }
    // The separate terms may wrap, but the true difference is below d, so arithmetic modulo 2^64
    // gives it exactly.
    const std::uint64_t middle = (hi << 32) + n1 - q1 * d;
    std::uint64_t q0 = middle / d1;
    rest = middle - q0 * d1;
    while (q0 >= kHalf || q0 * d0 > ((rest << 32) | n0)) {
        --q0;
        rest += d1;
        if (rest >= kHalf) break;
    }
    remainder = (middle << 32) + n0 - q0 * d;
    quotient = (q1 << 32) | q0;
}

}  // namespace

// Negating as unsigned keeps the most negative value defined: its magnitude 2^63 does not fit a
// long long.
X87::X87(long long v) : X87(static_cast<unsigned long long>(v < 0 ? 0 - static_cast<unsigned long long>(v) : v))
{
    negative_ = v < 0;
}

X87::X87(unsigned long long v)
{
    if (v == 0) return;
    // Moves the highest set bit to the top. For 5 the shift is 61, giving exponent 2 and
    // significand 0xA000000000000000, which is 1.25 * 2^2.
    const int shift = std::countl_zero(static_cast<std::uint64_t>(v));
    kind_ = Kind::kFinite;
    exponent_ = 63 - shift;
    significand_ = static_cast<std::uint64_t>(v) << shift;
}

X87::X87(double v)
{
    const auto bits = BitCast<std::uint64_t>(v);
    negative_ = (bits >> 63) != 0;
    const auto biased = static_cast<std::int32_t>((bits >> 52) & 0x7ff);
    std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased == 0x7ff) {
        kind_ = fraction != 0 ? Kind::kNaN : Kind::kInfinity;
        return;
    }
    if (biased == 0) {
        if (fraction == 0) return;
        // Subnormal: fraction * 2^-1074.
        const int shift = std::countl_zero(fraction);
        kind_ = Kind::kFinite;
        // The top bit of the fraction sits at position 63 - shift. The smallest subnormal has
        // fraction 1, so shift is 63 and the exponent is -1074.
        exponent_ = -1074 + 63 - shift;
        significand_ = fraction << shift;
        return;
    }
    kind_ = Kind::kFinite;
    exponent_ = biased - 1023;
    // Puts the implicit leading bit in, then moves the 53 bits to the top of the 64.
    significand_ = ((std::uint64_t{1} << 52) | fraction) << 11;
}

X87 X87::Infinity(bool negative)
{
    X87 v;
    v.kind_ = Kind::kInfinity;
    v.negative_ = negative;
    return v;
}

X87 X87::NaN()
{
    X87 v;
    v.kind_ = Kind::kNaN;
    return v;
}

X87 X87::Round(bool negative, std::int32_t exponent, std::uint64_t hi, std::uint64_t lo)
{
    if (exponent < kMinExponent) {
        // Below the normal range the significand loses bits at the bottom.
        const U128 shifted = ShiftRightJamming({hi, lo}, std::int64_t{kMinExponent} - exponent);
        hi = shifted.hi;
        lo = shifted.lo;
        exponent = kMinExponent;
    }
    // lo is the part below the last kept bit, and kTop is exactly half of it; a tie goes up only
    // when hi is odd.
    if (lo > kTop || (lo == kTop && (hi & 1) != 0)) {
        if (++hi == 0) {
            // All 64 bits were ones and carried out, so the value is now the next power of two.
            hi = kTop;
            ++exponent;
        }
    }
    // Tested after rounding, because the carry above can itself push the exponent past the
    // maximum.
    if (exponent > kMaxExponent) return Infinity(negative);
    if (hi == 0) return FromParts(negative, 0, 0);
    // The stored exponent may therefore go below kMinExponent, down to -16445 when only the lowest
    // bit is left, and the operators need no special case for subnormals.
    if ((hi & kTop) == 0) {
        // A subnormal: keep it as a normalised value of the same worth.
        const int shift = std::countl_zero(hi);
        return FromParts(negative, exponent - shift, hi << shift);
    }
    return FromParts(negative, exponent, hi);
}

X87::operator double() const
{
    const std::uint64_t sign = negative_ ? kTop : 0;
    switch (kind_) {
    case Kind::kZero:
        return BitCast<double>(sign);
    case Kind::kInfinity:
        return BitCast<double>(sign | (std::uint64_t{0x7ff} << 52));
    case Kind::kNaN:
        return BitCast<double>(std::uint64_t{0x7ff8} << 48);
    case Kind::kFinite:
        break;
    }
    // The 53 bits kept, and what is left below them; a subnormal keeps fewer.
    std::int32_t exponent = exponent_;
    U128 v{significand_, 0};
    int dropped = 11;
    if (exponent < -1022) {
        dropped += -1022 - exponent;
        // At 75 the kept part is zero and the rest is below a half, so anything smaller rounds to
        // zero as well; the cap changes no result.
        if (dropped > 64 + 11) dropped = 64 + 11;
    }
    v = ShiftRightJamming(v, dropped);
    const std::uint64_t half = kTop;
    std::uint64_t kept = v.hi;
    // With exponent -1075 the shift is 64 and kept is 0: a significand of exactly kTop is a tie
    // and stays 0, anything larger gives 1, the smallest subnormal.
    if (v.lo > half || (v.lo == half && (kept & 1) != 0)) ++kept;
    if (exponent < -1022) {
        // Subnormal, or rounded up to the smallest normal: the bits are the encoding.
        return BitCast<double>(sign | kept);
    }
    // Rounding carried to 2^53, whose low bits are all zero, so the shift loses nothing.
    if (kept >> 53) {
        kept >>= 1;
        ++exponent;
    }
    if (exponent > 1023) return BitCast<double>(sign | (std::uint64_t{0x7ff} << 52));
    const auto biased = static_cast<std::uint64_t>(exponent + 1023);
    return BitCast<double>(sign | (biased << 52) | (kept & ((std::uint64_t{1} << 52) - 1)));
}

X87::operator long long() const
{
    // Magnitudes below one truncate to zero; zero, infinity and NaN also give 0.
    if (kind_ != Kind::kFinite || exponent_ < 0) return 0;
    const std::uint64_t magnitude = exponent_ >= 63 ? significand_ : significand_ >> (63 - exponent_);
    return negative_ ? static_cast<long long>(0 - magnitude) : static_cast<long long>(magnitude);
}

// The result 2 matches none of the values the comparison operators test for, so with a NaN all of
// them are false except !=.
int X87::Compare(const X87& a, const X87& b)
{
    if (a.kind_ == Kind::kNaN || b.kind_ == Kind::kNaN) return 2;
    // Zeros compare equal whatever their signs.
    if (a.kind_ == Kind::kZero) return b.kind_ == Kind::kZero ? 0 : (b.negative_ ? 1 : -1);
    if (b.kind_ == Kind::kZero) return a.negative_ ? -1 : 1;
    if (a.negative_ != b.negative_) return a.negative_ ? -1 : 1;
    // The same sign: order the magnitudes (infinity above every finite value).
    int order = 0;
    if (a.kind_ != b.kind_) {
        order = a.kind_ == Kind::kInfinity ? 1 : -1;
    } else if (a.kind_ == Kind::kFinite) {
        if (a.exponent_ != b.exponent_) {
            order = a.exponent_ < b.exponent_ ? -1 : 1;
        } else if (a.significand_ != b.significand_) {
            order = a.significand_ < b.significand_ ? -1 : 1;
        }
    }
    // Between negative values the larger magnitude is the smaller number.
    return a.negative_ ? -order : order;
}

X87 operator+(const X87& a, const X87& b)
{
    using Kind = X87::Kind;
    if (a.kind_ == Kind::kNaN || b.kind_ == Kind::kNaN) return X87::NaN();
    if (a.kind_ == Kind::kInfinity || b.kind_ == Kind::kInfinity) {
        if (a.kind_ == Kind::kInfinity && b.kind_ == Kind::kInfinity && a.negative_ != b.negative_) return X87::NaN();
        return a.kind_ == Kind::kInfinity ? a : b;
    }
    // Two zeros sum to -0 only when both are negative.
    if (b.kind_ == Kind::kZero) return a.kind_ == Kind::kZero ? X87::FromParts(a.negative_ && b.negative_, 0, 0) : a;
    if (a.kind_ == Kind::kZero) return b;
    // big has the larger magnitude.
    const bool aBigger = a.exponent_ > b.exponent_ || (a.exponent_ == b.exponent_ && a.significand_ >= b.significand_);
    const X87& big = aBigger ? a : b;
    const X87& small = aBigger ? b : a;
    // Aligns the smaller value to the larger one's exponent; what falls below the 64 bits stays in
    // lo for the rounding.
    const U128 s = ShiftRightJamming({small.significand_, 0}, std::int64_t{big.exponent_} - small.exponent_);
    std::int32_t exponent = big.exponent_;
    if (big.negative_ == small.negative_) {
        U128 sum{big.significand_ + s.hi, s.lo};
        // An unsigned sum smaller than one of its terms has wrapped.
        if (sum.hi < big.significand_) {
            // Carried out of the top: one bit more.
            sum = ShiftRightJamming(sum, 1);
            sum.hi |= kTop;
            ++exponent;
        }
        return X87::Round(big.negative_, exponent, sum.hi, sum.lo);
    }
    // Subtracts across both words: a nonzero s.lo borrows one from the high word. No borrow leaves
    // the top, since big has the larger magnitude.
    U128 difference{big.significand_ - s.hi - (s.lo != 0 ? 1 : 0), 0 - s.lo};
    if (difference.hi == 0 && difference.lo == 0) return X87::FromParts(false, 0, 0);
    // More than one leading zero arises only when the exponents differ by at most one. The
    // alignment then lost no bits, so shifting left brings up exact ones.
    const int shift = difference.hi != 0 ? std::countl_zero(difference.hi) : 64 + std::countl_zero(difference.lo);
    // Happens for 2^63 at one exponent higher minus 2^64 - 1: hi cancels fully and lo holds 2^63.
    // Shifts by 64 are undefined, hence the separate cases.
    if (shift >= 64) {
        difference = {difference.lo << (shift - 64), 0};
    } else if (shift > 0) {
        difference = {(difference.hi << shift) | (difference.lo >> (64 - shift)), difference.lo << shift};
    }
    return X87::Round(big.negative_, exponent - shift, difference.hi, difference.lo);
}

X87 operator*(const X87& a, const X87& b)
{
    using Kind = X87::Kind;
    const bool negative = a.negative_ != b.negative_;
    if (a.kind_ == Kind::kNaN || b.kind_ == Kind::kNaN) return X87::NaN();
    if (a.kind_ == Kind::kInfinity || b.kind_ == Kind::kInfinity) {
        if (a.kind_ == Kind::kZero || b.kind_ == Kind::kZero) return X87::NaN();
        return X87::Infinity(negative);
    }
    if (a.kind_ == Kind::kZero || b.kind_ == Kind::kZero) return X87::FromParts(negative, 0, 0);
    U128 p = Multiply(a.significand_, b.significand_);
    // The product lies in [2^126, 2^128).
    std::int32_t exponent = a.exponent_ + b.exponent_ + 1;
    // For 3 * 5 the exponent starts at 1 + 2 + 1 = 4 and the product is 0.46875 * 2^128, so one
    // shift gives 1.875 * 2^3 = 15.
    if ((p.hi & kTop) == 0) {
        p = {(p.hi << 1) | (p.lo >> 63), p.lo << 1};
        --exponent;
    }
    return X87::Round(negative, exponent, p.hi, p.lo);
}

X87 operator/(const X87& a, const X87& b)
{
    using Kind = X87::Kind;
    const bool negative = a.negative_ != b.negative_;
    if (a.kind_ == Kind::kNaN || b.kind_ == Kind::kNaN) return X87::NaN();
    if (a.kind_ == Kind::kInfinity) return b.kind_ == Kind::kInfinity ? X87::NaN() : X87::Infinity(negative);
    if (b.kind_ == Kind::kInfinity) return X87::FromParts(negative, 0, 0);
    if (b.kind_ == Kind::kZero) return a.kind_ == Kind::kZero ? X87::NaN() : X87::Infinity(negative);
    if (a.kind_ == Kind::kZero) return X87::FromParts(negative, 0, 0);
    // The quotient of the significands, 64 bits of it from the top, and the
    // remainder, which tells the rounding.
    std::uint64_t quotient;
    std::uint64_t remainder;
    std::int32_t exponent;
    // Both branches keep the high word below the divisor, as Divide requires, and yield a quotient
    // with its top bit set. Here the dividend is scaled by 2^64, which costs one in the exponent;
    // the other branch scales by 2^63.
    if (a.significand_ < b.significand_) {
        Divide(a.significand_, 0, b.significand_, quotient, remainder);
        exponent = a.exponent_ - b.exponent_ - 1;
    } else {
        Divide(a.significand_ >> 1, a.significand_ << 63, b.significand_, quotient, remainder);
        exponent = a.exponent_ - b.exponent_;
    }
    // Below the quotient: exactly a half, above it, below it, or nothing.
    std::uint64_t below = 0;
    if (remainder != 0) {
        // Comparing the remainder with the divisor minus the remainder avoids doubling it, which
        // could overflow. For 1 / 3 the remainder is 2^63 against 2^62, more than a half, so
        // 0xAAAAAAAAAAAAAAAA rounds up to end in B.
        const std::uint64_t other = b.significand_ - remainder;
        below = remainder == other ? kTop : (remainder > other ? kTop | 1 : 1);
    }
    return X87::Round(negative, exponent, quotient, below);
}

X87 X87::RoundToInteger(bool tiesAway) const
{
    // From exponent 63 on, the lowest significand bit is worth at least one, so there is no
    // fraction to round.
    if (kind_ != Kind::kFinite || exponent_ >= 63) return *this;
    // A negative value that rounds to zero ties-to-even gives +0, as floor
    // and a step up do; rounding away keeps the sign.
    if (exponent_ < -1) return FromParts(negative_ && tiesAway, 0, 0);
    std::uint64_t whole;
    bool up;
    if (exponent_ == -1) {
        // In [0.5, 1): a half exactly, or more.
        whole = 0;
        up = significand_ > kTop || tiesAway;
    } else {
        // For 2.5 there are 62 fraction bits, whole is 2 and the fraction is exactly half: ties to
        // even give 2, ties away give 3.
        const int fractionBits = 63 - exponent_;
        whole = significand_ >> fractionBits;
        const std::uint64_t fraction = significand_ & ((std::uint64_t{1} << fractionBits) - 1);
        const std::uint64_t half = std::uint64_t{1} << (fractionBits - 1);
        up = fraction > half || (fraction == half && (tiesAway || (whole & 1) != 0));
    }
    if (up) ++whole;
    // The constructor normalises whole again and leaves the sign positive, so the sign is set
    // afterwards.
    X87 v(static_cast<unsigned long long>(whole));
    v.negative_ = negative_ && (whole != 0 || tiesAway);
    return v;
}

}  // namespace pelmo
