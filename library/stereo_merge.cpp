#include "library/stereo_merge.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/io.h"
#include "platform/paths.h"
#include "library/job_files.h"
#include "formats/wav_layout.h"

namespace pelmo {

namespace path = platform::path;
namespace wav = formats::wav;
namespace bytes = formats::bytes;

namespace {

// Merge inputs are read in blocks of this size.
constexpr std::int32_t kBlockSize = 102400;
// Silence: the zero line of an 8-bit sample.
constexpr std::uint8_t kSilence = 127;

}  // namespace

namespace {

// Assembles the two-channel header for a data part of dataBytes bytes, with
// the format taken from the mono file srcPath; returns srcPath's bits per sample.
std::uint32_t StereoHeader(const std::string& srcPath, std::int32_t dataBytes, std::uint8_t (&header)[wav::kHeaderSize])
{
    platform::BinaryFile src;
    src.OpenReadNoLink(srcPath);
    // The fields from the rate to the bits per sample, at their fixed offsets.
    std::uint8_t source[wav::kHeaderSize];
    src.Seek(wav::kRate);
    src.ReadExact(source + wav::kRate, wav::kDataId - wav::kRate);
    src.Close();

    // Rate and width as the first input has them; byte rate and block
    // alignment doubled for two channels.
    using bytes::GetLE16;
    using bytes::GetLE32;
    const std::uint32_t bits = GetLE16(source + wav::kBits);
    wav::PutHeader(header, static_cast<std::uint32_t>(dataBytes),
                   {2, GetLE32(source + wav::kRate), GetLE32(source + wav::kByteRate) * 2,
                    (GetLE16(source + wav::kBlockAlign) * 2) & 0xFFFF, bits});
    return bits;
}

}  // namespace

std::int32_t WriteStereoHeader(const std::string& srcPath, const std::string& dstPath, std::int32_t dataBytes)
{
    if (!platform::FileExists(srcPath)) return 0;
    if (path::SameName(srcPath, dstPath)) return 0;

    std::uint8_t header[wav::kHeaderSize];
    const std::uint32_t bits = StereoHeader(srcPath, dataBytes, header);
    platform::BinaryFile dst;
    dst.CreateWorking(dstPath);
    try {
        dst.Write(header, sizeof header);
        dst.Close();
    } catch (...) {
        dst.CloseQuietly();
        platform::RemoveFile(dstPath);
        throw;
    }
    // At most 16 bits wide, so the value fits.
    return static_cast<std::int32_t>(bits);
}

std::string MergeTempPath(const std::string& first)
{
    return path::FolderWithSeparator(first) + kMergedWav;
}

bool MixToStereo(const std::string& first, const std::string& second, const StopRequest& stopRequested,
                 std::int64_t dataByteLimit)
{
    if (!platform::FileExists(first) || !platform::FileExists(second)) return false;
    if (path::SameName(first, second)) return false;
    const std::string temp = MergeTempPath(first);
    // Merging into one of its own inputs would destroy it.
    if (path::SameName(temp, first) || path::SameName(temp, second)) return false;

    const std::int32_t len1 = WavDataSize(first);
    const std::int32_t len2 = WavDataSize(second);
    // Each side is cut where the merged header could no longer state the size.
    const std::int64_t perSide = std::min(dataByteLimit, kMaxWavDataBytes) / 2;
    std::int64_t left1 = std::min<std::int64_t>(len1, perSide);
    std::int64_t left2 = std::min<std::int64_t>(len2, perSide);
    const auto dataBytes = static_cast<std::int32_t>(2 * std::max(left1, left2));

    std::uint8_t header[wav::kHeaderSize];
    // Any width but 16 bits, 0 included, merges byte by byte.
    const bool wide = StereoHeader(first, dataBytes, header) == 16;
    const std::uint8_t fill = wide ? 0 : kSilence;

    platform::BinaryFile out, in1, in2;
    out.CreateWorking(temp);
    try {
        out.Write(header, sizeof header);
        in1.OpenReadNoLink(first);
        in1.Seek(in1.Size() - len1);
        in2.OpenReadNoLink(second);
        in2.Seek(in2.Size() - len2);

        std::vector<std::uint8_t> block1(kBlockSize), block2(kBlockSize), merged(2 * kBlockSize);
        while (left1 > 0 || left2 > 0) {
            ThrowIfStopped(stopRequested);
            const auto want1 = static_cast<std::size_t>(std::min<std::int64_t>(left1, kBlockSize));
            const auto want2 = static_cast<std::size_t>(std::min<std::int64_t>(left2, kBlockSize));
            // An input that shrank meanwhile gives fill values, so the header stays true.
            const std::size_t got1 = want1 ? in1.Read(block1.data(), want1) : 0;
            const std::size_t got2 = want2 ? in2.Read(block2.data(), want2) : 0;
            std::memset(merged.data(), fill, merged.size());
            if (wide) {
                for (std::size_t i = 0; i < got1 / 2; ++i) {
                    merged[4 * i] = block1[2 * i];
                    merged[4 * i + 1] = block1[2 * i + 1];
                }
                for (std::size_t i = 0; i < got2 / 2; ++i) {
                    merged[4 * i + 2] = block2[2 * i];
                    merged[4 * i + 3] = block2[2 * i + 1];
                }
            } else {
                for (std::size_t i = 0; i < got1; ++i) merged[2 * i] = block1[i];
                for (std::size_t i = 0; i < got2; ++i) merged[2 * i + 1] = block2[i];
            }
            out.Write(merged.data(), 2 * std::max(want1, want2));
            left1 -= static_cast<std::int64_t>(want1);
            left2 -= static_cast<std::int64_t>(want2);
        }
        in1.Close();
        in2.Close();
        out.Close();
        // One step: there is never a moment without a file under first.
        platform::RenameOver(temp, first);
    } catch (...) {
        out.CloseQuietly();
        platform::RemoveFile(temp);
        throw;
    }
    return true;
}

}  // namespace pelmo
