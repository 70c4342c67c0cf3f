// What a WAV file written by the library holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace converter {

struct WavInfo {
    int channels = 0;
    int rate = 0;
    int bits = 0;
    std::uint32_t dataBytes = 0;
    std::vector<std::uint8_t> samples;  // the data part, when asked for
    double Seconds() const
    {
        const int frame = channels * bits / 8;
        return frame > 0 && rate > 0 ? static_cast<double>(dataBytes) / frame / rate : 0.0;
    }
};

// Reads a canonical 44-byte-header PCM WAV file, its samples only when
// withSamples is set; empty when it is none.
std::optional<WavInfo> ReadWav(const std::string& path, bool withSamples);

}  // namespace converter
