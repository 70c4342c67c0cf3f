// Hearing while writing, without any toolkit: the tone a note button
// sounds, and the remembered choice whether note buttons sound at all.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace editor {

// The MML of the tone for the note letter at byte offset of text (the text's
// bytes as they are saved, the letter already in them): the volume, octave
// and accidental the text has in force there, then the letter, as in
// "v080o5+g".  None when the text does not play that byte as a note (a rest,
// a byte read as a command's argument, a letter behind a second "=").
std::optional<std::string> ToneAt(const std::string& text, std::size_t offset);

// Whether F1 (from empty) or Shift+F1 (from the caret's byte offset) may
// start the converter on text, the bytes as saved: empty when it may; else
// why not, for the status line, or for an error box when box is set (a text
// whose WAV file would pass the size limit, with its length and the limit).
struct PlayRefusal {
    std::string message;
    bool box = false;
};
PlayRefusal CheckPlay(const std::string& text, std::optional<std::size_t> from);

// The choice whether note buttons sound, kept as the line "sound=on" or
// "sound=off" in the file "editor.conf" of settingsFolder (with its final
// separator).  Sound is on when nothing is remembered or the file cannot be
// read.
bool ReadSoundSetting(const std::string& settingsFolder);
// Raises platform::EInOutError when the file cannot be written; an old file
// stays whole then.
void WriteSoundSetting(const std::string& settingsFolder, bool on);

}  // namespace editor
