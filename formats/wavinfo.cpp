#include "wavinfo.h"


#include "platform/io.h"
#include "wav_layout.h"

namespace converter {

std::optional<WavInfo> ReadWav(const std::string& path, bool withSamples)
{
    namespace wav = pelmo::wav;
    std::vector<std::uint8_t> b(wav::kHeaderSize);
    platform::BinaryFile file;
    std::int64_t size = 0;
    try {
        file.OpenRead(path);
        size = file.Size();
        b.resize(file.Read(b.data(), b.size()));
    } catch (const platform::EInOutError&) {
        return std::nullopt;
    }
    if (b.size() < wav::kHeaderSize || !wav::IsCanonical(b.data())) return std::nullopt;
    using pelmo::bytes::GetLE16;
    using pelmo::bytes::GetLE32;
    WavInfo w;
    w.channels = static_cast<int>(GetLE16(b.data() + wav::kChannels));
    w.rate = static_cast<int>(GetLE32(b.data() + wav::kRate));
    w.bits = static_cast<int>(GetLE16(b.data() + wav::kBits));
    w.dataBytes = GetLE32(b.data() + wav::kDataSize);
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

}  // namespace converter
