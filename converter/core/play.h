// Plays samples on the default audio output as they come.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "converter/core/sample_stream.h"
#include "formats/wavinfo.h"

namespace converter {

using formats::ReadWav;
using formats::WavInfo;

// How far playing has got, in seconds: what the device has played of the
// stream, and the stream's whole length.
using PlayProgress = std::function<void(double played, double total)>;

// Plays the stream's samples as they come, to their end, until stop becomes
// true, or until the stream fails; a stop or a failure silences the output at
// once.  While the samples are late the output waits for them.  Shows the
// time played and the total on standard error when it is a terminal, and
// hands them to progress, when given, as they change.  False, with a message
// in error, when no audio output can be opened or it fails.
bool Play(SampleStream& samples, const std::atomic<bool>& stop, std::string& error, const PlayProgress& progress = {});

// Plays the samples of a WAV file (8-bit) as Play does.
inline bool Play(const WavInfo& w, const std::atomic<bool>& stop, std::string& error, const PlayProgress& progress = {})
{
    SampleStream whole = SampleStream::Holding(w.channels, w.samples, w.rate);
    return Play(whole, stop, error, progress);
}

}  // namespace converter
