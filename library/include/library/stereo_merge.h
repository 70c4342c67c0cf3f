// The stereo merge: two mono WAV files of one text, the first voice left and
// the second right, made one two-channel file in place of the first.
#pragma once

#include <cstdint>
#include <string>

#include "library/wav_writer.h"

namespace pelmo {

std::int32_t WriteStereoHeader(const std::string& srcPath, const std::string& dstPath, std::int32_t dataBytes);
// The merged file replaces first in one step; a failure leaves first as it
// was.  False when it refuses and changes nothing.  Each side is cut where
// the merged data part would pass dataByteLimit bytes (never more than a WAV
// header can state).
bool MixToStereo(const std::string& first, const std::string& second, const StopRequest& stopRequested = {},
                 std::int64_t dataByteLimit = kMaxWavDataBytes);
// The temporary file a merge into first is written to, in first's folder.
std::string MergeTempPath(const std::string& first);

}  // namespace pelmo
