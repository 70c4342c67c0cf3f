// A Standard MIDI File made into an MML text of one or two voices, by the
// reading rules of the dialect: for the converter's --import and the editor.
//
// Voices.  By default the two melodic channels that hold the most notes
// (never channel 10, the drums), the one of higher mean pitch first; or the
// channels or tracks the user names.  A voice sounds one note at a time:
// of notes that start together (a chord) the top one stays, and a note that
// starts under a higher one still sounding is left out.
//
// Time.  The text has one tempo: the file's first (or one the user
// chooses) as the "m" value T, which makes a quarter note 24 length steps
// of 625/T ms wherever T can say it (4T quarter notes a minute).  Every
// note-on and note-off is placed in real time, through all the file's tempo
// changes, and then on the nearest step from the start: each voice's time
// stays within half a step of the file's, without drift, and both voices
// share the grid.  A note longer than "t100" becomes repeats of the same
// note, which sound as one (the wave goes on from where it stood).
//
// Pitch.  The spellings the reading rules give three octaves are read
// through those very rules, and every MIDI key takes the one whose
// frequency the MIDI writer gives that key, the one nearest the tempered
// pitch where several do ("-e" rather than "+d").  Keys outside move by
// whole octaves.  The text made is read back by the reading rules and held
// against what was meant, note for note.
//
// The text ends at a byte 0x1A, and behind it a line tells where the text
// came from and what was changed: neither the voices nor the tempo
// pre-scan read anything behind that byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "formats/midi.h"
#include "platform/reason.h"

namespace formats {

// A voice asked for: a channel (1 to 16) or a track (1 and up, in the
// order of the file).
struct VoiceChoice {
    bool track = false;
    int number = 0;
    bool operator==(const VoiceChoice&) const = default;
};

// "A" or "A,B", each a channel number or "t" and a track number; empty
// when the words are no such thing.
std::optional<std::vector<VoiceChoice>> ParseVoiceChoice(std::string_view words);

struct ImportOptions {
    std::vector<VoiceChoice> voices;  // none: the two busiest melodic channels
    std::optional<int> tempo;         // the "m" value, 1 to 100; none: from the file
};

// A file that can be read but not made into a text as asked (a channel
// that holds no notes, a tune longer than a day).
class ImportError : public std::runtime_error {
public:
    explicit ImportError(platform::Reason why) : std::runtime_error(why.English()), why_(std::move(why)) {}
    // The same words, to be said in the user's language.
    const platform::Reason& Why() const noexcept { return why_; }

private:
    platform::Reason why_;
};

struct ImportedText {
    std::string text;     // the MML text, lines ended by CR LF, with the summary in English at its end
    std::string summary;  // where it came from and what was changed, one line
    // The same summary, to be said in the user's language.
    platform::Reason told;
    // The notes alone: the text up to the byte 0x1A before the summary.
    std::string tune;
};

// The text of a tune with a summary line behind a byte 0x1A, where nothing
// is read (a summary in any language).
std::string WithSummary(const std::string& tune, const std::string& summary);

// The text of a file read; source is the name to tell in the summary.
// Raises ImportError.
ImportedText MakeText(const MidiSequence& sequence, const ImportOptions& options, const std::string& source);

// The largest MIDI file read, in bytes.
inline constexpr std::size_t kMaxMidiFileBytes = 64u << 20;

}  // namespace formats
