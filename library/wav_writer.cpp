#include "library/wav_writer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "mml/pelmo_constants.h"
#include "platform/io.h"
#include "platform/paths.h"
#include "platform/working_files.h"
#include "formats/wav_layout.h"

namespace pelmo {

namespace path = platform::path;
namespace wav = formats::wav;

namespace {

// Raw data is copied and WAV files are searched in blocks of this size.
constexpr std::int32_t kBlockSize = 102400;

bool IsWavExtension(const std::string& p)
{
    return path::LowerAZ(path::ExtractFileExt(p)) == ".wav";
}

// Creates a new file in folder (which ends in a separator) under a name of
// the form "zoXXXX.tmp", never taken from a file that exists: a name whose
// extension no text's WAV or raw file can have, so that it is never the
// output of any text, and one that replaces nothing.  Returns its path.
std::string CreateTemporary(const std::string& folder, platform::BinaryFile& file)
{
    static std::atomic<std::uint32_t> counter{0};
    const auto seed = static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    for (int attempt = 0;; ++attempt) {
        char name[16];
        std::snprintf(name, sizeof name, "zo%04X.tmp", (seed + counter++ * 40503u) & 0xFFFFu);
        if (file.CreateNewWorking(folder + name)) return folder + name;
        if (attempt == 100) throw platform::EInOutError(platform::ErrorKind::NameTaken, folder + name, "cannot create");
    }
}

}  // namespace

void ThrowIfStopped(const StopRequest& stopRequested)
{
    if (stopRequested && stopRequested()) throw JobStopped{};
}

std::string WrapRaw(const std::string& rawPath, std::int32_t rate, std::int32_t bits, std::int32_t channels,
                    const StopRequest& stopRequested, std::int64_t dataByteLimit)
{
    const std::string wavPath = path::ChangeFileExt(rawPath, ".wav");
    if (!platform::FileExists(rawPath) || IsWavExtension(rawPath)) return "";

    platform::BinaryFile raw;
    raw.OpenReadNoLink(rawPath);
    const auto n = static_cast<std::uint32_t>(std::min({raw.Size(), dataByteLimit, kMaxWavDataBytes}));

    std::uint8_t header[wav::kHeaderSize];
    const std::int32_t align = bits * channels / 8;
    // The channel count is written as its low byte followed by a zero byte.
    wav::PutHeader(header, n,
                   {static_cast<std::uint8_t>(channels), static_cast<std::uint32_t>(rate),
                    static_cast<std::uint32_t>(align * rate), static_cast<std::uint32_t>(align),
                    static_cast<std::uint32_t>(bits)});

    platform::BinaryFile wav;
    const std::string temp = CreateTemporary(path::FolderWithSeparator(wavPath), wav);
    try {
        wav.Write(header, sizeof header);
        std::vector<std::uint8_t> block(kBlockSize);
        for (std::uint32_t left = n; left > 0;) {
            ThrowIfStopped(stopRequested);
            const std::size_t got = raw.Read(block.data(), std::min<std::uint32_t>(left, kBlockSize));
            if (got == 0) throw platform::EInOutError(platform::ErrorKind::ShortRead, rawPath, "cannot read");
            wav.Write(block.data(), got);
            left -= static_cast<std::uint32_t>(got);
        }
        wav.Close();
        raw.Close();
    } catch (...) {
        wav.CloseQuietly();
        platform::RemoveFile(temp);
        throw;
    }
    return temp;
}

void RawToWav(const std::string& rawPath, std::int32_t rate, std::int32_t bits, std::int32_t channels)
{
    // The WAV file takes its name only when it is whole: until then a WAV
    // file from before stays as it was.
    const std::string temp = WrapRaw(rawPath, rate, bits, channels);
    if (temp.empty()) return;
    try {
        platform::PutInPlace(temp, path::ChangeFileExt(rawPath, ".wav"));
    } catch (...) {
        platform::RemoveFile(temp);
        throw;
    }
}

void TakeWorkingName(const std::string& working, const std::string& name)
{
    // Only a leftover of ours gives way.
    if (!platform::ClearLeftover(name)) throw platform::EInOutError(platform::ErrorKind::NameTaken, name, "cannot create");
    platform::RenameOver(working, name);
}

std::int32_t WavDataSize(const std::string& p)
{
    if (!platform::FileExists(p)) return 0;
    platform::BinaryFile f;
    f.OpenReadNoLink(p);
    const std::int64_t n = f.Size();
    std::int32_t result = 0;
    if (n >= 8) {
        // The first "data" that starts at an offset from 0 to n - 8 wins.
        std::vector<std::uint8_t> block(kBlockSize + 3);
        std::int64_t base = 0;  // file offset of block[0]
        std::size_t have = 0;
        bool found = false;
        while (!found) {
            const std::size_t got = f.Read(block.data() + have, kBlockSize);
            have += got;
            for (std::size_t i = 0; i + 4 <= have; ++i) {
                if (base + static_cast<std::int64_t>(i) > n - 8) break;
                if (std::memcmp(block.data() + i, "data", 4) == 0) {
                    result = static_cast<std::int32_t>(std::min<std::int64_t>(n - (base + i) - 8, 0x7FFFFFFF));
                    found = true;
                    break;
                }
            }
            if (got == 0) break;
            // Keep the last three bytes: a "data" may straddle two blocks.
            const std::size_t keep = std::min<std::size_t>(have, 3);
            std::memmove(block.data(), block.data() + have - keep, keep);
            base += static_cast<std::int64_t>(have - keep);
            have = keep;
        }
    }
    f.Close();
    return result;
}

}  // namespace pelmo
