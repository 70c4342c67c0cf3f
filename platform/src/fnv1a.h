// A short, stable name for a path of any length: FNV-1a, 64 bits.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

namespace platform {

// Each character counts with its unsigned value: bytes of a narrow string,
// UTF-16 units of a wide one.
template <typename Char>
std::uint64_t Fnv1a(const std::basic_string<Char>& text)
{
    std::uint64_t h = 14695981039346656037ull;
    for (Char c : text) {
        h ^= static_cast<std::make_unsigned_t<Char>>(c);
        h *= 1099511628211ull;
    }
    return h;
}

}  // namespace platform
