// Reading and writing unsigned integers of a fixed byte order.  The WAV file
// is little-endian; the ringtone and MIDI files are big-endian.  Every file
// format of pelmo goes through these, so each order is written once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace formats::bytes {

// Little-endian, the low byte first.
inline void PutLE(std::uint8_t* at, std::uint32_t value, int count)
{
    // The cast keeps the low 8 bits, which is the byte wanted.
    for (int i = 0; i < count; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}
inline std::uint32_t GetLE(const std::uint8_t* at, int count)
{
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = (value << 8) | at[i];
    return value;
}
inline void PutLE16(std::uint8_t* at, std::uint32_t value) { PutLE(at, value, 2); }
inline void PutLE32(std::uint8_t* at, std::uint32_t value) { PutLE(at, value, 4); }
inline std::uint32_t GetLE16(const std::uint8_t* at) { return GetLE(at, 2); }
inline std::uint32_t GetLE32(const std::uint8_t* at) { return GetLE(at, 4); }

// Big-endian, the high byte first.
inline void PutBE(std::uint8_t* at, std::uint32_t value, int count)
{
    for (int i = 0; i < count; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * (count - 1 - i)));
}
inline std::uint32_t GetBE(const std::uint8_t* at, int count)
{
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = (value << 8) | at[i];
    return value;
}
inline std::uint32_t GetBE16(const std::uint8_t* at) { return GetBE(at, 2); }
inline std::uint32_t GetBE32(const std::uint8_t* at) { return GetBE(at, 4); }

// Appending to a growing byte string.
inline void AppendLE(std::vector<std::uint8_t>& out, std::uint32_t value, int count)
{
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(count));
    PutLE(out.data() + at, value, count);
}
inline void AppendBE(std::vector<std::uint8_t>& out, std::uint32_t value, int count)
{
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(count));
    PutBE(out.data() + at, value, count);
}

}  // namespace formats::bytes
