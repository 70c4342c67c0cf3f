// The sound-producing end of the library: the raw sample file, the sine tone
// generator, the mono WAV writer and the stereo merge.  The job's busy flag
// and the exported entry points live beside them (job.h, pelmo.h).
#pragma once

#include <cstdint>
#include <string>

#include "pelmo_constants.h"

namespace pelmo {

// Computes the samples of one tone: the phase in extended precision, the
// sine of each sample's phase rounded to a double, the value rounded half to
// even.  Samples are produced in runs of any length.
//
// FillExact computes every sine in extended precision.  Fill gives the very
// same bytes far faster: it decides each sample from a double-precision sine,
// whose distance from the exact one is far below kSineErrorBound, and falls
// back to the exact sine only where that bound leaves the sample's rounding
// (or a rest's zero-crossing test) in doubt.
class ToneWave {
public:
    // How far a double-precision sine may lie from the exact one.
    static constexpr double kSineErrorBound = 0x1p-40;

    // sineErrorBound may only be raised: tests raise it to make the exact
    // decisions common.
    ToneWave(std::int32_t rate, std::int32_t frequency, std::int32_t volume, bool isNote, float phase,
             double sineErrorBound = kSineErrorBound);
    void Fill(std::uint8_t* out, std::int32_t count);
    void FillExact(std::uint8_t* out, std::int32_t count);
    // The phase of the last sample produced, or the start phase before any.
    double Phase() const { return current_; }
    // How many samples Fill had to compute exactly.
    std::int64_t ExactSamples() const { return exactSamples_; }

private:
    double NextPhase();
    static double ExactSine(double phase);
    std::uint8_t Sample(double sine) const;

    long double startPhase_;
    // rate / frequency, the length of one turn of the wave in samples.
    long double samplesPerTurn_;
    double sineMargin_;
    std::int32_t volume_;
    bool isNote_;
    // The samples produced so far; the next one is number samplesDone_ + 1.
    std::int64_t samplesDone_ = 0;
    double current_;
    double previousSine_;
    bool silent_ = false;
    std::int64_t exactSamples_ = 0;
};

// Creates the raw sample file, or empties a plain file of that name; a link
// under path is refused.
void OpenRaw(const std::string& path);
float MakeTone(std::int32_t rate, std::int32_t frequency, std::int32_t lengthMs, std::int32_t volume,
               std::int32_t isNote, float phase);
void CloseRaw();
// Closes the raw file quietly after a failure.
void AbandonRaw() noexcept;
// True once the current raw file holds as many samples as a WAV header can
// state: the voice ends there.
bool RawFileFull();
// Writes the WAV file under a temporary name and gives it the WAV name only
// once it is whole; a failure leaves the WAV name as it was.
void RawToWav(const std::string& rawPath, std::int32_t rate, std::int32_t bits, std::int32_t channels);

std::int32_t WavDataSize(const std::string& path);
std::int32_t WriteStereoHeader(const std::string& srcPath, const std::string& dstPath, std::int32_t dataBytes);
// The merged file replaces first in one step; a failure leaves first as it was.
void MixToStereo(const std::string& first, const std::string& second);
// The temporary file a merge into first is written to, in first's folder.
std::string MergeTempPath(const std::string& first);

// Lowers the largest data part that a voice or a merge writes for as long as
// it lives, and restores the limit after (tests reach it with small files).
class DataByteLimitGuard {
public:
    explicit DataByteLimitGuard(std::int64_t limit);
    ~DataByteLimitGuard();
    DataByteLimitGuard(const DataByteLimitGuard&) = delete;
    DataByteLimitGuard& operator=(const DataByteLimitGuard&) = delete;

private:
    std::int64_t saved_;
};

}  // namespace pelmo
