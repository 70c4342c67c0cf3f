// The tone generator: the samples of one sine tone, 8-bit, computed in
// extended precision and produced in runs of any length.
#pragma once

#include <cstdint>

#include "mml/xfloat.h"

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
    // Goes on by count samples as Fill would, without producing them: a
    // note's phase is computed straight from the sample's number, so a note
    // is passed over at once; a rest is followed up to its zero crossing.
    void Skip(std::int64_t count);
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
    // The phase of sample number j, as NextPhase computes it.
    double PhaseOf(std::int64_t j) const;
    static double ExactSine(double phase);
    std::uint8_t Sample(double sine) const;

    xfloat startPhase_;
    // rate / frequency, the length of one turn of the wave in samples.
    xfloat samplesPerTurn_;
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

}  // namespace pelmo
