// The WAV writer: a voice's raw sample file wrapped in a WAV header under a
// working name, and the steps that give working files their names.  Also
// the largest data part a WAV header states, and the stop request the long
// copies ask.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace pelmo {

// The largest data part a voice or a merge writes now: the size limit
// (pelmo_constants.h), or less under a DataByteLimitGuard.
std::int64_t DataByteLimit();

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
// Gives a working file another working name, which only a leftover of ours
// may hold already; anything else there stays and raises.
void TakeWorkingName(const std::string& working, const std::string& name);

// The size of the data part of the WAV file at path, as the merge finds it:
// what follows the first "data"; 0 when there is no such file.
std::int32_t WavDataSize(const std::string& path);

}  // namespace pelmo
