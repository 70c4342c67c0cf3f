/*
 * Turns the bytes of a text into tones, each with its frequency, length, volume and duration. The
 * text is read in passes: PreScanTempo goes through it for the tempo, then Start rewinds and sets
 * the defaults, and Next walks on from there, changing settings until a note letter or r yields a
 * tone. Start must therefore come before the first Next, and again for the second voice.
 * ReadVoices keeps this order, and ReadMelody collects the tones it hands out.
 */
#include "mml_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "xfloat.h"

namespace pelmo {

namespace {

constexpr char kNoteLetters[] = "cdefgabr";

std::uint8_t LowerByte(std::uint8_t b)
{
    return (b >= 'A' && b <= 'Z') ? static_cast<std::uint8_t>(b - 'A' + 'a') : b;
}

int HexValue(std::uint8_t b)
{
    if (b >= '0' && b <= '9') return b - '0';
    if (b >= 'a' && b <= 'f') return b - 'a' + 10;
    if (b >= 'A' && b <= 'F') return b - 'A' + 10;
    return -1;
}

std::int32_t Clamp(std::int32_t v, std::int32_t lo, std::int32_t hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace

// Takes leading spaces, then a signed decimal number or an unsigned hex one behind $, x or 0x. Any
// other byte, even a trailing space, spoils the whole argument: " 12" gives 12, "$1F" gives 31, "5
// c" the fallback. The digits are not bounded here; ReadNumber passes at most three bytes.
std::int32_t ConvertArgument(const std::uint8_t* bytes, int count, std::int32_t fallback)
{
    // A zero byte ends the text early.
    int n = 0;
    while (n < count && bytes[n] != 0) ++n;
    int i = 0;
    while (i < n && bytes[i] == ' ') ++i;
    if (i >= n) return fallback;

    std::int64_t value = 0;
    int hexStart = -1;
    if (bytes[i] == '$' || bytes[i] == 'x' || bytes[i] == 'X')
        hexStart = i + 1;
    else if (bytes[i] == '0' && i + 1 < n && (bytes[i + 1] == 'x' || bytes[i + 1] == 'X'))
        hexStart = i + 2;
    if (hexStart >= 0) {
        if (hexStart >= n) return fallback;
        for (int k = hexStart; k < n; ++k) {
            int d = HexValue(bytes[k]);
            if (d < 0) return fallback;
            value = value * 16 + d;
        }
        return static_cast<std::int32_t>(value);
    }

    bool negative = false;
    if (bytes[i] == '+' || bytes[i] == '-') {
        negative = bytes[i] == '-';
        ++i;
    }
    if (i >= n) return fallback;
    for (int k = i; k < n; ++k) {
        if (bytes[k] < '0' || bytes[k] > '9') return fallback;
        value = value * 10 + (bytes[k] - '0');
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

// tempo must not be 0. Tempo 50 and length 50 give 0.6 * 1.0417 * 1000 = 625 ms.
std::int32_t DurationMs(std::int32_t tempo, std::int32_t length)
{
    xfloat ms = ((xfloat(30) / xfloat(tempo)) * (xfloat(length) / xfloat(48))) * xfloat(1000);
    return static_cast<std::int32_t>(RoundHalfEven(ms));
}

std::int32_t SampleCount(std::int32_t rate, std::int32_t lengthMs)
{
    // The product is a signed 32-bit integer; wrap like one rather than
    // overflowing, callers keep it in range.
    auto product = static_cast<std::int32_t>(static_cast<std::uint32_t>(rate) * static_cast<std::uint32_t>(lengthMs));
    // A tie goes to the even number: 44100 * 625 / 1000 = 27562.5 gives 27562.
    return static_cast<std::int32_t>(RoundHalfEven(xfloat(product) / xfloat(1000)));
}

VoiceReader::VoiceReader(ByteSource& text, std::function<bool()> stopRequested)
    : text_(text), stop_(std::move(stopRequested))
{
}

bool VoiceReader::AtEnd()
{
    // A stop is remembered: it is not asked for again, and Start's rewind does not undo it.
    if (!stopped_ && stop_ && stop_()) stopped_ = true;
    return stopped_ || text_.Eof();
}

void VoiceReader::ReadArgument(std::uint8_t* bytes, int count)
{
    // The defaults stand where the text ends before all bytes are read.
    for (int k = 0; k < count; ++k) {
        if (text_.Eof()) break;
        bytes[k] = text_.Read();
    }
}

std::int32_t VoiceReader::ReadNumber(std::string_view defaults, std::int32_t fallback)
{
    // An argument has at most three bytes.
    std::uint8_t arg[3] = {};
    const int count = std::min(static_cast<int>(defaults.size()), 3);
    std::copy_n(defaults.begin(), count, arg);
    // The text overwrites the defaults from the left: one that ends in "t1" leaves "150", which
    // Next clamps to 100.
    ReadArgument(arg, count);
    return ConvertArgument(arg, count, fallback);
}

// The last m wins and holds for the whole text, also for tones before it. Next has no case for m
// and reads the bytes behind it like any others.
std::int32_t VoiceReader::PreScanTempo()
{
    text_.Rewind();
    std::int32_t tempo = 50;
    while (!AtEnd()) {
        if (LowerByte(text_.Read()) == 'm') tempo = Clamp(ReadNumber("050", 50), 1, 100);
    }
    return tempo;
}

void VoiceReader::Start(std::int32_t tempo, bool secondVoice)
{
    text_.Rewind();
    tempo_ = tempo;
    length_ = 50;
    volume_ = 100;
    // This is the octave of o3 and below, so a text without an o sounds lower than one that says
    // o4.
    multiplier_ = 4;
    accidental_ = 0;
    static constexpr std::int32_t kNaturals[7] = {65, 73, 82, 87, 98, 110, 123};
    for (int p = 1; p <= 7; ++p) pitchTable_[p] = kNaturals[p - 1];
    // Place 8 is the frequency of a rest: that of f until a note replaces it.
    pitchTable_[8] = pitchTable_[4];
    // Places 0 and 8 let an accidental step past either end of the row: 123 / 2 = 61 below c, 65 *
    // 2 = 130 above b.
    neighbourTable_[0] = pitchTable_[7] / 2;
    for (int p = 1; p <= 7; ++p) neighbourTable_[p] = pitchTable_[p];
    neighbourTable_[8] = pitchTable_[1] * 2;
    if (secondVoice) {
        while (!AtEnd())
            if (text_.Read() == '=') break;
    }
}

VoiceReader::Step VoiceReader::Next(Tone& tone)
{
    while (!AtEnd()) {
        const std::uint8_t b = LowerByte(text_.Read());
        switch (b) {
        case '+': accidental_ = 1; continue;
        case '-': accidental_ = -1; continue;
        case 't': length_ = Clamp(ReadNumber("050", 50), 1, 100); continue;
        case 'v': volume_ = Clamp(ReadNumber("100", 100), 1, 100); continue;
        case 'o': {
            const std::int32_t v = ReadNumber("4", 4);
            multiplier_ = v <= 3 ? 4 : (v == 4 ? 8 : 16);
            continue;
        }
        case '=': return Step::SecondVoice;
        default: break;
        }
        // strchr would find the string's terminator for a zero byte and take it for a ninth
        // letter.
        const char* at = b ? std::strchr(kNoteLetters, b) : nullptr;
        if (!at) continue;
        const int p = static_cast<int>(at - kNoteLetters) + 1;
        tone.isNote = p <= 7;
        if (tone.isNote) {
            // An accidental moves half the way to the neighbour: +c at multiplier 8 has h = (73 -
            // 65) / 2 = 4 and sounds at 520 + 32 = 552.
            const std::int32_t h = (neighbourTable_[p + accidental_] - neighbourTable_[p]) / 2;
            pitchTable_[8] = pitchTable_[p] + h;
            tone.frequency = multiplier_ * pitchTable_[p] + multiplier_ * h;
        } else {
            tone.frequency = multiplier_ * pitchTable_[8];
        }
        // Cleared only by a note or rest, so settings may stand between the sign and its letter.
        accidental_ = 0;
        tone.length = length_;
        tone.tempo = tempo_;
        tone.volume = volume_;
        tone.lengthMs = DurationMs(tempo_, length_);
        return Step::Tone;
    }
    return Step::End;
}

Melody ReadVoices(ByteSource& text, const std::function<void(int voice, const Tone& tone)>& consumer)
{
    VoiceReader reader(text);
    Melody melody;
    melody.tempo = reader.PreScanTempo();
    reader.Start(melody.tempo, false);
    Tone tone;
    for (int voice = 0; voice < 2; ++voice) {
        if (voice == 1) reader.Start(melody.tempo, true);
        // Added before any tone is read, so a voice without tones still counts.
        melody.voices.emplace_back();
        VoiceReader::Step step;
        while ((step = reader.Next(tone)) == VoiceReader::Step::Tone) consumer(voice, tone);
        if (step != VoiceReader::Step::SecondVoice) break;
    }
    return melody;
}

Melody ReadMelody(ByteSource& text)
{
    std::vector<std::vector<Tone>> voices(2);
    Melody melody = ReadVoices(text, [&](int voice, const Tone& tone) { voices[voice].push_back(tone); });
    // Only the voices found are moved: without an "=" the melody keeps one.
    for (std::size_t v = 0; v < melody.voices.size(); ++v) melody.voices[v] = std::move(voices[v]);
    return melody;
}

Melody ReadMelody(const std::vector<std::uint8_t>& text)
{
    MemorySource source(text.data(), text.size());
    return ReadMelody(source);
}

}  // namespace pelmo
