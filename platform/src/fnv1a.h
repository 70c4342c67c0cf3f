// A short, stable name for a path of any length: FNV-1a, 64 bits.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

inline std::uint64_t Fnv1a(const std::string& text)
{
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

}  // namespace platform
