/*
 * Turns the notes of a MIDI sequence into a tune in the text's own language, with a summary of
 * what was taken and what was changed. MakeText settles the tempo first, because the grid that
 * turns ticks into length steps depends on it. It then chooses the voices, thins each to one note
 * at a time and writes it as words. Beside the words it records the tones they are meant to give,
 * and the finished text is read back and compared with that record. One set of change counts runs
 * through all voices and ends in the summary.
 */
#include "formats/midi_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "mml/mml_reader.h"
#include "mml/xfloat.h"

namespace formats {

namespace {

using pelmo::xfloat;
using pelmo::RoundHalfAway;

constexpr int kDrumChannel = 9;    // channel 10, counted from 0
constexpr int kLongest = 100;      // the longest "t"
constexpr int kStepsALine = 192;   // four beats of t048
constexpr int kWordsALine = 32;
constexpr int kMostRepeats = 16;   // a rest written as repeats of the length in force
constexpr std::int64_t kFar = std::int64_t{1} << 53;
constexpr std::uint32_t kDefaultTempo = 500000;  // microseconds a quarter note before any tempo event

// ---------------------------------------------------------------- pitch

struct Spelling {
    int octave = 0;       // the digit of "o"
    std::string letters;  // "c", "+c", "-d"
};

// Every key that a spelling of the reading rules gives, with the spelling
// nearest its tempered pitch; the range from the lowest to the highest.
struct SpellingTable {
    std::array<std::optional<Spelling>, 128> keys;
    // The bounds start crossed over, so the first key found replaces both.
    int lowest = 128;
    int highest = -1;
};

const SpellingTable& Spellings()
{
    // Each of the 63 words, such as "o4+c", is read by the text reader itself, and its key comes
    // from the frequency that reader gives. The table is built once and follows the reading rules
    // without repeating them here.
    static const SpellingTable table = [] {
        SpellingTable t;
        std::array<double, 128> cents;
        // Larger than any distance that can turn up, so the first spelling met for a key is taken.
        cents.fill(1e9);
        for (const int octave : {3, 4, 5}) {
            for (const char letter : std::string("cdefgab")) {
                for (const std::string accidental : {"", "+", "-"}) {
                    std::string word = {'o', static_cast<char>('0' + octave)};
                    word += accidental;
                    word += letter;
                    const auto melody = pelmo::ReadMelody(std::vector<std::uint8_t>(word.begin(), word.end()));
                    const int frequency = melody.voices.at(0).at(0).frequency;
                    const int key = MidiKey(frequency);
                    // The distance is measured in cents, 1200 to the octave, from the exact pitch
                    // of the key the frequency rounds to. When several spellings fall on one key,
                    // the one closest to that pitch stays.
                    const double tempered = 440.0 * std::pow(2.0, (key - 69) / 12.0);
                    const double off = std::abs(1200.0 * std::log2(frequency / tempered));
                    // Of equal ones the natural note, then the sharp.
                    if (off < cents[key]) {
                        cents[key] = off;
                        t.keys[key] = Spelling{octave, accidental + letter};
                    }
                }
            }
        }
        for (int k = 0; k < 128; ++k) {
            if (!t.keys[k]) continue;
            t.lowest = std::min(t.lowest, k);
            t.highest = std::max(t.highest, k);
        }
        // A key inside the range without a spelling of its own takes the
        // one below (the reading rules leave none out; this only keeps the
        // table whole).
        for (int k = t.lowest + 1; k < t.highest; ++k)
            if (!t.keys[k]) t.keys[k] = t.keys[k - 1];
        return t;
    }();
    return table;
}

// The key moved by whole octaves into the keys the text can spell.
int IntoRange(int key)
{
    // Moving by 12 keeps the name of the note and changes its octave alone. This relies on the
    // table spanning at least twelve keys; otherwise the step down could land below the lowest.
    const SpellingTable& t = Spellings();
    while (key < t.lowest) key += 12;
    while (key > t.highest) key -= 12;
    return key;
}

// The MML volume whose MIDI velocity is nearest.
int VolumeOf(int velocity)
{
    // The inverse of MidiVelocity, found by trying each volume. Of equally near ones the lower
    // stays: velocity 63 lies between volume 49 (62) and volume 50 (64) and takes 49.
    static const auto table = [] {
        std::array<std::uint8_t, 128> volumes{};
        for (int v = 0; v < 128; ++v) {
            int best = 1;
            for (int volume = 2; volume <= 100; ++volume)
                if (std::abs(MidiVelocity(volume) - v) < std::abs(MidiVelocity(best) - v)) best = volume;
            volumes[v] = static_cast<std::uint8_t>(best);
        }
        return volumes;
    }();
    // The mask keeps the index inside the table's 128 entries.
    return table[static_cast<std::size_t>(velocity & 0x7F)];
}

// ---------------------------------------------------------------- time

// Ticks to length steps of the text's tempo, through every tempo change.
class Grid {
public:
    Grid(const MidiSequence& sequence, int tempo)
    {
        // A step lasts 625000/tempo microseconds and a tick lasts quarter/division, so a tick is
        // quarter * tempo / (625000 * division) steps. With 500000 microseconds, 480 ticks and
        // tempo 30 that is 0.05, or 20 ticks a step. The quarter's length is left out of the scale
        // because it changes along the way.
        const xfloat scale = xfloat(tempo) / (xfloat(625000) * xfloat(sequence.division));
        std::uint64_t tick = 0;
        xfloat steps = 0;
        std::uint32_t quarter = kDefaultTempo;
        for (const auto& change : sequence.tempos) {
            // The changes must come sorted by tick. Several at one tick make no segment between
            // them, so the last one counts; a change at tick 0 replaces the default in the same
            // way.
            if (change.tick != tick) {
                segments_.push_back({tick, steps, xfloat(quarter) * scale});
                steps += xfloat(change.tick - tick) * xfloat(quarter) * scale;
                tick = change.tick;
            }
            quarter = change.microseconds;
        }
        // The last tempo has no end: this segment serves all later ticks.
        segments_.push_back({tick, steps, xfloat(quarter) * scale});
    }

    xfloat Steps(std::uint64_t tick) const
    {
        // This finds the first segment that starts after the tick; the one before it covers the
        // tick. A tick exactly on a change belongs to the new tempo.
        auto it = std::upper_bound(segments_.begin(), segments_.end(), tick,
                                   [](std::uint64_t t, const Segment& s) { return t < s.tick; });
        --it;  // the first segment starts at tick 0
        return it->steps + xfloat(tick - it->tick) * it->perTick;
    }
    // The nearest step; kFar for a time beyond any tune.
    std::int64_t Step(std::uint64_t tick) const
    {
        const xfloat steps = Steps(tick);
        // The comparison comes before the cast, so a huge time cannot overflow the 64-bit integer.
        return steps >= xfloat(kFar) ? kFar : static_cast<std::int64_t>(RoundHalfAway(steps));
    }

private:
    struct Segment {
        std::uint64_t tick;
        xfloat steps;
        xfloat perTick;
    };
    std::vector<Segment> segments_;
};

// The text's tempo: the one asked for, or the file's first, a quarter note
// being 24 steps (15000000/T microseconds).
int TempoOf(const MidiSequence& sequence, const ImportOptions& options)
{
    if (options.tempo) return *options.tempo;
    const std::uint32_t quarter = sequence.tempos.empty() ? kDefaultTempo : sequence.tempos.front().microseconds;
    // A tempo event may state 0 microseconds, which cannot be divided by; it is taken as the
    // fastest tempo.
    if (quarter == 0) return 100;
    // 500000 microseconds a quarter note gives tempo 30. Files slower or faster than the text can
    // state get 1 or 100, and the grid then stretches the lengths in steps to keep the times.
    return static_cast<int>(std::clamp<long>(std::lround(15000000.0 / quarter), 1, 100));
}

// ---------------------------------------------------------------- voices

struct Voice {
    VoiceChoice choice;
    // These point into the sequence's own notes, so the sequence must outlive the voice and its
    // notes must not be moved.
    std::vector<const MidiNote*> notes;
    std::uint64_t end = 0;  // the tick at which its last track ends
};

using platform::Reason;

// "channel 10 (drums, 3 notes)"
Reason NamedWithNotes(const VoiceChoice& c, std::size_t notes)
{
    // A choice counts channels from 1, the constant from 0.
    const bool drums = !c.track && c.number == kDrumChannel + 1;
    const std::vector<Reason> words = {std::to_string(c.number), std::to_string(notes)};
    if (c.track) return Reason::Counted(NN_("track %s (%s note)", "track %s (%s notes)"), notes, words);
    if (drums) return Reason::Counted(NN_("channel %s (drums, %s note)", "channel %s (drums, %s notes)"), notes, words);
    return Reason::Counted(NN_("channel %s (%s note)", "channel %s (%s notes)"), notes, words);
}

// "a, b, c"
Reason Listed(const std::vector<Reason>& items)
{
    Reason list = items.empty() ? Reason() : items.front();
    for (std::size_t i = 1; i < items.size(); ++i) list = Reason::Text(N_("%s, %s"), {list, items[i]});
    return list;
}

double MeanKey(const Voice& v)
{
    // The sum is kept as a double and an empty voice gives 0, so there is no division by zero.
    double sum = 0;
    for (const MidiNote* n : v.notes) sum += n->key;
    return v.notes.empty() ? 0 : sum / static_cast<double>(v.notes.size());
}

Voice Gather(const MidiSequence& sequence, const VoiceChoice& choice)
{
    Voice v;
    v.choice = choice;
    if (choice.track) {
        // The number is tested before it is used as an index. A track counts as present when it
        // has an end, even if it holds no notes.
        if (choice.number < 1 || static_cast<std::size_t>(choice.number) > sequence.trackEnds.size())
            throw ImportError(Reason::Text(N_("there is no track %s: the file has %s"),
                                           {std::to_string(choice.number), std::to_string(sequence.trackEnds.size())}));
        v.end = sequence.trackEnds[static_cast<std::size_t>(choice.number - 1)];
    }
    for (const auto& n : sequence.notes) {
        // A track choice leaves out drum notes lying in that track, while channel 10 can still be
        // had by asking for the channel.
        const bool mine = choice.track ? n.track + 1 == choice.number && n.channel != kDrumChannel
                                       : n.channel + 1 == choice.number;
        if (!mine) continue;
        v.notes.push_back(&n);
        // A channel may be spread over several tracks; the voice lasts to the latest end among
        // those that hold its notes. The rest after its last note is written from this.
        v.end = std::max(v.end, sequence.trackEnds[n.track]);
    }
    if (v.notes.empty())
        throw ImportError(Reason::Text(choice.track ? N_("track %s holds no notes outside channel 10")
                                                    : N_("channel %s holds no notes"),
                                       {std::to_string(choice.number)}));
    return v;
}

// The voices asked for, or the two busiest melodic channels, the higher
// first.
std::vector<Voice> ChooseVoices(const MidiSequence& sequence, const ImportOptions& options)
{
    std::vector<Voice> voices;
    if (!options.voices.empty()) {
        // Voices that were asked for keep the order in which they were asked, without the sorting
        // by pitch below.
        for (const auto& c : options.voices) voices.push_back(Gather(sequence, c));
        return voices;
    }
    std::array<std::size_t, 16> counts{};
    for (const auto& n : sequence.notes) ++counts[n.channel];
    std::vector<int> channels;
    for (int c = 0; c < 16; ++c)
        if (c != kDrumChannel && counts[c] > 0) channels.push_back(c);
    if (channels.empty()) throw ImportError(Reason::Text(N_("the file holds no notes outside channel 10 (the drums)")));
    // Channels with equally many notes stay in rising order, so the lower number is preferred when
    // just two can be kept.
    std::stable_sort(channels.begin(), channels.end(), [&](int a, int b) { return counts[a] > counts[b]; });
    channels.resize(std::min<std::size_t>(channels.size(), 2));
    for (const int c : channels) voices.push_back(Gather(sequence, {false, c + 1}));
    // The voice with the higher mean key becomes the first: means of 72 and 48 put the 72 in front
    // even if the other channel has more notes.
    std::stable_sort(voices.begin(), voices.end(), [](const Voice& a, const Voice& b) { return MeanKey(a) > MeanKey(b); });
    return voices;
}

// ---------------------------------------------------------------- the line of a voice

struct Placed {
    std::int64_t start = 0;  // in steps
    std::int64_t end = 0;
    int key = 0;             // in the text's range
    int volume = 100;
};

// One object is passed through all voices, so these are totals for the whole text.
struct Changes {
    std::size_t chordNotes = 0;  // left out under a higher note
    std::size_t moved = 0;       // moved by octaves
    std::size_t repeated = 0;    // longer than t100
};

// One note at a time on the grid: of notes that start on one step the top
// one; a note under a higher one still sounding is left out; a note ends
// where the next begins.
std::vector<Placed> PlaceNotes(const Voice& voice, const Grid& grid, Changes& changes)
{
    std::vector<Placed> notes;
    notes.reserve(voice.notes.size());
    for (const MidiNote* n : voice.notes) {
        const std::int64_t start = grid.Step(n->start);
        // A note too short for the grid would start and end on one step; it is given one step so
        // that it does not vanish.
        notes.push_back({start, std::max(grid.Step(n->end), start + 1), n->key, VolumeOf(n->velocity)});
    }
    std::stable_sort(notes.begin(), notes.end(), [](const Placed& a, const Placed& b) {
        // Within one step the higher key comes first, so the top of a chord is met before the
        // notes beneath it.
        return a.start != b.start ? a.start < b.start : a.key > b.key;
    });
    std::vector<Placed> line;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const Placed& n = notes[i];
        // The comparison is with the neighbour in the sorted list, not with the last note kept. So
        // when the top of a chord is itself left out under a higher note, the rest of the chord
        // goes with it.
        const bool underTop = i > 0 && notes[i - 1].start == n.start;
        // Keys 67, 64 and 60 on one step leave 67 and add 2 to the count. A note left out is not
        // taken up again when the higher one ends.
        if (underTop || (!line.empty() && line.back().end > n.start && line.back().key > n.key)) {
            ++changes.chordNotes;
            continue;
        }
        // A note of key 60 on steps 0 to 48 followed by key 64 at step 24 is cut to end at 24. The
        // new note starts later than the kept one, so at least one step remains.
        if (!line.empty() && line.back().end > n.start) line.back().end = n.start;
        line.push_back(n);
    }
    // The octave moves wait until the top notes are chosen, because folding keys into the range
    // first could change which of two is the higher. Notes already left out are not counted as
    // moved.
    for (Placed& n : line) {
        const int key = IntoRange(n.key);
        if (key != n.key) ++changes.moved;
        n.key = key;
    }
    return line;
}

// ---------------------------------------------------------------- the words

// A tone as the text is meant to read.
struct Meant {
    bool isNote = false;
    int length = 0;
    int key = 0;
    int volume = 0;
};

// Lengths of at most t100 that make steps: repeats of preferred when it
// divides them (a rest as the text around it counts), else as few equal
// parts as can be.
std::vector<int> SplitIntoLengths(std::int64_t steps, int preferred)
{
    // The number of steps must be above 0, since the division below needs at least one part. A
    // rest of 96 steps with a preferred length of 24 becomes four of 24; beyond 16 repeats the
    // even split is shorter to write.
    if (preferred > 0 && steps % preferred == 0 && steps / preferred <= kMostRepeats)
        return std::vector<int>(static_cast<std::size_t>(steps / preferred), preferred);
    // The division rounds up, and the remainder is handed out one step each from the front. 250
    // steps give 3 parts of 83 with 1 left over: 84, 83, 83.
    const std::int64_t parts = (steps + kLongest - 1) / kLongest;
    std::vector<int> pieces(static_cast<std::size_t>(parts), static_cast<int>(steps / parts));
    for (std::int64_t i = 0; i < steps % parts; ++i) ++pieces[static_cast<std::size_t>(i)];
    return pieces;
}

// A command with its value in three digits, as the reading rules take it:
// "v080".
std::string ThreeDigitCommand(const char* command, int value)
{
    char word[8];
    std::snprintf(word, sizeof word, "%s%03d", command, value);
    return word;
}

// Writes one voice, a line for every four beats (t048 each).
class VoiceWriter {
public:
    // Text and record are filled side by side, one record for each tone written, and both must
    // outlive the writer. The settings in force start at -1, so every voice states its own length,
    // volume and octave when it first needs them.
    VoiceWriter(std::string& text, std::vector<Meant>& meant) : text_(text), meant_(meant) {}

    void Note(const Placed& n, Changes& changes)
    {
        // The key must have a spelling. PlaceNotes sees to that by moving the key into the table's
        // range, where no gap is left.
        const Spelling& s = *Spellings().keys[static_cast<std::size_t>(n.key)];
        const auto pieces = SplitIntoLengths(n.end - n.start, 0);
        if (pieces.size() > 1) ++changes.repeated;
        for (const int length : pieces) {
            // The break is tried before any word of the tone is written, so its volume, octave and
            // length commands stand on the same line as the tone.
            Break();
            // A command is written when its value differs from the one in force, and the new value
            // is stored in the same step.
            if (volume_ != n.volume) Word(ThreeDigitCommand("v", volume_ = n.volume));
            if (octave_ != s.octave) Word({'o', static_cast<char>('0' + (octave_ = s.octave))});
            Tone(s.letters, length);
            meant_.push_back({true, length, n.key, n.volume});
        }
    }
    void Rest(std::int64_t steps, int preferred)
    {
        // The length already in force comes first, as it saves a "t" command; the hint counts only
        // before any length was written. The split is made once, before the loop, so length_
        // changing inside it does no harm.
        for (const int length : SplitIntoLengths(steps, length_ > 0 ? length_ : preferred)) {
            Break();
            Tone("r", length);
            meant_.push_back({false, length, 0, 0});
        }
    }
    void End()
    {
        if (words_ > 0) text_ += "\r\n";
        words_ = 0;
    }

private:
    void Word(const std::string& word)
    {
        if (words_++ > 0) text_ += ' ';
        text_ += word;
    }
    void Tone(const std::string& letters, int length)
    {
        if (length_ != length) Word(ThreeDigitCommand("t", length_ = length));
        Word(letters);
        position_ += length;
    }
    // A new line every four beats.
    void Break()
    {
        // The bar is compared with the one in which the line began. A tone of 24 steps at position
        // 180 stays whole on its line, and the next, at 204, lies in bar 1 instead of 0 and starts
        // a new one. The word limit is tested between tones, so a line can pass it by the commands
        // of its last tone.
        if (words_ > 0 && (position_ / kStepsALine != lineBar_ || words_ >= kWordsALine)) End();
        if (words_ == 0) lineBar_ = position_ / kStepsALine;
    }

    std::string& text_;
    std::vector<Meant>& meant_;
    int length_ = -1;
    int volume_ = -1;
    int octave_ = -1;
    std::int64_t position_ = 0;
    std::int64_t lineBar_ = 0;
    int words_ = 0;
};

void WriteVoice(const std::vector<Placed>& line, std::int64_t end, std::string& text, std::vector<Meant>& meant,
                Changes& changes)
{
    VoiceWriter w(text, meant);
    std::int64_t at = 0;
    for (const Placed& n : line) {
        // The gap before a note becomes rests. The note's own first length is the hint, so a voice
        // that opens with a rest can state one length for both.
        if (n.start > at) w.Rest(n.start - at, SplitIntoLengths(n.end - n.start, 0).front());
        w.Note(n, changes);
        at = n.end;
    }
    // The voice is filled up to its end, which keeps the silence behind its last note.
    if (end > at) w.Rest(end - at, 0);
    w.End();
}

// The text read back by the reading rules, held against what was meant.
void CheckAgainstReading(const std::string& text, int tempo, const std::vector<std::vector<Meant>>& meant)
{
    const auto melody = pelmo::ReadMelody(std::vector<std::uint8_t>(text.begin(), text.end()));
    // The voice counts must agree before the loop starts, and each loop stops at the first
    // difference, so no index goes beyond either list.
    bool same = melody.tempo == tempo && melody.voices.size() == meant.size();
    for (std::size_t v = 0; same && v < meant.size(); ++v) {
        const auto& tones = melody.voices[v];
        same = tones.size() == meant[v].size();
        for (std::size_t i = 0; same && i < tones.size(); ++i) {
            const Meant& m = meant[v][i];
            // Pitch is compared by key, not by frequency, since the record holds the key alone.
            // For a rest, key and volume mean nothing and are not compared.
            same = tones[i].isNote == m.isNote && tones[i].length == m.length &&
                   (!m.isNote || (MidiKey(tones[i].frequency) == m.key && tones[i].volume == m.volume));
        }
    }
    // A mismatch is an error in the making of the text, not in the user's file, hence a
    // logic_error and not an ImportError.
    if (!same) throw std::logic_error("the text made does not read as the notes meant");
}

// ---------------------------------------------------------------- the summary

std::string QuartersAMinute(std::uint32_t microseconds)
{
    char words[32];
    // 500000 microseconds give "120.0", shortened to "120" below, while a value such as "119.9"
    // keeps its decimal. A stated length of 0 is told as 0 rather than divided by.
    std::snprintf(words, sizeof words, "%.1f", microseconds == 0 ? 0.0 : 60000000.0 / microseconds);
    std::string s = words;
    if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
    return s;
}

// "a b": the summary's sentences, one after the other.
Reason Followed(const Reason& first, const Reason& next)
{
    return first.empty() ? next : Reason::Text(N_("%s %s"), {first, next});
}

Reason Summary(const MidiSequence& sequence, const std::vector<Voice>& voices, int tempo,
               const ImportOptions& options, const Changes& changes, const std::string& source)
{
    std::vector<Reason> taken;
    for (std::size_t v = 0; v < voices.size(); ++v)
        taken.push_back(Reason::Text(N_("voice %s is %s"), {std::to_string(v + 1),
                                                            NamedWithNotes(voices[v].choice, voices[v].notes.size())}));
    // What no voice took, channel by channel.
    std::array<std::size_t, 16> left{};
    // All notes are counted and those the voices took are subtracted, so what remains was in no
    // voice. Notes that PlaceNotes left out do not appear here; they have their own sentence.
    for (const auto& n : sequence.notes) ++left[n.channel];
    for (const auto& v : voices)
        for (const MidiNote* n : v.notes) --left[n->channel];
    std::vector<Reason> dropped;
    for (int c = 0; c < 16; ++c)
        if (left[c] > 0) dropped.push_back(NamedWithNotes({false, c + 1}, left[c]));
    const std::size_t tracks = sequence.trackEnds.size();
    // The order must match the places in the sentence. The list of what was left out is added just
    // when the longer sentence with a sixth place is used.
    std::vector<Reason> head = {source, std::to_string(sequence.format),
                                Reason::Counted(NN_("%s track", "%s tracks"), tracks, {std::to_string(tracks)}),
                                std::to_string(sequence.division), Listed(taken)};
    if (!dropped.empty()) head.push_back(Listed(dropped));
    Reason s = Reason::Text(dropped.empty() ? N_("Made by pelmo from \"%s\" (format %s, %s, %s ticks a quarter note): %s.")
                                            : N_("Made by pelmo from \"%s\" (format %s, %s, %s ticks a quarter note): %s; "
                                                 "left out: %s."),
                            head);

    const std::uint32_t first = sequence.tempos.empty() ? kDefaultTempo : sequence.tempos.front().microseconds;
    s = Followed(s, Reason::Text(options.tempo ? N_("Tempo %s as asked (%s quarter notes a minute in the file, %s in "
                                                    "the text).")
                                               : N_("Tempo %s from the file's first tempo (%s quarter notes a minute "
                                                    "in the file, %s in the text)."),
                                 {ThreeDigitCommand("m", tempo), QuartersAMinute(first), QuartersAMinute(15000000u / tempo)}));
    std::size_t later = 0;
    // Changes that repeat the first tempo are not counted, as they alter nothing against it.
    for (const auto& t : sequence.tempos) later += t.microseconds != first;
    const auto counted = [](std::size_t n, const char* singular, const char* plural) {
        return Reason::Counted(singular, plural, n, {std::to_string(n)});
    };
    if (later > 0)
        s = Followed(s, counted(later, NN_("%s tempo change kept in the times of the notes.",
                                           "%s tempo changes kept in the times of the notes.")));
    if (changes.moved > 0)
        s = Followed(s, counted(changes.moved, NN_("%s note moved by octaves into o3 to o5.",
                                                   "%s notes moved by octaves into o3 to o5.")));
    if (changes.chordNotes > 0)
        s = Followed(s, counted(changes.chordNotes, NN_("%s note of chords or under a higher note left out.",
                                                        "%s notes of chords or under a higher note left out.")));
    if (changes.repeated > 0)
        s = Followed(s, counted(changes.repeated, NN_("%s note longer than t100 written as repeats.",
                                                      "%s notes longer than t100 written as repeats.")));
    return s;
}

}  // namespace

std::optional<std::vector<VoiceChoice>> ParseVoiceChoice(std::string_view words)
{
    std::vector<VoiceChoice> choices;
    while (true) {
        const std::size_t comma = words.find(',');
        // Without a comma the position is npos, and substr then takes all that is left. "1,t3"
        // gives channel 1 and track 3.
        std::string_view word = words.substr(0, comma);
        VoiceChoice c;
        if (!word.empty() && (word[0] == 't' || word[0] == 'T')) {
            c.track = true;
            word.remove_prefix(1);
        }
        // Being held to digits, and to five of them, the word can be given to stoi without its
        // throwing or overflowing. An empty word, as in "1," or "t", is refused here too.
        if (word.empty() || word.size() > 5 || word.find_first_not_of("0123456789") != std::string_view::npos)
            return std::nullopt;
        c.number = std::stoi(std::string(word));
        if (c.number < 1 || (!c.track && c.number > 16) || c.number > 65535) return std::nullopt;
        choices.push_back(c);
        if (comma == std::string_view::npos) break;
        words.remove_prefix(comma + 1);
    }
    // A text takes at most two voices from here, so "1,2,3" is refused as a whole rather than cut
    // to two.
    if (choices.size() > 2) return std::nullopt;
    return choices;
}

ImportedText MakeText(const MidiSequence& sequence, const ImportOptions& options, const std::string& source)
{
    const int tempo = TempoOf(sequence, options);
    const Grid grid(sequence, tempo);
    const std::vector<Voice> voices = ChooseVoices(sequence, options);
    // A step lasts 625/tempo milliseconds, so a day has 138240 steps for each unit of tempo,
    // 4147200 at tempo 30. Starting from an xfloat keeps the whole product out of int, where it
    // would overflow.
    const xfloat longest = xfloat(24) * 60 * 60 * 1000 * tempo / 625;  // steps in a day

    Changes changes;
    std::string text = ThreeDigitCommand("m", tempo) + "\r\n";
    std::vector<std::vector<Meant>> meant(voices.size());
    for (std::size_t v = 0; v < voices.size(); ++v) {
        // The length is tested before any words are made, so a file with enormous delta times
        // cannot ask for an endless row of rests.
        if (grid.Steps(voices[v].end) > longest)
            throw ImportError(Reason::Text(N_("the tune lasts longer than a day at m%s"), {std::to_string(tempo)}));
        const auto line = PlaceNotes(voices[v], grid, changes);
        // A short last note stretched to one step can end after the voice's own end, so the later
        // of the two is taken.
        const std::int64_t end = std::max(grid.Step(voices[v].end), line.empty() ? 0 : line.back().end);
        // A line with "=" parts one voice from the next.
        if (v > 0) text += "=\r\n";
        WriteVoice(line, end, text, meant[v], changes);
    }
    // The check runs on the bare tune, before the summary is added, and nothing is returned if it
    // fails.
    CheckAgainstReading(text, tempo, meant);

    ImportedText made;
    made.told = Summary(sequence, voices, tempo, options, changes, source);
    // The summary within the text is in English, while told keeps the same words in a form that
    // can still be put into the user's language.
    made.summary = made.told.English();
    made.tune = text;
    made.text = WithSummary(text, made.summary);
    return made;
}

std::string WithSummary(const std::string& tune, const std::string& summary)
{
    // Nothing behind the byte 0x1A is read, by the voices or the tempo
    // pre-scan: the summary can say what it likes.
    return tune + "\x1A" + summary + "\r\n";
}

}  // namespace formats
