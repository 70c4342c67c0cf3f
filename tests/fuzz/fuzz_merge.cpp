// Fuzz target: the stereo merge on arbitrary input files.  Whatever the
// inputs hold, a merged file's header must state its true size.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/io.h"
#include "tests/wav_check.h"
#include "library/stereo_merge.h"
#include "library/tone_generator.h"
#include "library/voice_samples.h"
#include "library/wav_writer.h"

namespace {

namespace fs = std::filesystem;

// Aborts instead of using assert, so the checks also hold in builds with NDEBUG, and the fuzzer
// records the input as a crash.
void Require(bool ok)
{
    if (!ok) std::abort();
}

const fs::path& Folder()
{
    // Built once per process; the process id in the name keeps fuzzers running in parallel out of
    // each other's files.
    static const fs::path folder = [] {
        fs::path p = fs::temp_directory_path() / ("pelmo-fuzz-merge-" + std::to_string(getpid()));
        fs::create_directories(p);
        return p;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::size_t rest = size - 1;
    // The first byte sets the share of the rest that goes to the first file: 128 with 100 bytes
    // left gives 50 and 50. Even 255 gives 99, so the second file gets at least one byte unless
    // nothing is left.
    const std::size_t split = data[0] * rest / 256;
    const std::string first = (Folder() / "a.wav").string();
    const std::string second = (Folder() / "b.wav").string();
    platform::WriteWholeFile(first, data + 1, split);
    platform::WriteWholeFile(second, data + 1 + split, rest - split);

    const std::int32_t len1 = pelmo::WavDataSize(first);
    const std::int32_t len2 = pelmo::WavDataSize(second);
    Require(len1 >= 0 && len2 >= 0);
    // The test for 8 comes first because split - 8 is unsigned and would wrap.
    Require(split < 8 ? len1 == 0 : static_cast<std::size_t>(len1) <= split - 8);
    try {
        pelmo::MixToStereo(first, second);
    } catch (const platform::EInOutError&) {
        // A first input too short for its format fields: nothing is merged.
        Require(split < 36);
        Require(!fs::exists(Folder() / "zoplus.wav"));
        return 0;
    }
    // The merged file takes the first input's name.
    const auto merged = platform::ReadWholeFile(first);
    // The shorter voice is filled up to the longer: lengths 3 and 5 give 44 + 10 bytes.
    Require(merged.size() == 44 + 2 * static_cast<std::size_t>(std::max(len1, len2)));
    Require(testutil::WavSizeError(merged).empty());
    Require(!fs::exists(Folder() / "zoplus.wav"));
    return 0;
}
