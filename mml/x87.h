// The x87 80-bit extended format in software: a sign, a 15-bit exponent and
// a 64-bit significand with its leading bit, every result rounded to nearest,
// ties to even, as the x87 unit rounds at its 64-bit precision.  It gives the
// very same values as the hardware type for the operations the synthesis
// uses, on processors and compilers whose long double is another format.
#pragma once

#include <cstdint>

namespace pelmo {

class X87 {
public:
    constexpr X87() = default;
    // Integers of up to 64 bits and floats convert exactly.
    X87(int v) : X87(static_cast<long long>(v)) {}
    X87(unsigned v) : X87(static_cast<unsigned long long>(v)) {}
    X87(long v) : X87(static_cast<long long>(v)) {}
    X87(unsigned long v) : X87(static_cast<unsigned long long>(v)) {}
    X87(long long v);
    X87(unsigned long long v);
    X87(double v);
    X87(float v) : X87(static_cast<double>(v)) {}

    // A finite value sign * significand * 2^(exponent - 63); the significand
    // has its top bit set (0 for zero).
    static constexpr X87 FromParts(bool negative, std::int32_t exponent, std::uint64_t significand)
    {
        X87 v;
        v.kind_ = significand == 0 ? Kind::kZero : Kind::kFinite;
        v.negative_ = negative;
        v.exponent_ = exponent;
        v.significand_ = significand;
        return v;
    }
    static X87 Infinity(bool negative);
    static X87 NaN();

    // Rounded to nearest, ties to even.
    explicit operator double() const;
    explicit operator float() const { return static_cast<float>(static_cast<double>(*this)); }
    // Toward zero, as a cast does; the value must fit.
    explicit operator long long() const;
    explicit operator int() const { return static_cast<int>(static_cast<long long>(*this)); }
    explicit operator long() const { return static_cast<long>(static_cast<long long>(*this)); }

    friend X87 operator+(const X87& a, const X87& b);
    friend X87 operator-(const X87& a, const X87& b) { return a + (-b); }
    friend X87 operator*(const X87& a, const X87& b);
    friend X87 operator/(const X87& a, const X87& b);
    X87 operator-() const
    {
        X87 v = *this;
        v.negative_ = !v.negative_;
        return v;
    }
    X87& operator+=(const X87& b) { return *this = *this + b; }
    X87& operator-=(const X87& b) { return *this = *this - b; }
    X87& operator*=(const X87& b) { return *this = *this * b; }
    X87& operator/=(const X87& b) { return *this = *this / b; }

    friend bool operator==(const X87& a, const X87& b) { return Compare(a, b) == 0; }
    friend bool operator!=(const X87& a, const X87& b) { return !(a == b); }
    friend bool operator<(const X87& a, const X87& b) { return Compare(a, b) == -1; }
    friend bool operator>(const X87& a, const X87& b) { return Compare(a, b) == 1; }
    friend bool operator<=(const X87& a, const X87& b) { return b > a || a == b; }
    friend bool operator>=(const X87& a, const X87& b) { return a > b || a == b; }

    // The nearest integer, ties to even; ties away from zero.
    friend X87 RoundHalfEven(const X87& v) { return v.RoundToInteger(false); }
    friend X87 RoundHalfAway(const X87& v) { return v.RoundToInteger(true); }

    bool IsNaN() const { return kind_ == Kind::kNaN; }
    bool Negative() const { return negative_; }
    std::int32_t Exponent() const { return exponent_; }
    std::uint64_t Significand() const { return significand_; }

private:
    enum class Kind : std::uint8_t { kZero, kFinite, kInfinity, kNaN };

    // -1, 0, 1, or 2 when either is not a number.
    static int Compare(const X87& a, const X87& b);
    X87 RoundToInteger(bool tiesAway) const;
    // Rounds the 128-bit significand hi:lo (top bit set), worth
    // hi:lo * 2^(exponent - 127), to the format.
    static X87 Round(bool negative, std::int32_t exponent, std::uint64_t hi, std::uint64_t lo);

    Kind kind_ = Kind::kZero;
    bool negative_ = false;
    std::int32_t exponent_ = 0;
    std::uint64_t significand_ = 0;
};

X87 RoundHalfEven(const X87& v);
X87 RoundHalfAway(const X87& v);

}  // namespace pelmo
