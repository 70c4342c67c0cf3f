// Which text names the files made from a text would take.  The WAV file and
// the raw sample file take the text's name with ".wav" and ".dat", the
// ringtone and MIDI files ".mld" and ".mid": a text whose own name ends so
// would be overwritten by them, and is refused.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelmo {

// The extension of textPath (lower-cased) when one of the files made from
// it would take the text's own name: ".wav", ".dat", ".mld" when a ringtone
// file is written, ".mid" when a MIDI file is; else empty.
std::string RefusedTextExtension(std::string_view textPath, bool mld, bool midi);

// The file made from textPath with extension ext (".wav", ".mld", ".mid"):
// the text's name as the system folds it (path::FoldFileName), so that on
// POSIX systems "Theme.txt" makes "Theme.wav" and on Windows "theme.wav",
// in the text's own folder as written.
std::string MadeFileName(std::string_view textPath, std::string_view ext);

// The second voice's working files in the text's folder: its raw samples
// and its WAV file, and the stereo file the voices are merged into.
inline constexpr char kSecondVoiceRaw[] = "zowavS.dat";
inline constexpr char kSecondVoiceWav[] = "zowavS.wav";
inline constexpr char kMergedWav[] = "zoplus.wav";

// The WAV file of the text: its first voice's, then the whole text's.
inline std::string WavName(std::string_view textPath) { return MadeFileName(textPath, ".wav"); }
// The WAV file of the second voice, in the text's folder.
std::string SecondVoiceWavName(const std::string& textPath);

// The files a job on textPath writes or empties, the WAV file first: the
// WAV file's name (MadeFileName) and its ".dat", then the second voice's
// working files in its folder.
std::vector<std::string> JobFileNames(const std::string& textPath);

}  // namespace pelmo
