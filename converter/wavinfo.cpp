/*
 * Reads a WAV file's fixed 44-byte header and, on request, the samples after it; a file that does
 * not fit that one layout, or cannot be read, gives nullopt.
 */
#include "wavinfo.h"

#include <cstring>

#include "platform/io.h"

namespace converter {

std::optional<WavInfo> ReadWav(const std::string& path, bool withSamples)
{
    std::vector<std::uint8_t> b(44);
    platform::BinaryFile file;
    std::int64_t size = 0;
    try {
        file.OpenRead(path);
        size = file.Size();
        // Cut to the bytes really read, so a short file fails the length test below before a tag
        // is compared.
        b.resize(file.Read(b.data(), b.size()));
    } catch (const platform::EInOutError&) {
        return std::nullopt;
    }
    if (b.size() < 44 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVEfmt ", 8) != 0 ||
        std::memcmp(b.data() + 36, "data", 4) != 0)
        return std::nullopt;
    // Little-endian, taken from the highest byte down: bytes 44 AC give 0xAC44, which is 44100.
    auto le = [&](std::size_t at, int n) {
        std::uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = (v << 8) | b[at + i];
        return v;
    };
    WavInfo w;
    w.channels = static_cast<int>(le(22, 2));
    w.rate = static_cast<int>(le(24, 4));
    w.bits = static_cast<int>(le(34, 2));
    w.dataBytes = le(40, 4);
    // A further chunk after the samples is refused too, as the sizes then differ.
    if (w.dataBytes != size - 44) return std::nullopt;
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
