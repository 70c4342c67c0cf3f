// The check every WAV file the library leaves behind must pass: its header
// states the file's true size.  Free of the test framework, so that the fuzz
// targets share it with the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/byte_order.h"
#include "formats/wav_layout.h"

namespace testutil {

// Empty when the RIFF size and the data size of the header match the file's
// size; otherwise what is wrong.
inline std::string WavSizeError(const std::vector<std::uint8_t>& file)
{
    namespace wav = formats::wav;
    const std::size_t size = file.size();
    if (size < static_cast<std::size_t>(wav::kHeaderSize)) return "only " + std::to_string(size) + " bytes, no header";
    const std::uint32_t riff = formats::bytes::GetLE32(file.data() + wav::kRiffSize);
    const std::uint32_t data = formats::bytes::GetLE32(file.data() + wav::kDataSize);
    std::string error;
    if (riff != size - 8) error += "RIFF size " + std::to_string(riff) + " for " + std::to_string(size) + " bytes; ";
    if (data != size - wav::kHeaderSize)
        error += "data size " + std::to_string(data) + " for " + std::to_string(size) + " bytes; ";
    return error;
}

}  // namespace testutil
