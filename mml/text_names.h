// Which text names the files made from a text would take.  The WAV file and
// the raw sample file take the text's name with ".wav" and ".dat", the
// ringtone and MIDI files ".mld" and ".mid": a text whose own name ends so
// would be overwritten by them, and is refused.
#pragma once

#include <string>
#include <string_view>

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

// The WAV file of the text: its first voice's, then the whole text's.
inline std::string WavName(std::string_view textPath) { return MadeFileName(textPath, ".wav"); }

}  // namespace pelmo
