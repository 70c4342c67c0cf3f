/*
 * Sums the samples a text's tones need, voice by voice, and reads a WAV file back only when its
 * ids and stated data size fit the file.
 */
#include "formats/wavinfo.h"

#include "mml/pelmo_constants.h"
#include "platform/io.h"
#include "formats/wav_layout.h"

namespace formats {

void WavLength::Add(int voice, const pelmo::Tone& tone)
{
    std::int32_t& samples = samplesOfLength_[static_cast<std::size_t>(std::clamp(tone.length, 0, 100))];
    // -1 marks a length not met yet; later tones of that length reuse the first one's count.
    if (samples < 0) samples = pelmo::SampleCount(pelmo::kSampleRate, tone.lengthMs);
    frames_[voice == 0 ? 0 : 1] += samples;
    if (tone.isNote) ++notes_;
}

std::optional<WavInfo> ReadWav(const std::string& path, bool withSamples)
{
    namespace wav = formats::wav;
    std::vector<std::uint8_t> b(wav::kHeaderSize);
    platform::BinaryFile file;
    std::int64_t size = 0;
    try {
        file.OpenRead(path);
        size = file.Size();
        // Shrinks the buffer to what was read, so a file under 44 bytes fails the size test before
        // its fields are used.
        b.resize(file.Read(b.data(), b.size()));
    } catch (const platform::EInOutError&) {
        return std::nullopt;
    }
    if (b.size() < wav::kHeaderSize || !wav::IsCanonical(b.data())) return std::nullopt;
    using formats::bytes::GetLE16;
    using formats::bytes::GetLE32;
    WavInfo w;
    w.channels = static_cast<int>(GetLE16(b.data() + wav::kChannels));
    w.rate = static_cast<int>(GetLE32(b.data() + wav::kRate));
    w.bits = static_cast<int>(GetLE16(b.data() + wav::kBits));
    w.dataBytes = GetLE32(b.data() + wav::kDataSize);
    // A 1044-byte file must state 1000 data bytes; testing this first bounds the resize below by
    // the real file size.
    if (w.dataBytes != size - wav::kHeaderSize) return std::nullopt;
    if (withSamples) {
        w.samples.resize(w.dataBytes);
        try {
            if (file.Read(w.samples.data(), w.samples.size()) != w.samples.size()) return std::nullopt;
        } catch (const platform::EInOutError&) {
            return std::nullopt;
        }
    }
    return w;
}

}  // namespace formats
