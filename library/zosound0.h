// The sound-producing end of the library: the raw sample file, the sine tone
// generator, the mono WAV writer, the stereo merge, the job's busy flag and
// the exported entry points.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/io.h"

namespace pelmo {

class Twave;

// Samples a second of every voice the library writes.
inline constexpr std::int32_t kSampleRate = 11025;
// Samples are written, raw data copied and merge inputs read in blocks of this size.
inline constexpr std::int32_t kBlockSize = 102400;
// Silence: the zero line of an 8-bit sample.
inline constexpr std::uint8_t kSilence = 127;

// 1 while a job runs, else 0.
extern std::atomic<std::uint8_t> JobRunning;
// The worker of the running job; null when none runs.
extern Twave* CurrentJob;

// The raw sample file of the voice being synthesised.
extern platform::BinaryFile RawFile;

// The largest data part a WAV header can state truthfully: a voice's raw file
// never grows past it, and a merge never states more.  Tests lower it.
inline constexpr std::int64_t kMaxDataBytes = 0x7FFFFFFFLL - 36;
extern std::int64_t DataByteLimit;
// True once the current raw file has reached DataByteLimit: the voice ends.
bool RawFileFull();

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

    long double x_;
    long double quotient_;
    double sineMargin_;
    std::int32_t volume_;
    bool isNote_;
    std::int64_t j_ = 0;
    double current_;
    double previousSine_;
    bool silent_ = false;
    std::int64_t exactSamples_ = 0;
};

void OpenRaw(const std::string& path);
float MakeTone(std::int32_t rate, std::int32_t frequency, std::int32_t lengthMs, std::int32_t volume,
               std::int32_t isNote, float phase);
void CloseRaw();
// Closes the raw file quietly after a failure.
void AbandonRaw() noexcept;
void RawToWav(const std::string& rawPath, std::int32_t rate, std::int32_t bits, std::int32_t channels);

std::int32_t WavDataSize(const std::string& path);
std::int32_t WriteStereoHeader(const std::string& srcPath, const std::string& dstPath, std::int32_t dataBytes);
void MixToStereo(const std::string& first, const std::string& second);
// The temporary file a merge into first is written to, in first's folder.
std::string MergeTempPath(const std::string& first);

// Ends the bookkeeping of job, if it is still the current one: clears
// JobRunning and CurrentJob under the lock that zostop takes.
void EndJob(Twave* job);

}  // namespace pelmo
