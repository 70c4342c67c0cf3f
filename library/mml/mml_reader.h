// The reading rules of the MML dialect: one voice of a text, read byte by byte,
// turned into tones (notes and rests) with their frequency, length, volume and
// tempo.  ConvertVoice synthesises these tones into a WAV file; the converter's
// ringtone writer reads the very same tones, so both always agree.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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

    bool Stopped() const { return stopped_; }

private:
    bool AtEnd();
    // A command's number: its argument bytes read over defaults, converted
    // with the fallback.
    std::int32_t ReadNumber(std::string_view defaults, std::int32_t fallback);
    void ReadArgument(std::uint8_t* bytes, int count);

    ByteSource& text_;
    std::function<bool()> stop_;
    bool stopped_ = false;

    std::int32_t tempo_ = 50;
    std::int32_t length_ = 50;
    std::int32_t volume_ = 100;
    std::int32_t multiplier_ = 4;
    std::int32_t accidental_ = 0;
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
// text has.
Melody ReadVoices(ByteSource& text, const std::function<void(int voice, const Tone& tone)>& consumer);
// The same, every tone kept.
Melody ReadMelody(ByteSource& text);
Melody ReadMelody(const std::vector<std::uint8_t>& text);

}  // namespace pelmo
