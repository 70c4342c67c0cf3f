// The Standard MIDI File the converter writes on request ("name.mid"):
// format 1, a tempo track and one track per voice on its own channel, made
// from the same tones as the WAV and MLD files.
//
// Time.  A note of length L at MML tempo T lasts L/48 of 30/T seconds, so
// one length step lasts 625000/T microseconds.  A MIDI tempo states the
// microseconds of a quarter note in 24 bits (at most 16.78 s), and a
// length-48 note lasts 30 s at tempo 1: it cannot be one quarter note.  We
// make a quarter note length 24 (an eighth is 12, a sixteenth 6), for every
// text, which gives 15000000/T microseconds a quarter note, 15 s at tempo 1,
// and 4T quarter notes a minute, the rate the MLD file states at tempo 50.
// No one mapping makes that an integer for every T from 1 to 100 (T = 7
// would need a multiple of 7 in 15000000); it is exact for every T that
// divides 15000000 (1 to 6, 8, 10, 12, 15, 16, 20, 24, 25, 30, 32, 40, 48,
// 50, 60, 64, 75, 80, 96, 100) and otherwise rounded to the nearest
// microsecond, off by less than half a microsecond a quarter note (at most
// 0.3 parts per million).  480 ticks a quarter note make a length step 20
// ticks, so every length 1 to 100 and every sum of them is a whole number of
// ticks, and the notes stand on the same grid as in the text.
//
// Sound.  The WAV file is pure sine tones; of the General MIDI programs the
// ocarina (program 80) is the nearest to a sine: no bow, reed or breath
// noise to speak of and little overtone content.  The first voice plays on
// channel 1, the second on channel 2 (channel 10 would be drums).
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "mml/mml_reader.h"
#include "formats/output.h"
#include "formats/tone_sink.h"
#include "platform/reason.h"

namespace formats {

inline constexpr int kMidiDivision = 480;    // ticks a quarter note
inline constexpr int kMidiTicksPerStep = 20; // a length step: a quarter note is length 24
inline constexpr int kMidiProgram = 79;      // General MIDI program 80, ocarina, counted from 0

// The MIDI note number (0 to 127, 69 is A4) nearest to a frequency.
int MidiKey(int frequency);
// The velocity (1 to 127) of an MML volume (1 to 100).
int MidiVelocity(int volume);
// Microseconds a quarter note at MML tempo t (1 to 100).
std::uint32_t MidiTempo(int mmlTempo);

// Writes the file while the text is read: nothing is held per note.  The
// tones come as the reader hands them over, every tone of the first voice
// before those of the second.  Raises std::length_error when a track would
// outgrow its 32-bit length field (maxTrackBytes; tests lower it).
class MidiWriter final : public ToneSink {
public:
    // title and author are the bytes for the sequence name and the copyright
    // notice (Shift-JIS, as in the MLD file); an empty one is left out.
    MidiWriter(Sink& out, const std::string& title, const std::string& author,
               std::uint64_t maxTrackBytes = 0xFFFFFFFFull);
    void Add(int voice, const pelmo::Tone& tone) override;
    // Ends the file: voices is the number of voices of the text (a voice
    // without tones still gets its track), mmlTempo its tempo.
    void Finish(int mmlTempo, int voices);
    void Finish(const pelmo::Melody& melody) override
    {
        Finish(melody.tempo, static_cast<int>(melody.voices.size()));
    }
    std::size_t Notes() const override { return notes_; }

private:
    void StartVoice(int voice);
    void OpenTrack();
    void CloseTrack();
    void PutDelta(std::uint64_t ticks);
    void PutVarLen(std::uint64_t value);
    void PutMeta(std::uint8_t type, const std::string& data);

    Sink& out_;
    std::uint64_t maxTrackBytes_;
    std::uint64_t trackCountAt_ = 0;  // where the header's track count stands
    std::uint64_t tempoAt_ = 0;       // where the tempo's three bytes stand
    std::uint64_t trackLengthAt_ = 0; // the open track's length field
    int tracks_ = 0;
    int voice_ = -1;                  // the voice whose track is open
    std::uint64_t pending_ = 0;       // ticks since the last event
    std::uint8_t status_ = 0;         // running status, 0 when none
    std::size_t notes_ = 0;
};

// Reading a Standard MIDI File (format 0 or 1, ticks a quarter note): the
// notes of every track with their channel, the tempo changes, where each
// track ends.  Everything else (controllers, programs, system exclusive and
// meta events other than the tempo) is passed over.
//
// The reader holds no more than the file and its notes, and every length it
// reads is held against the bytes that are left: a file that lies about a
// length, ends early or breaks the format raises MidiFormatError with the
// place and the reason, never reads past the end and never waits.

// Why a file cannot be read as a Standard MIDI File.
class MidiFormatError : public std::runtime_error {
public:
    explicit MidiFormatError(platform::Reason why) : std::runtime_error(why.English()), why_(std::move(why)) {}
    // The same words, to be said in the user's language.
    const platform::Reason& Why() const noexcept { return why_; }

private:
    platform::Reason why_;
};

struct MidiNote {
    std::uint64_t start = 0;  // ticks from the start of the file
    std::uint64_t end = 0;    // the note-off; the track's end for a note left on
    std::uint16_t track = 0;  // counted from 0, in the order of the file
    std::uint8_t channel = 0; // 0 to 15 (9 is the drums)
    std::uint8_t key = 0;     // 0 to 127
    std::uint8_t velocity = 0;
};

struct MidiTempoChange {
    std::uint64_t tick = 0;
    std::uint32_t microseconds = 500000;  // of a quarter note
};

struct MidiSequence {
    int format = 0;                          // 0 or 1
    int division = 0;                        // ticks a quarter note, 1 to 32767
    std::vector<MidiNote> notes;             // in the order their note-ons came, track by track
    std::vector<MidiTempoChange> tempos;     // by tick; of one tick the later in the file last
    std::vector<std::uint64_t> trackEnds;    // the tick at which each track ends
};

// The state of the reading of one file: where it stands and what a track
// has in force (its running status, its time, the notes it holds on).
struct MidiReadState {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t at = 0;          // the next byte
    std::size_t chunkEnd = 0;    // the end of the track being read
    int track = -1;
    std::uint64_t tick = 0;
    std::uint8_t status = 0;     // the running status, 0 when none
    // The notes on, channel by channel and key by key: the indices into
    // the sequence's notes of those whose note-off has not yet come, the
    // oldest first (an off ends the oldest of its key).
    struct Held {
        std::vector<std::size_t> notes;
        std::size_t first = 0;  // those before it have ended
    };
    std::vector<Held> held = std::vector<Held>(16 * 128);
    std::size_t holding = 0;  // notes on in all
};

MidiSequence ReadMidi(const std::uint8_t* data, std::size_t size);
inline MidiSequence ReadMidi(const std::vector<std::uint8_t>& file) { return ReadMidi(file.data(), file.size()); }

}  // namespace formats
