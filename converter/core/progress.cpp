#include "progress.h"

#include <algorithm>

#include "mml_reader.h"
#include "pelmo_constants.h"
#include "platform/io.h"
#include "platform/paths.h"
#include "text_names.h"

namespace converter {

namespace {

// The library's sample rate.
constexpr std::int32_t kRate = pelmo::kSampleRate;

}  // namespace

ConversionProgress::ConversionProgress(const std::string& textPath, const std::string& wavPath)
{
    namespace path = platform::path;
    // The library's working files: the first voice's raw samples beside the
    // WAV file, the second voice's under a fixed name in the text's folder,
    // and the two-channel file the merge writes before it takes the WAV
    // file's name.
    raw1_ = path::ChangeFileExt(wavPath, ".dat");
    raw2_ = path::FolderWithSeparator(textPath) + pelmo::kSecondVoiceRaw;
    merged_ = path::FolderWithSeparator(wavPath) + pelmo::kMergedWav;
    try {
        std::int64_t samples[2] = {0, 0};
        pelmo::MemorySource text(platform::ReadWholeFile(textPath));
        pelmo::ReadVoices(text, [&](int voice, const pelmo::Tone& tone) {
            samples[voice == 0 ? 0 : 1] += std::max(pelmo::SampleCount(kRate, tone.lengthMs), 0);
        });
        first_ = samples[0];
        second_ = samples[1];
    } catch (const platform::EInOutError&) {
        first_ = -1;
    }
}

double ConversionProgress::Sample()
{
    if (first_ < 0) return -1;
    // The merge writes two bytes for each sample of the longer voice, and
    // far faster than the voices are made: it counts for a quarter of them.
    const std::int64_t mergeWork = second_ > 0 ? std::max(first_, second_) / 2 : 0;
    const std::int64_t total = first_ + second_ + mergeWork;
    if (total <= 0) return best_;

    const std::int64_t raw1 = platform::FileSize(raw1_);
    const std::int64_t raw2 = second_ > 0 ? platform::FileSize(raw2_) : -1;
    const std::int64_t merged = second_ > 0 ? platform::FileSize(merged_) : -1;
    seenRaw1_ = seenRaw1_ || raw1 >= 0;
    firstDone_ = firstDone_ || (seenRaw1_ && raw1 < 0) || raw2 >= 0 || merged >= 0;
    seenRaw2_ = seenRaw2_ || raw2 >= 0;

    std::int64_t done = firstDone_ ? first_ : std::max<std::int64_t>(raw1, 0);
    if (firstDone_ && second_ > 0) {
        if (merged >= 0)
            done += second_ + std::min(merged / 4, mergeWork);
        else if (raw2 >= 0)
            done += std::min(raw2, second_);
        else if (seenRaw2_)
            done += second_;
    }
    best_ = std::max(best_, std::min(1.0, static_cast<double>(done) / static_cast<double>(total)));
    return best_;
}

}  // namespace converter
