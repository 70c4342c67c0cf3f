// The reading rules of the MML dialect: one voice of a text, read byte by byte,
// turned into tones (notes and rests) with their frequency, length, volume and
// tempo.  ConvertVoice synthesises these tones into a WAV file; the converter's
// ringtone writer reads the very same tones, so both always agree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mml/pelmo_constants.h"

namespace pelmo {

// A text as the interpreter sees it: bytes up to the end or the first 0x1A.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual bool Eof() = 0;
    virtual std::uint8_t Read() = 0;  // only when !Eof()
    virtual void Rewind() = 0;
};

// A text held in memory.
class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    MemorySource(const std::uint8_t* data, std::size_t size) : bytes_(data, data + size) {}
    bool Eof() override { return pos_ >= bytes_.size() || bytes_[pos_] == 0x1A; }
    std::uint8_t Read() override { return bytes_[pos_++]; }
    void Rewind() override { pos_ = 0; }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

// One note or rest of a voice.
struct Tone {
    std::size_t offset = 0;     // of its letter in the text
    std::size_t from = 0;       // where its bytes begin: at the "+" or "-" that raised or lowered it, else offset
    bool isNote = false;        // false for a rest
    std::int32_t frequency = 0; // hertz
    std::int32_t length = 50;   // note length, 1 to 100 (48 is a beat)
    std::int32_t tempo = 50;    // 1 to 100
    std::int32_t volume = 100;  // 1 to 100
    std::int32_t lengthMs = 0;  // the duration in milliseconds
};

// Converts the argument bytes of a command to an integer, or gives fallback
// when they are no number: leading blanks, then an optionally signed decimal
// number or a hexadecimal one ("$", "x", "X", "0x", "0X"); a zero byte ends
// the text early.
std::int32_t ConvertArgument(const std::uint8_t* bytes, int count, std::int32_t fallback);

// The duration in milliseconds of a note of length L at tempo T:
// ((30 / T) * (L / 48)) * 1000 in extended precision, rounded half to even.
std::int32_t DurationMs(std::int32_t tempo, std::int32_t length);

// The sample count of a tone: rate * lengthMs / 1000, rounded half to even.
std::int32_t SampleCount(std::int32_t rate, std::int32_t lengthMs);

// What the reading has in force at a point of the text: what a note written
// there would sound like.
struct ReadingState {
    int voice = 0;                // 0 or 1
    std::int32_t tempo = 50;      // the whole text's, from the pre-scan
    std::int32_t length = 50;
    std::int32_t volume = 100;
    std::int32_t multiplier = 4;  // 4, 8 or 16
    std::int32_t accidental = 0;  // -1, 0 or +1
    // False when the point lies inside a command's argument bytes: a letter
    // written there would be read as an argument, not as a note.
    bool atCommand = true;
};

// What a byte of a text is read as.  Where two readings of one byte meet,
// the later in this order is the one that counts more to the ear.
enum class ByteRole : std::uint8_t {
    Unread,       // read by no voice: behind the "=" that ends the second voice, or from a 0x1A on
    Ignored,      // read, and no command
    Argument,     // an argument byte of the command before it
    Accidental,   // "+" or "-"
    Command,      // "t", "v" or "o" in a voice; "m" in the tempo pre-scan
    VoiceEnd,     // the "=" that ends the second voice
    SecondVoice,  // the "=" that ends the first voice and starts the second
    Note,
    Rest,
};

// A command as read: its letter, the argument bytes it took and what they
// gave.
struct CommandReading {
    std::size_t offset = 0;          // of the letter
    std::uint8_t letter = 0;         // 't', 'v', 'o' or 'm', lower-cased
    std::uint8_t voice = 0;          // 1 or 2; 0 for the tempo pre-scan's "m"
    std::uint8_t argumentBytes = 0;  // taken from the text: fewer than asked at its end
    bool converted = false;          // false: no number, the fallback stands
    std::int32_t number = 0;         // the argument as converted, or the fallback
    std::int32_t value = 0;          // what it sets: the number clamped, for "o" the octave multiplier

    std::size_t End() const { return offset + 1 + argumentBytes; }
    // A number that the command had to bring into its range.
    bool Clamped() const { return letter != 'o' && number != value; }
};

// Told what every byte is read as, while a text is read.
class ReadingObserver {
public:
    virtual ~ReadingObserver() = default;
    // A byte read on its own (no command letter, no argument byte); voice
    // is 1 or 2.
    virtual void Byte(std::size_t offset, ByteRole role, int voice) = 0;
    // A command letter with its argument bytes.
    virtual void Command(const CommandReading& command) = 0;
};

// Reads one voice of a text.
class VoiceReader {
public:
    enum class Step { Tone, SecondVoice, End };

    // stopRequested is tested before each byte; once it answers true the
    // reading ends as if the text had ended there.
    explicit VoiceReader(ByteSource& text, std::function<bool()> stopRequested = {});

    // The tempo pre-scan over the whole text: the last "m" rules.  Leaves the
    // text at its end; Start rewinds it.
    std::int32_t PreScanTempo();
    // Rewinds the text and sets the state of a new pass.  The second voice
    // starts right behind the first "=".
    void Start(std::int32_t tempo, bool secondVoice);
    // Reads commands up to the next tone, the "=" that ends the voice, or the
    // end of the text.
    Step Next(Tone& tone);

    // Reads commands as Next does, but none that begins at or behind offset.
    // Returns Step::End on reaching it; Position tells where reading stands.
    Step NextBefore(Tone& tone, std::size_t offset);
    std::size_t Position() const { return position_; }
    // The state in force where reading stands (voice and atCommand left as
    // they are).
    ReadingState State() const;

    bool Stopped() const { return stopped_; }
    // Told of every byte read from now on; null for none.
    void Observe(ReadingObserver* observer) { observer_ = observer; }

private:
    bool AtEnd();
    std::uint8_t ReadByte();
    // A command letter read at offset, with its argument bytes.
    CommandReading ReadCommand(std::size_t offset, std::uint8_t letter, std::string_view defaults,
                               std::int32_t fallback);
    // The value a command sets, told to the observer.
    std::int32_t Set(CommandReading& command, std::int32_t value);
    // A command's number: its argument bytes read over defaults and
    // converted; empty when they are no number.
    std::optional<std::int32_t> ReadNumber(std::string_view defaults);
    void ReadArgument(std::uint8_t* bytes, int count);

    ByteSource& text_;
    std::function<bool()> stop_;
    bool stopped_ = false;
    ReadingObserver* observer_ = nullptr;
    std::size_t position_ = 0;  // bytes read since the last rewind
    std::size_t limit_ = SIZE_MAX;  // Next reads no command that begins here or behind
    int voice_ = 0;             // 0 in the pre-scan

    std::int32_t tempo_ = 50;
    std::int32_t length_ = 50;
    std::int32_t volume_ = 100;
    std::int32_t multiplier_ = 4;
    std::int32_t accidental_ = 0;
    std::size_t accidentalAt_ = 0;  // of the "+" or "-" that set accidental_
    std::int32_t durationOf_ = -1;  // the note length durationMs_ is for
    std::int32_t durationMs_ = 0;
    std::int32_t pitchTable_[9] = {};     // positions 1 to 8 of "cdefgabr"
    std::int32_t neighbourTable_[9] = {}; // 0 to 8
};

// The tempo and the voices of a whole text, read by the very rules the WAV
// file is made by.
struct Melody {
    std::int32_t tempo = 50;
    std::vector<std::vector<Tone>> voices;  // one or two
};

// The one read loop over a text: the tempo pre-scan, then every tone of the
// first voice and, when an "=" ends it, of the second, handed to consumer in
// that order.  The result holds the tempo and as many empty voices as the
// text has.  An observer is told what every byte is read as.
Melody ReadVoices(ByteSource& text, const std::function<void(int voice, const Tone& tone)>& consumer,
                  ReadingObserver* observer = nullptr);
// The voices of a whole text and the samples each makes at kSampleRate,
// as the library makes them (before a voice is cut at the size limit).
struct VoiceLengths {
    std::int32_t tempo = 50;
    int voices = 1;
    std::int64_t samples[2] = {0, 0};

    // The frames of a WAV file of the text: the longer voice's samples.
    std::int64_t Frames() const { return samples[0] > samples[1] ? samples[0] : samples[1]; }
    // Its data part: a frame holds one sample of each voice.
    std::int64_t DataBytes() const { return Frames() * voices; }
};
VoiceLengths MeasureVoices(ByteSource& text);
// The same, every tone kept.
Melody ReadMelody(ByteSource& text);
Melody ReadMelody(const std::vector<std::uint8_t>& text);

// What one byte is read as.
struct ByteReading {
    ByteRole role = ByteRole::Unread;  // in the voices; of two readings the later in ByteRole's order
    ByteRole tempo = ByteRole::Ignored;  // in the tempo pre-scan: Command ("m"), Argument or Ignored
    std::uint8_t voice = 0;            // the voice that gave role, 1 or 2; 0 when Unread
    std::uint8_t letter = 0;           // of the command, for Command and Argument in a voice
};

// The state in force at a place of a text, as a whole text's reading
// (TextReading) tells it, with the commands that set it.
struct PlaceState {
    int voice = 0;  // 1 or 2; 0 where no voice reads
    std::int32_t tempo = 50;
    std::int32_t length = 50;
    std::int32_t volume = 100;
    std::int32_t multiplier = 4;
    // The commands (indices into TextReading::commands) that set length,
    // volume and multiplier; -1 for the values a voice starts with.
    int lengthFrom = -1;
    int volumeFrom = -1;
    int octaveFrom = -1;
};

// A whole text as the reading rules read it, byte by byte: the very reading
// that the WAV file is made by, told through a ReadingObserver.
struct TextReading {
    std::vector<ByteReading> bytes;         // one for each byte of the text
    std::vector<CommandReading> commands;   // in reading order: the pre-scan's "m", then voice 1, then voice 2
    std::int32_t tempo = 50;
    int tempoFrom = -1;  // the last "m" (an index into commands), -1 when there is none
    int voices = 1;
    std::int64_t notes[2] = {0, 0};    // notes (not rests) of each voice
    std::int64_t samples[2] = {0, 0};  // of each voice, at kSampleRate
    // Where each voice's reading begins and where it ends: at the "=" that
    // ends it, or at the end of the text (its size, or the place of a 0x1A).
    std::size_t begin[2] = {0, 0};
    std::size_t end[2] = {0, 0};

    // The voice that reads at offset (a caret there types into it), 0 for
    // none: the first voice up to its end, then the second voice.
    int VoiceAt(std::size_t offset) const;
    // The state in force at offset: set by the commands of its voice that
    // end before it.
    PlaceState StateAt(std::size_t offset) const;
};

TextReading ReadText(const std::uint8_t* text, std::size_t size);

// The state in force at byte offset of a text: every command that begins
// before offset read, none that begins at or behind it.
ReadingState StateAt(ByteSource& text, std::size_t offset);

// The commands that set a state's volume, octave and accidental, to stand
// in front of a note letter: "v080o5+".
std::string StateCommands(const ReadingState& state);

}  // namespace pelmo
