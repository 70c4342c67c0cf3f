/*
 * Reads a text in several passes over one ByteSource: VoiceReader first scans all of it for the
 * last "m", then reads each voice from a fresh Start, one tone per call of Next. Note length,
 * volume, octave and a pending accidental live in the reader's fields and carry over from tone to
 * tone, so Start must come before the first Next of a voice. ReadVoices runs that sequence;
 * MeasureVoices, ReadMelody and ReadText only supply its consumer and observer. StateAt drives the
 * reader itself, to stop at an offset.
 */
#include "mml/mml_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include "mml/xfloat.h"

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

// The argument bytes as a number: leading blanks, then an optionally signed
// decimal number or a hexadecimal one; a zero byte ends the text early.
// Empty when they are no number.
std::optional<std::int32_t> ParseArgument(const std::uint8_t* bytes, int count)
{
    int n = 0;
    while (n < count && bytes[n] != 0) ++n;
    int i = 0;
    while (i < n && bytes[i] == ' ') ++i;
    if (i >= n) return std::nullopt;

    std::int64_t value = 0;
    int hexStart = -1;
    if (bytes[i] == '$' || bytes[i] == 'x' || bytes[i] == 'X')
        hexStart = i + 1;
    else if (bytes[i] == '0' && i + 1 < n && (bytes[i + 1] == 'x' || bytes[i + 1] == 'X'))
        hexStart = i + 2;
    // The hexadecimal forms take no sign: "$1F" gives 31, but "-$5" is left to the decimal branch
    // and fails at the "$".
    if (hexStart >= 0) {
        if (hexStart >= n) return std::nullopt;
        for (int k = hexStart; k < n; ++k) {
            int d = HexValue(bytes[k]);
            if (d < 0) return std::nullopt;
            value = value * 16 + d;
        }
        return static_cast<std::int32_t>(value);
    }

    bool negative = false;
    if (bytes[i] == '+' || bytes[i] == '-') {
        negative = bytes[i] == '-';
        ++i;
    }
    if (i >= n) return std::nullopt;
    // Blanks are skipped only in front, so one behind the digits spoils the number. In "t5 v080"
    // the "t" takes "5 v", which is no number: the fallback 50 stands and the "v" is used up.
    for (int k = i; k < n; ++k) {
        if (bytes[k] < '0' || bytes[k] > '9') return std::nullopt;
        value = value * 10 + (bytes[k] - '0');
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

// The multiplier that the octave command's number gives.
std::int32_t OctaveMultiplier(std::int32_t number)
{
    // Numbers outside 3 to 5 fall to the nearer end: 0 or a negative one gives 4, 9 gives 16.
    return number <= 3 ? 4 : (number == 4 ? 8 : 16);
}

}  // namespace

std::int32_t ConvertArgument(const std::uint8_t* bytes, int count, std::int32_t fallback)
{
    return ParseArgument(bytes, count).value_or(fallback);
}

std::int32_t DurationMs(std::int32_t tempo, std::int32_t length)
{
    // At tempo 50 a length of 48 gives 0.6 * 1 * 1000 = 600 ms, a length of 50 gives 625 ms. The
    // tempo is a divisor and must not be 0; the reader's clamping to 1..100 sees to that.
    xfloat ms = ((xfloat(30) / xfloat(tempo)) * (xfloat(length) / xfloat(48))) * xfloat(1000);
    return static_cast<std::int32_t>(RoundHalfEven(ms));
}

std::int32_t SampleCount(std::int32_t rate, std::int32_t lengthMs)
{
    // The product is a signed 32-bit integer; wrap like one rather than
    // overflowing, callers keep it in range.
    auto product = static_cast<std::int32_t>(static_cast<std::uint32_t>(rate) * static_cast<std::uint32_t>(lengthMs));
    // For 625 ms at 11025 Hz the product is 6890625, which gives 6890.625 and rounds to 6891. The
    // longest tone, tempo 1 and length 100, lasts 62500 ms, and its product 689062500 still fits.
    return static_cast<std::int32_t>(RoundHalfEven(xfloat(product) / xfloat(1000)));
}

VoiceReader::VoiceReader(ByteSource& text, std::function<bool()> stopRequested)
    : text_(text), stop_(std::move(stopRequested))
{
}

bool VoiceReader::AtEnd()
{
    // A stop is final: stop_ is not asked again and Start does not clear stopped_, so a stop in
    // the pre-scan ends the voice passes too.
    if (!stopped_ && stop_ && stop_()) stopped_ = true;
    return stopped_ || text_.Eof();
}

std::uint8_t VoiceReader::ReadByte()
{
    // Every byte must be taken through here: position_ before a read is that byte's offset, on
    // which all reported offsets rest.
    ++position_;
    return text_.Read();
}

void VoiceReader::ReadArgument(std::uint8_t* bytes, int count)
{
    // The defaults stand where the text ends before all bytes are read.
    for (int k = 0; k < count; ++k) {
        // Only the text's end cuts an argument short, not a stop request. The bytes read replace
        // the defaults from the left: "t5" at the very end turns "050" into "550", which is then
        // clamped to 100.
        if (text_.Eof()) break;
        bytes[k] = ReadByte();
    }
}

std::optional<std::int32_t> VoiceReader::ReadNumber(std::string_view defaults)
{
    // An argument has at most three bytes.
    std::uint8_t arg[3] = {};
    const int count = std::min(static_cast<int>(defaults.size()), 3);
    std::copy_n(defaults.begin(), count, arg);
    ReadArgument(arg, count);
    return ParseArgument(arg, count);
}

CommandReading VoiceReader::ReadCommand(std::size_t offset, std::uint8_t letter, std::string_view defaults,
                                        std::int32_t fallback)
{
    CommandReading c;
    c.offset = offset;
    c.letter = letter;
    c.voice = static_cast<std::uint8_t>(voice_);
    const std::optional<std::int32_t> number = ReadNumber(defaults);
    // Counts the bytes taken behind the letter: with the letter at 10 and three argument bytes,
    // position_ is 14 and 14 - 10 - 1 = 3.
    c.argumentBytes = static_cast<std::uint8_t>(position_ - offset - 1);
    c.converted = number.has_value();
    c.number = number.value_or(fallback);
    return c;
}

std::int32_t VoiceReader::Set(CommandReading& command, std::int32_t value)
{
    // The value goes in before the observer is told, so that it sees the finished command.
    command.value = value;
    if (observer_) observer_->Command(command);
    return value;
}

std::int32_t VoiceReader::PreScanTempo()
{
    text_.Rewind();
    position_ = 0;
    // Voice 0 marks the commands of this pass, by which an observer tells them from those of the
    // voices.
    voice_ = 0;
    std::int32_t tempo = 50;
    while (!AtEnd()) {
        const std::size_t at = position_;
        // Only "m" takes argument bytes in this pass, so an "m" inside another command's argument
        // counts here as well. One that has no number sets the tempo back to 50, whatever an
        // earlier "m" gave.
        if (LowerByte(ReadByte()) != 'm') continue;
        CommandReading m = ReadCommand(at, 'm', "050", 50);
        tempo = Set(m, Clamp(m.number, 1, 100));
    }
    return tempo;
}

void VoiceReader::Start(std::int32_t tempo, bool secondVoice)
{
    text_.Rewind();
    position_ = 0;
    voice_ = secondVoice ? 2 : 1;
    tempo_ = tempo;
    // No length is -1, so the first tone of the pass computes its duration anew, with this pass's
    // tempo.
    durationOf_ = -1;
    length_ = 50;
    volume_ = 100;
    multiplier_ = 4;
    accidental_ = 0;
    static constexpr std::int32_t kNaturals[7] = {65, 73, 82, 87, 98, 110, 123};
    for (int p = 1; p <= 7; ++p) pitchTable_[p] = kNaturals[p - 1];
    // Position 8 is the rest's pitch; until a note replaces it, it is that of position 4.
    pitchTable_[8] = pitchTable_[4];
    // The outer neighbours let "-c" and "+b" look one step beyond the scale: 123 / 2 = 61 below,
    // 65 * 2 = 130 above.
    neighbourTable_[0] = pitchTable_[7] / 2;
    for (int p = 1; p <= 7; ++p) neighbourTable_[p] = pitchTable_[p];
    neighbourTable_[8] = pitchTable_[1] * 2;
    if (secondVoice) {
        // Skipping through ReadByte keeps position_ counted from the start of the text. The
        // skipped bytes are not told to the observer.
        while (!AtEnd())
            if (ReadByte() == '=') break;
    }
}

VoiceReader::Step VoiceReader::Next(Tone& tone)
{
    // The limit is tested only between commands, so one that begins before it still reads its
    // arguments past it.
    while (!AtEnd() && position_ < limit_) {
        const std::size_t at = position_;
        const std::uint8_t b = LowerByte(ReadByte());
        ByteRole role = ByteRole::Ignored;
        switch (b) {
        // An accidental waits through commands and ignored bytes for the next tone; of several in
        // a row the last one holds.
        case '+': accidental_ = 1; accidentalAt_ = at; role = ByteRole::Accidental; break;
        case '-': accidental_ = -1; accidentalAt_ = at; role = ByteRole::Accidental; break;
        case 't': {
            CommandReading c = ReadCommand(at, b, "050", 50);
            length_ = Set(c, Clamp(c.number, 1, 100));
            continue;
        }
        case 'v': {
            CommandReading c = ReadCommand(at, b, "100", 100);
            volume_ = Set(c, Clamp(c.number, 1, 100));
            continue;
        }
        case 'o': {
            CommandReading c = ReadCommand(at, b, "4", 4);
            multiplier_ = Set(c, OctaveMultiplier(c.number));
            continue;
        }
        case '=':
            if (observer_) observer_->Byte(at, voice_ == 1 ? ByteRole::SecondVoice : ByteRole::VoiceEnd, voice_);
            return Step::SecondVoice;
        default: break;
        }
        // strchr would find the string's closing zero for a zero byte and give position 9, outside
        // the tables; hence the test of b.
        const char* letter = role == ByteRole::Ignored && b ? std::strchr(kNoteLetters, b) : nullptr;
        if (!letter) {
            if (observer_) observer_->Byte(at, role, voice_);
            continue;
        }
        const int p = static_cast<int>(letter - kNoteLetters) + 1;
        tone.offset = at;
        tone.isNote = p <= 7;
        tone.from = tone.isNote && accidental_ != 0 ? accidentalAt_ : at;
        if (tone.isNote) {
            // An accidental moves the pitch half way to the neighbour, in whole numbers. For "+c"
            // h is (73 - 65) / 2 = 4, and at multiplier 4 the frequency is 260 + 16 = 276. Without
            // an accidental the note is its own neighbour and h is 0.
            const std::int32_t h = (neighbourTable_[p + accidental_] - neighbourTable_[p]) / 2;
            // A rest takes the pitch of the note before it, accidental included, but the
            // multiplier in force at the rest.
            pitchTable_[8] = pitchTable_[p] + h;
            tone.frequency = multiplier_ * pitchTable_[p] + multiplier_ * h;
        } else {
            tone.frequency = multiplier_ * pitchTable_[8];
        }
        // A rest uses up a pending accidental too, though its pitch ignores it.
        accidental_ = 0;
        tone.length = length_;
        tone.tempo = tempo_;
        tone.volume = volume_;
        // The duration changes only with the note length.
        if (durationOf_ != length_) {
            durationOf_ = length_;
            durationMs_ = DurationMs(tempo_, length_);
        }
        tone.lengthMs = durationMs_;
        if (observer_) observer_->Byte(at, tone.isNote ? ByteRole::Note : ByteRole::Rest, voice_);
        return Step::Tone;
    }
    return Step::End;
}

VoiceReader::Step VoiceReader::NextBefore(Tone& tone, std::size_t offset)
{
    limit_ = offset;
    const Step step = Next(tone);
    // Lifted again so that a later plain Next reads on to the end of the voice.
    limit_ = SIZE_MAX;
    return step;
}

ReadingState VoiceReader::State() const
{
    ReadingState state;
    state.tempo = tempo_;
    state.length = length_;
    state.volume = volume_;
    state.multiplier = multiplier_;
    state.accidental = accidental_;
    return state;
}

Melody ReadVoices(ByteSource& text, const std::function<void(int voice, const Tone& tone)>& consumer,
                  ReadingObserver* observer)
{
    VoiceReader reader(text);
    reader.Observe(observer);
    Melody melody;
    melody.tempo = reader.PreScanTempo();
    reader.Start(melody.tempo, false);
    Tone tone;
    // The consumer counts voices from 0, the observer from 1.
    for (int voice = 0; voice < 2; ++voice) {
        if (voice == 1) reader.Start(melody.tempo, true);
        melody.voices.emplace_back();
        VoiceReader::Step step;
        while ((step = reader.Next(tone)) == VoiceReader::Step::Tone) consumer(voice, tone);
        // An "=" with nothing behind it still makes a second, empty voice. One that ends the
        // second voice just ends the loop.
        if (step != VoiceReader::Step::SecondVoice) break;
    }
    return melody;
}

VoiceLengths MeasureVoices(ByteSource& text)
{
    VoiceLengths lengths;
    // The samples of each note length: the tempo is one for the whole text.
    std::int32_t samplesOfLength[101];
    std::fill(std::begin(samplesOfLength), std::end(samplesOfLength), -1);
    const Melody melody = ReadVoices(text, [&](int voice, const Tone& tone) {
        std::int32_t& samples = samplesOfLength[std::clamp(tone.length, 0, 100)];
        // The table holds -1 for a length not met yet, so each length is computed once however
        // many tones use it.
        if (samples < 0) samples = std::max(SampleCount(kSampleRate, tone.lengthMs), 0);
        lengths.samples[voice == 0 ? 0 : 1] += samples;
    });
    lengths.tempo = melody.tempo;
    lengths.voices = static_cast<int>(melody.voices.size());
    return lengths;
}

Melody ReadMelody(ByteSource& text)
{
    // The tones are gathered apart because ReadVoices hands over its Melody only when it returns.
    std::vector<std::vector<Tone>> voices(2);
    Melody melody = ReadVoices(text, [&](int voice, const Tone& tone) { voices[voice].push_back(tone); });
    for (std::size_t v = 0; v < melody.voices.size(); ++v) melody.voices[v] = std::move(voices[v]);
    return melody;
}

Melody ReadMelody(const std::vector<std::uint8_t>& text)
{
    MemorySource source(text.data(), text.size());
    return ReadMelody(source);
}

ReadingState StateAt(ByteSource& text, std::size_t offset)
{
    VoiceReader reader(text);
    const std::int32_t tempo = reader.PreScanTempo();
    reader.Start(tempo, false);
    int voice = 0;
    Tone tone;
    for (;;) {
        const VoiceReader::Step step = reader.NextBefore(tone, offset);
        if (step == VoiceReader::Step::Tone) continue;
        // The second voice starts afresh behind the first "=".
        if (step == VoiceReader::Step::SecondVoice && voice == 0) {
            voice = 1;
            reader.Start(tempo, true);
            continue;
        }
        break;
    }
    ReadingState state = reader.State();
    state.voice = voice;
    // A command that began before offset and read its arguments past it.
    state.atCommand = reader.Position() <= offset;
    // In "t050c" with offset 2, the "t" at 0 leaves the position at 4, so the place lies inside
    // its argument.
    return state;
}

std::string StateCommands(const ReadingState& state)
{
    char text[16];
    // Undoes OctaveMultiplier: 4, 8 and 16 become 3, 4 and 5. The volume needs its three digits,
    // since "v" takes three bytes: "v80o5" would swallow the "o".
    const int octave = state.multiplier <= 4 ? 3 : (state.multiplier == 8 ? 4 : 5);
    std::snprintf(text, sizeof text, "v%03do%d%s", static_cast<int>(state.volume), octave,
                  state.accidental > 0 ? "+" : (state.accidental < 0 ? "-" : ""));
    return text;
}

}  // namespace pelmo

namespace pelmo {

namespace {

// Writes down what every byte and command of a text is read as.
class TextObserver final : public ReadingObserver {
public:
    explicit TextObserver(TextReading& out) : out_(out) {}

    void Byte(std::size_t offset, ByteRole role, int voice) override
    {
        if (role == ByteRole::SecondVoice) out_.end[0] = offset;
        if (role == ByteRole::VoiceEnd) out_.end[1] = offset;
        Mark(offset, role, voice, 0);
    }

    void Command(const CommandReading& c) override
    {
        out_.commands.push_back(c);
        // The pre-scan's reading goes into the separate tempo field, as the voices read the same
        // bytes again. Each "m" overwrites tempoFrom, which leaves the last.
        if (c.voice == 0) {
            out_.tempoFrom = static_cast<int>(out_.commands.size()) - 1;
            out_.bytes[c.offset].tempo = ByteRole::Command;
            for (std::size_t k = 1; k <= c.argumentBytes; ++k) out_.bytes[c.offset + k].tempo = ByteRole::Argument;
            return;
        }
        Mark(c.offset, ByteRole::Command, c.voice, c.letter);
        for (std::size_t k = 1; k <= c.argumentBytes; ++k) Mark(c.offset + k, ByteRole::Argument, c.voice, c.letter);
    }

private:
    // A byte that both voices read (the second voice begins behind the
    // first "=" of the text, which the first voice may have read as an
    // argument) is what counts more to the ear.
    void Mark(std::size_t offset, ByteRole role, int voice, std::uint8_t letter)
    {
        ByteReading& b = out_.bytes[offset];
        // In "v1=c=d" the "c" is first an argument of voice 1, then a note of voice 2, and Note
        // wins. The second "=" stays SecondVoice, although voice 2 ends there too. On equal roles
        // the first voice keeps the byte.
        if (role <= b.role) return;
        b.role = role;
        b.voice = static_cast<std::uint8_t>(voice);
        b.letter = letter;
    }

    TextReading& out_;
};

}  // namespace

TextReading ReadText(const std::uint8_t* text, std::size_t size)
{
    TextReading out;
    // Sized before reading, because the observer writes to bytes by offset.
    out.bytes.resize(size);
    // The text as the reader sees it ends at its first 0x1A.
    const std::size_t readable = static_cast<std::size_t>(std::find(text, text + size, 0x1A) - text);
    // These stand for a voice that the end of the text closes; an "=" overwrites them through the
    // observer.
    out.end[0] = out.end[1] = readable;
    TextObserver observer(out);
    MemorySource source(text, size);
    std::int32_t samplesOf = -1, samples = 0;  // of the last duration
    const Melody melody = ReadVoices(
        source,
        [&](int voice, const Tone& tone) {
            if (tone.lengthMs != samplesOf) {
                samplesOf = tone.lengthMs;
                samples = std::max(SampleCount(kSampleRate, tone.lengthMs), 0);
            }
            out.samples[voice] += samples;
            if (tone.isNote) ++out.notes[voice];
        },
        &observer);
    out.tempo = melody.tempo;
    out.voices = static_cast<int>(melody.voices.size());
    // Two voices mean that an "=" was read, so the search below finds one.
    if (out.voices == 2) {
        // The second voice begins behind the first "=" of the text, whatever
        // the first voice read it as.
        out.begin[1] = static_cast<std::size_t>(std::find(text, text + readable, '=') - text) + 1;
    }
    return out;
}

int TextReading::VoiceAt(std::size_t offset) const
{
    // The place of the "=" itself still belongs to the first voice, and so does any stretch that
    // both voices read.
    if (offset <= end[0]) return 1;
    if (voices == 2 && offset >= begin[1] && offset <= end[1]) return 2;
    return 0;
}

PlaceState TextReading::StateAt(std::size_t offset) const
{
    PlaceState state;
    state.tempo = tempo;
    state.voice = VoiceAt(offset);
    if (state.voice == 0) return state;
    // The voice's commands, in the order of the text, that end before offset.
    const auto first = std::find_if(commands.begin(), commands.end(),
                                    [&](const CommandReading& c) { return c.voice == state.voice; });
    const auto last = std::find_if(first, commands.end(), [&](const CommandReading& c) { return c.voice != state.voice; });
    // Commands of one voice do not overlap, so their ends rise and a binary search will do. A
    // command whose argument spans offset is left out here, while the free StateAt counts it.
    auto done = std::partition_point(first, last, [&](const CommandReading& c) { return c.End() <= offset; });
    int* from[] = {&state.lengthFrom, &state.volumeFrom, &state.octaveFrom};
    // Walking backwards, the first command met for each slot is the latest one, and the walk stops
    // once all three are known.
    while (done != first && (state.lengthFrom < 0 || state.volumeFrom < 0 || state.octaveFrom < 0)) {
        --done;
        const int slot = done->letter == 't' ? 0 : (done->letter == 'v' ? 1 : 2);
        if (*from[slot] < 0) *from[slot] = static_cast<int>(done - commands.begin());
    }
    if (state.lengthFrom >= 0) state.length = commands[state.lengthFrom].value;
    if (state.volumeFrom >= 0) state.volume = commands[state.volumeFrom].value;
    if (state.octaveFrom >= 0) state.multiplier = commands[state.octaveFrom].value;
    return state;
}

}  // namespace pelmo
