// What a WAV file written by the library holds.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/tone_sink.h"

namespace formats {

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

// The length the library's WAV file of a text must have: the samples of its
// longer voice at the library's rate.
class WavLength final : public ToneSink {
public:
    WavLength() { samplesOfLength_.fill(-1); }
    void Add(int voice, const pelmo::Tone& tone) override;
    void Finish(const pelmo::Melody&) override {}
    std::size_t Notes() const override { return notes_; }
    // The samples of the longer voice (a frame holds one of each voice).
    std::int64_t Frames() const { return std::max(frames_[0], frames_[1]); }

private:
    std::int64_t frames_[2] = {0, 0};
    // The samples of each note length: the tempo is one for the whole text.
    std::array<std::int32_t, 101> samplesOfLength_;
    std::size_t notes_ = 0;
};

// Reads a canonical 44-byte-header PCM WAV file, its samples only when
// withSamples is set; empty when it is none.
std::optional<WavInfo> ReadWav(const std::string& path, bool withSamples);

}  // namespace formats
