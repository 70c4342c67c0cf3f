// What the library promises its clients beyond its three entry points: the
// WAV files it writes and the most samples one may hold.  The converter, the
// editor and the tests take these from here instead of restating them.
#pragma once

#include <cstdint>

namespace pelmo {

// Samples a second of every voice the library writes (8-bit PCM).
inline constexpr std::int32_t kSampleRate = 11025;
inline constexpr std::int32_t kSampleBits = 8;

// The most data bytes the library states in a WAV header: its RIFF size,
// data bytes + 36, is kept below 2 GiB.  A longer text is cut there.
inline constexpr std::int64_t kMaxWavDataBytes = 0x7FFFFFFFLL - 36;

// The largest text the editor takes and the converter reads: 64 MiB.
inline constexpr std::int64_t kLargestTextBytes = 64LL * 1024 * 1024;

}  // namespace pelmo
