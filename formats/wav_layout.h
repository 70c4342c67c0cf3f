// The canonical 44-byte header of a PCM WAV file, as the library writes it
// and as the merge and the converter read it back.  Numbers are little-endian.
#pragma once

#include <cstdint>
#include <cstring>

#include "formats/byte_order.h"

namespace formats::wav {

// Offsets of the header's fields.
inline constexpr int kRiffId = 0;        // "RIFF"
inline constexpr int kRiffSize = 4;      // data bytes + 36
inline constexpr int kWaveFmtId = 8;     // "WAVEfmt " (a space at the end)
inline constexpr int kFormatLength = 16; // 16
inline constexpr int kFormatCode = 20;   // 1, PCM
inline constexpr int kChannels = 22;     // 2 bytes
inline constexpr int kRate = 24;         // 4 bytes, samples a second
inline constexpr int kByteRate = 28;     // 4 bytes
inline constexpr int kBlockAlign = 32;   // 2 bytes
inline constexpr int kBits = 34;         // 2 bytes, bits per sample
inline constexpr int kDataId = 36;       // "data"
inline constexpr int kDataSize = 40;     // 4 bytes
inline constexpr int kHeaderSize = 44;   // the samples follow

struct Format {
    std::uint32_t channels;
    std::uint32_t rate;
    std::uint32_t byteRate;
    std::uint32_t blockAlign;
    std::uint32_t bits;
};

// The 44 bytes of a header for dataBytes bytes of samples.
inline void PutHeader(std::uint8_t* header, std::uint32_t dataBytes, const Format& f)
{
    using bytes::PutLE16;
    using bytes::PutLE32;
    std::memcpy(header + kRiffId, "RIFF", 4);
    PutLE32(header + kRiffSize, dataBytes + 36);
    std::memcpy(header + kWaveFmtId, "WAVEfmt ", 8);
    PutLE32(header + kFormatLength, 16);
    PutLE16(header + kFormatCode, 1);
    PutLE16(header + kChannels, f.channels);
    PutLE32(header + kRate, f.rate);
    PutLE32(header + kByteRate, f.byteRate);
    PutLE16(header + kBlockAlign, f.blockAlign);
    PutLE16(header + kBits, f.bits);
    std::memcpy(header + kDataId, "data", 4);
    PutLE32(header + kDataSize, dataBytes);
}

// True when header holds the three ids of a canonical header.
inline bool IsCanonical(const std::uint8_t* header)
{
    return std::memcmp(header + kRiffId, "RIFF", 4) == 0 && std::memcmp(header + kWaveFmtId, "WAVEfmt ", 8) == 0 &&
           std::memcmp(header + kDataId, "data", 4) == 0;
}

}  // namespace formats::wav
