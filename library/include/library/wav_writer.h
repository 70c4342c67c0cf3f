// The WAV writer: a voice's raw sample file wrapped in a WAV header under a
// working name, and the steps that give working files their names.  Also
// the stop request the long copies ask.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "mml/pelmo_constants.h"

namespace pelmo {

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
// refuse.  The data part holds at most dataByteLimit bytes of the raw file
// (never more than a WAV header can state).
std::string WrapRaw(const std::string& rawPath, std::int32_t rate, std::int32_t bits, std::int32_t channels,
                    const StopRequest& stopRequested = {}, std::int64_t dataByteLimit = kMaxWavDataBytes);
// Gives a working file another working name, which only a leftover of ours
// may hold already; anything else there stays and raises.
void TakeWorkingName(const std::string& working, const std::string& name);

// The size of the data part of the WAV file at path, as the merge finds it:
// what follows the first "data"; 0 when there is no such file.
std::int32_t WavDataSize(const std::string& path);

}  // namespace pelmo
