// The checks of a text made before it is converted: a text that cannot be
// read or may not be converted.  Each gives a reason in words, empty when
// all is well.
#pragma once

#include <string>

#include "converter/core/status.h"

namespace converter {

struct TextProblem {
    Problem problem = Problem::None;
    Message reason;   // for the window
    Message message;  // the whole line
};
// Why text (an absolute path) cannot be read as a text: no such file, or
// no plain file (a pipe or a device, refused without being opened).
TextProblem WhyNoText(const std::string& text);

// Why text may not be converted: its real file (through links, or as a
// hard link) is one that the conversion writes or empties: the WAV file, a
// working file of the library, the MLD file (with mld), the MIDI file (with
// midi), or their temporary files.
Message WhyTextRefused(const std::string& text, bool mld, bool midi);

}  // namespace converter
