// Plays the samples of a WAV file on the default audio output.
#pragma once

#include <atomic>
#include <string>

#include "wavinfo.h"

namespace converter {

// Plays w to its end, or until stop becomes true.  Shows the elapsed and the
// total time on standard error when it is a terminal.  False, with a message
// in error, when no audio output can be opened.
bool Play(const WavInfo& w, const std::atomic<bool>& stop, std::string& error);

}  // namespace converter
