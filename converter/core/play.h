// Plays the samples of a WAV file on the default audio output.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "wavinfo.h"

namespace converter {

using formats::ReadWav;
using formats::WavInfo;

// Plays w to its end, or until stop becomes true; a stop silences the output
// at once.  Shows the elapsed and the total time on standard error when it is
// a terminal, and hands them (in seconds) to progress, when given, as they
// change.  False, with a message in error, when no audio output can be opened.
bool Play(const WavInfo& w, const std::atomic<bool>& stop, std::string& error,
          const std::function<void(double played, double total)>& progress = {});

}  // namespace converter
