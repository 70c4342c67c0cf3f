// Plays samples on the default audio output as they come.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "converter/core/messages.h"
#include "converter/core/sample_stream.h"
#include "formats/wavinfo.h"

namespace converter {

using formats::ReadWav;
using formats::WavInfo;

// How far playing has got, in seconds: what the device has played of the
// stream, and the stream's whole length.
using PlayProgress = std::function<void(double played, double total)>;

// Why the sound could not be played: no audio output could be opened, or
// the output failed while it played.
struct PlayFailure {
    bool noOutput = true;
    // Why, when it is known: the system's own words, or ours.
    Message why;
    // The whole reason, as the terminal tells it.
    Message Told() const;
};

// The time played and the whole length, as the terminal shows them while
// playing ("  1.5 s / 3.0 s"), in the user's language.
std::string TimePlayed(double played, double total);

// Plays the stream's samples as they come, to their end, until stop becomes
// true, or until the stream fails; a stop or a failure silences the output at
// once.  While the samples are late the output waits for them.  Shows the
// time played and the total on standard error when it is a terminal, and
// hands them to progress, when given, as they change.  False, with the
// reason in failure, when no audio output can be opened or it fails.
bool Play(SampleStream& samples, const std::atomic<bool>& stop, PlayFailure& failure, const PlayProgress& progress = {});

// Plays the samples of a WAV file (8-bit) as Play does.
inline bool Play(const WavInfo& w, const std::atomic<bool>& stop, PlayFailure& failure, const PlayProgress& progress = {})
{
    SampleStream whole = SampleStream::Holding(w.channels, w.samples, w.rate);
    return Play(whole, stop, failure, progress);
}

}  // namespace converter
