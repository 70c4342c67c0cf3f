// The piano roll of the player window: the melody as the WAV file holds it,
// time from left to right and pitch from bottom to top, each voice in its
// own colour, the tempo's beats as faint lines and, while playing, a line at
// the sample heard now with the sounding note of each voice lit.
//
// Everything the picture holds is computed here, free of any window system:
// the Qt and the Win32 window only paint a Frame.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mml/mml_reader.h"
#include "mml/pelmo_constants.h"

namespace converter {

struct Snapshot;

namespace roll {

// The WAV file's samples a second: the time axis counts them.
inline constexpr int kRate = pelmo::kSampleRate;

// One note of a voice, where the WAV file holds it.
struct Note {
    std::int64_t start = 0;   // the first sample
    std::int32_t length = 0;  // samples
    std::int32_t key = 0;     // the nearest equal-tempered key (MIDI numbering, 60 is c in "o3")
    // Where the text holds it: its letter, and the first of its bytes (the
    // accidental that raised or lowered it, else the letter).
    std::size_t letter = 0, from = 0;
};

// The notes of a text, made from the tones in the order the reading rules
// hand them over (every tone of the first voice, then of the second).
class Score {
public:
    void Add(int voice, const pelmo::Tone& tone);
    // The tempo and the number of voices of the text, known once it is read.
    void Finish(int tempo, int voices);

    int Tempo() const { return tempo_; }
    int Voices() const { return static_cast<int>(ends_.size()); }
    // The notes of a voice, in time order; rests are the gaps between them.
    const std::vector<Note>& Notes(int voice) const { return notes_[static_cast<std::size_t>(voice)]; }
    // The samples of the longer voice: the WAV file's length.
    std::int64_t Samples() const;
    // The lowest and the highest key of any note; 0 and -1 without notes.
    int LowKey() const { return low_; }
    int HighKey() const { return high_; }
    // A beat is a note of length 48: 30 / tempo seconds.
    double SamplesPerBeat() const { return 30.0 * kRate / tempo_; }

    // The note of a voice that sounds at a sample, or null during a rest.
    const Note* SoundingAt(int voice, std::int64_t sample) const;

private:
    int tempo_ = 50;
    std::vector<std::vector<Note>> notes_{2};
    std::vector<std::int64_t> ends_{0, 0};
    int low_ = 0, high_ = -1;
};

// Reads a text's notes by the reading rules the WAV, MLD and MIDI files are
// made by.
Score ReadScore(pelmo::ByteSource& text);

// "ド3", "ファ♯4": the key's name with the octave as the text's "o" sets it
// (c to b at "o3" or below are 60 to 71).
std::string KeyName(int key);

struct Colour {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Colour&) const = default;
};

struct Palette {
    Colour background{255, 255, 255};
    Colour sharpRow{242, 243, 246};  // the rows of the black keys
    Colour labels{250, 250, 250};    // the column of the note names
    Colour labelText{70, 70, 70};
    Colour beat{222, 224, 230};
    Colour voice[2] = {{40, 110, 220}, {230, 120, 20}};
    Colour lit[2] = {{120, 200, 255}, {255, 210, 60}};  // the sounding note
    Colour edge{20, 20, 20};                             // around a sounding note
    Colour line{220, 30, 40};                            // the position heard now
};
const Palette& Colours();

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool Contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
    bool operator==(const Rect&) const = default;
};

// What the window shows of the melody at one moment.
struct Moment {
    std::shared_ptr<const Score> score;  // none: no picture (yet)
    bool playing = false;
    std::int64_t played = 0;  // samples heard, while playing

    bool operator==(const Moment&) const = default;
};
// The moment a status snapshot stands for: the picture once the notes are
// read, with the position only while playing.
Moment MomentOf(const Snapshot& s);

// The space the window gives the roll, in pixels, and the height of a line
// of its text.
struct Area {
    int width = 0, height = 0;
    int textHeight = 13;
};

struct Bar {
    int voice = 0;
    Rect rect;
    bool lit = false;
};
struct Label {
    std::string text;  // UTF-8
    Rect rect;         // the text is drawn left-aligned, centred in it
};

// One painted picture: paint the rows, then the beats, the bars, the line
// and the labels, in that order, each in its Colours().
struct Frame {
    Rect notes;                      // where the notes are; the labels are to its left
    std::vector<Rect> sharpRows;     // shaded
    std::vector<int> beats;          // x of each visible beat line, top to bottom of notes
    std::vector<Bar> bars;           // the visible notes, first voice first
    int line = -1;                   // x of the position line, or -1
    std::vector<Label> labels;
    // The zoom and the scroll that give the picture.
    double pixelsPerBeat = 0;
    double scroll = 0;  // pixels of the melody left of the view
};

// A beat is never drawn narrower than this while playing: a longer melody
// scrolls instead.
inline constexpr double kReadableBeat = 10;
// The column of the note names: wide enough for the widest, "ファ♯5", whole.
inline constexpr int kLabelWidth = 52;

// The note under a point of the picture of a moment in an area: a bar's
// note, or one within a few pixels of the point in time in the point's row
// of keys; the first voice's before the second's.
struct NoteHit {
    int voice = 0;
    const Note* note = nullptr;
};
std::optional<NoteHit> NoteAt(const Moment& moment, const Area& area, int x, int y);

// The picture of a moment in an area.  Only what is visible is made, and
// notes that fall into the same pixels are made one bar, so that a frame
// costs the same for a melody of any length.
Frame Layout(const Moment& moment, const Area& area);

}  // namespace roll
}  // namespace converter
