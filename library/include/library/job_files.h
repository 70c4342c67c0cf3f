// The files a job of the library writes beside a text: its WAV file (named
// by the reading rules' text names) and the working files of its raw samples
// and of the second voice and the merge, in the text's folder.
#pragma once

#include <string>
#include <vector>

#include "mml/text_names.h"

namespace pelmo {

// The second voice's working files in the text's folder: its raw samples
// and its WAV file, and the stereo file the voices are merged into.
inline constexpr char kSecondVoiceRaw[] = "zowavS.dat";
inline constexpr char kSecondVoiceWav[] = "zowavS.wav";
inline constexpr char kMergedWav[] = "zoplus.wav";

// The WAV file of the second voice, in the text's folder.
std::string SecondVoiceWavName(const std::string& textPath);

// The files a job on textPath writes or empties, the WAV file first: the
// WAV file's name (MadeFileName) and its ".dat", then the second voice's
// working files in its folder.
std::vector<std::string> JobFileNames(const std::string& textPath);

}  // namespace pelmo
