// The sound-producing end of the library: the raw sample file, the sine tone
// generator, the mono WAV writer and the stereo merge.  The job's busy flag
// and the exported entry points live beside them (job.h, pelmo.h).
#pragma once

#include <cstdint>
#include <functional>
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
    // The sine in double precision, within a few units of 2^-53 of the
    // exact one, as Fill computes it.
    static double FastSine(double x);
    // How many samples Fill had to compute exactly.
    std::int64_t ExactSamples() const { return exactSamples_; }

private:
    // Fill works in runs of at most this many samples.
    static constexpr std::int32_t kRun = 256;

    void FillRun(std::uint8_t* out, std::int32_t count);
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

// Creates the raw sample file as a working file: only a leftover of ours
// under path is replaced, anything else there raises.
void OpenRaw(const std::string& path);
float MakeTone(std::int32_t rate, std::int32_t frequency, std::int32_t lengthMs, std::int32_t volume,
               std::int32_t isNote, float phase);
void CloseRaw();
// Closes the raw file quietly after a failure.
void AbandonRaw() noexcept;
// True once the current raw file holds as many samples as a WAV header can
// state: the voice ends there.
bool RawFileFull();
// Asked between blocks of the long copies; true ends them with JobStopped.
using StopRequest = std::function<bool()>;
// Raised when a stop request ends a routine; what it made is gone.
struct JobStopped {};
void ThrowIfStopped(const StopRequest& stopRequested);

// Writes the WAV file under a temporary name and gives it the WAV name only
// once it is whole; a failure leaves the WAV name as it was.
void RawToWav(const std::string& rawPath, std::int32_t rate, std::int32_t bits, std::int32_t channels);
// The WAV file of RawToWav, left under the new working name of the form
// "zoXXXX.tmp" beside it, which is returned; empty when RawToWav would
// refuse.
std::string WrapRaw(const std::string& rawPath, std::int32_t rate, std::int32_t bits, std::int32_t channels,
                    const StopRequest& stopRequested = {});
// Gives a finished working file the user's name, in one step.
void PutInPlace(const std::string& working, const std::string& name);
// Gives a working file another working name, which only a leftover of ours
// may hold already; anything else there stays and raises.
void TakeWorkingName(const std::string& working, const std::string& name);

std::int32_t WavDataSize(const std::string& path);
std::int32_t WriteStereoHeader(const std::string& srcPath, const std::string& dstPath, std::int32_t dataBytes);
// The merged file replaces first in one step; a failure leaves first as it
// was.  False when it refuses and changes nothing.
bool MixToStereo(const std::string& first, const std::string& second, const StopRequest& stopRequested = {});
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
