// The checks of the files a conversion touches, made before and after the
// library's job: a text that may not be converted, and why the library
// wrote no WAV file.  Each gives a reason in words, empty when all is well.
#pragma once

#include <string>

#include "status.h"

namespace converter {

struct TextProblem {
    Problem problem = Problem::None;
    std::string reason;   // for the window
    std::string message;  // the whole line
};
// Why text (an absolute path) cannot be read as a text: no such file, or
// no plain file (a pipe or a device, refused without being opened).
TextProblem WhyNoText(const std::string& text);

// Why text may not be converted: its real file (through links, or as a
// hard link) is one that the conversion writes or empties: the WAV file, a
// working file of the library, the MLD file (with mld), the MIDI file (with
// midi), or their temporary files.
std::string WhyTextRefused(const std::string& text, bool mld, bool midi);

// Why the library could not write the WAV file of a text (or the second
// voice of it): the folder's lock, a file under one of the names it writes
// (a link, a file of the user's, a read-only WAV file), or the system's
// reason for its folder; empty when none is found.  secondVoice tells that
// the reason keeps the second voice from being made.
struct WavProblem {
    std::string reason;
    bool secondVoice = false;
};
WavProblem WhyNoWav(const std::string& textPath, const std::string& wavPath, bool secondVoice);

// What the window and the report say when a job wrote no WAV file (the one
// from before, if any, is as it was) for a text of so many voices.
struct NoWavMade {
    Problem problem = Problem::NotWritten;
    std::string reason;
};
NoWavMade WhyNoWavMade(const std::string& textPath, const std::string& wavPath, int voices);

}  // namespace converter
