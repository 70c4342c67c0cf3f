// The converter's --import: a MIDI file read and made into a text
// (midi_text.h), written to a file or to standard output, what was changed
// told on standard error.
#pragma once

#include <string>

#include "converter/core/convert.h"
#include "formats/midi_text.h"

namespace converter {

using formats::ImportError;
using formats::ImportOptions;
using formats::ImportedText;
using formats::kMaxMidiFileBytes;
using formats::MakeText;
using formats::MidiFormatError;
using formats::MidiSequence;
using formats::ParseVoiceChoice;
using formats::ReadMidi;
using formats::VoiceChoice;

// The text of a MIDI file: to output (replaced whole or not at all; never
// the MIDI file itself), or to the session's standard output when output
// is empty.  The summary goes to standard error.
struct ImportTask {
    std::string midiPath;
    std::string output;
    ImportOptions options;
};
Outcome ImportMidi(const ImportTask& task, const Session& session);

}  // namespace converter
