// A MIDI file opened in the editor: made into a text by the same code as
// the converter's --import (formats/midi_text), to become a new, unsaved
// text.  Free of any window system: both editors call it.
#pragma once

#include <string>

namespace editor {

// True when the file name ends in ".mid" or ".midi", in any case.  Such a
// file, opened, dropped or named on the command line, is read into a new,
// unsaved text as the menu item for MIDI files reads it, never opened as a
// text of its own name (whose saving would write over the MIDI file).
bool IsMidiFileName(const std::string& path);

struct MidiAsText {
    std::string text;     // the MML text's bytes, lines ended by CR LF
    std::string summary;  // where it came from and what was changed
};

// Reads the MIDI file at path and makes its text: the two busiest melodic
// channels, the file's first tempo.  Raises platform::EInOutError when the
// file cannot be read, and std::runtime_error with the reason, in Japanese,
// when it is no MIDI file the text can be made of.
MidiAsText ReadMidiAsText(const std::string& path);

}  // namespace editor
