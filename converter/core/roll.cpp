/*
 * Turns the tones of a text into notes counted in samples, and a moment of playing into
 * rectangles, labels and lines in pixels. ReadScore fills a Score tone by tone and closes it with
 * Finish; MomentOf pairs it with the position heard. Layout and NoteAt build the same Rows (key to
 * y) and View (sample to x) from that, so a point is matched at the scale of the picture. The
 * searches by time need each voice's notes in order and without overlap, which Add ensures by
 * starting each at its voice's running end.
 */
#include "converter/core/roll.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "formats/midi.h"
#include "converter/core/status.h"

namespace converter::roll {

namespace {

// The keys of the black keys within an octave (c is 0).
bool IsSharp(int key)
{
    const int k = ((key % 12) + 12) % 12;
    return k == 1 || k == 3 || k == 6 || k == 8 || k == 10;
}

// A beat line is drawn no closer to the next one than this; closer ones are
// thinned to every 2nd, 4th, ... beat.
constexpr double kBeatSpacing = 6;
// Where the position line stays while the view pages along: from an eighth
// of the width, for three quarters of it.
constexpr double kPageMargin = 1.0 / 8;
constexpr double kPageStep = 3.0 / 4;

// The rows of the keys a melody uses, one key above and below, an octave at
// least.
struct Rows {
    int low = 60, high = 71;
    double height = 0;  // pixels a row
    int top = 0;

    Rows(const Score& score, const Rect& notes) : top(notes.y)
    {
        if (score.HighKey() >= score.LowKey()) {
            low = score.LowKey() - 1;
            high = score.HighKey() + 1;
        }
        // Rows are added above and below in turn: a melody on key 64 alone starts as 63 to 65 and
        // ends as 59 to 70.
        for (bool up = true; high - low + 1 < 12; up = !up) (up ? high : low) += up ? 1 : -1;
        height = static_cast<double>(notes.height) / (high - low + 1);
    }
    // Each edge is rounded from the exact height, and a row's bottom is the top of the next, so
    // rounding leaves no gap or overlap between rows.
    int Top(int key) const { return top + static_cast<int>(std::lround((high - key) * height)); }
    int Bottom(int key) const { return Top(key - 1); }
};

// The zoom and the scroll of a moment.
struct View {
    double pixelsPerSample = 0;
    double scroll = 0;

    View(const Moment& m, const Rect& notes)
    {
        // The score must not be null: Layout and NoteAt check that first. An empty score counts as
        // one sample, so that the division below holds.
        const Score& score = *m.score;
        const double samples = static_cast<double>(std::max<std::int64_t>(score.Samples(), 1));
        const double fit = notes.width / samples;
        // Shown whole when it is not played, or fits at a readable width.
        if (!m.playing || fit * score.SamplesPerBeat() >= kReadableBeat) {
            pixelsPerSample = fit;
            return;
        }
        pixelsPerSample = kReadableBeat / score.SamplesPerBeat();
        // Paged so that the line stays in sight.
        const double width = notes.width;
        const double line = static_cast<double>(m.played) * pixelsPerSample;
        const double step = std::max(1.0, std::floor(width * kPageStep));
        // With a width of 800 the margin is 100 and the step 600: when the line reaches 700 the
        // page moves to 600 and the line is back at 100. The clamp holds the first page at 0 and
        // stops the last one at the melody's end.
        const double page = std::floor((line - std::floor(width * kPageMargin)) / step) * step;
        scroll = std::clamp(page, 0.0, std::max(0.0, samples * pixelsPerSample - width));
    }
    // The x of a sample within the notes' area.
    double X(std::int64_t sample) const { return static_cast<double>(sample) * pixelsPerSample - scroll; }
};

void AddRowsAndLabels(Frame& f, const Rows& rows, const Area& area)
{
    const bool everyRow = rows.height >= area.textHeight;
    for (int key = rows.high; key >= rows.low; --key) {
        const int top = rows.Top(key), bottom = rows.Bottom(key);
        if (IsSharp(key)) f.sharpRows.push_back({f.notes.x, top, f.notes.width, bottom - top});
        if (!everyRow && key % 12 != 0) continue;
        const int middle = (top + bottom) / 2;
        const int height = std::max(bottom - top, area.textHeight);
        f.labels.push_back({KeyName(key), {2, middle - height / 2, kLabelWidth - 4, height}});
    }
}

void AddBeats(Frame& f, const Score& score, const View& v)
{
    const double pixelsPerBeat = score.SamplesPerBeat() * v.pixelsPerSample;
    // With a spacing of zero the doubling below would never reach its goal.
    if (!(pixelsPerBeat > 0)) return;
    // Beats 2.5 pixels wide give 5 pixels at every 2nd and 10 at every 4th, so every 4th is drawn.
    long long every = 1;
    while (every * pixelsPerBeat < kBeatSpacing) every *= 2;
    const double spacing = every * pixelsPerBeat;
    for (long long k = static_cast<long long>(std::ceil(v.scroll / spacing));; ++k) {
        const long long x = std::llround(k * spacing - v.scroll);
        if (x >= f.notes.width) break;
        f.beats.push_back(f.notes.x + static_cast<int>(x));
    }
}

// The visible notes of a voice as bars.  Notes that meet in one row are
// joined into one bar (only where the zoom leaves no gap between them).
void AddBars(Frame& f, const Moment& m, int voice, const Rows& rows, const View& v)
{
    const std::vector<Note>& notes = m.score->Notes(voice);
    const int width = f.notes.width;
    // The first note that ends right of the view's left edge.
    auto it = std::partition_point(notes.begin(), notes.end(),
                                   [&](const Note& n) { return v.X(n.start + n.length) <= 0; });
    // For each key, the index in f.bars of this voice's latest bar, or -1. It starts afresh with
    // each call, so bars of two voices are never joined.
    std::array<int, 128> lastInRow;
    lastInRow.fill(-1);
    const int rowGap = rows.height >= 4 ? 1 : 0;
    for (; it != notes.end(); ++it) {
        const double left = v.X(it->start);
        if (left >= width) break;
        int x0 = static_cast<int>(std::max<long long>(std::llround(left), 0));
        int x1 = static_cast<int>(std::min<long long>(std::llround(v.X(it->start + it->length)), width));
        if (x1 - x0 >= 3) --x1;  // a gap: repeated notes stay apart
        x1 = std::max(x1, x0 + 1);
        const bool lit = m.playing && m.played >= it->start && m.played < it->start + it->length;
        const int key = std::clamp(it->key, 0, 127);
        int& last = lastInRow[static_cast<std::size_t>(key)];
        // A lit bar is never joined, so the highlight covers the sounding note alone. Otherwise a
        // bar from 10 to 12 and a note from 12 to 14 become one bar from 10 to 14.
        if (last >= 0 && !lit && !f.bars[static_cast<std::size_t>(last)].lit) {
            Rect& r = f.bars[static_cast<std::size_t>(last)].rect;
            if (f.notes.x + x0 <= r.x + r.width) {
                r.width = std::max(r.width, f.notes.x + x1 - r.x);
                continue;
            }
        }
        const int top = rows.Top(key);
        const int height = std::max(rows.Bottom(key) - top - rowGap, 1);
        last = static_cast<int>(f.bars.size());
        f.bars.push_back({voice, {f.notes.x + x0, top, x1 - x0, height}, lit});
    }
}

}  // namespace

// A rest makes no note, but its samples still move the voice's end, which leaves the gap before
// the next note.
void Score::Add(int voice, const pelmo::Tone& tone)
{
    const std::size_t v = voice == 0 ? 0 : 1;
    const std::int32_t samples = std::max(pelmo::SampleCount(kRate, tone.lengthMs), 0);
    if (tone.isNote && samples > 0) {
        const int key = formats::MidiKey(tone.frequency);
        notes_[v].push_back({ends_[v], samples, key, tone.offset, std::min(tone.from, tone.offset)});
        // The first note finds the range empty (high below low) and sets low itself; otherwise the
        // initial 0 would stay the lowest key.
        low_ = high_ < low_ ? key : std::min(low_, key);
        high_ = std::max(high_, key);
    }
    ends_[v] += samples;
}

void Score::Finish(int tempo, int voices)
{
    // A tempo of at least 1 keeps SamplesPerBeat from dividing by zero.
    tempo_ = std::clamp(tempo, 1, 100);
    voices = std::clamp(voices, 1, 2);
    // Until here there are places for two voices; cutting them down makes Voices give the text's
    // own number. At least one stays, as Samples needs an element to look at.
    notes_.resize(static_cast<std::size_t>(voices));
    ends_.resize(static_cast<std::size_t>(voices));
}

std::int64_t Score::Samples() const
{
    return *std::max_element(ends_.begin(), ends_.end());
}

// Finds the first note that ends after the sample; if it starts later, the sample lies in a rest,
// as 120 does between notes 0 to 100 and 150 to 250. The pointer leads into this score and holds
// only while its notes stay unchanged.
const Note* Score::SoundingAt(int voice, std::int64_t sample) const
{
    if (voice < 0 || voice >= Voices()) return nullptr;
    const std::vector<Note>& notes = Notes(voice);
    auto it = std::partition_point(notes.begin(), notes.end(),
                                   [&](const Note& n) { return n.start + n.length <= sample; });
    return it != notes.end() && it->start <= sample ? &*it : nullptr;
}

Score ReadScore(pelmo::ByteSource& text)
{
    Score score;
    const pelmo::Melody melody = pelmo::ReadVoices(text, [&](int voice, const pelmo::Tone& t) { score.Add(voice, t); });
    score.Finish(melody.tempo, static_cast<int>(melody.voices.size()));
    return score;
}

std::string KeyName(int key)
{
    static const char* const names[12] = {"ド", "ド♯", "レ", "レ♯", "ミ", "ファ", "ファ♯", "ソ", "ソ♯", "ラ", "ラ♯", "シ"};
    // Rounds down below 0 too: 60 gives 5 - 2 = 3, and -1 gives -1 - 2 = -3, where a plain
    // division would end at -2.
    const int octave = (key >= 0 ? key / 12 : (key - 11) / 12) - 2;
    return names[((key % 12) + 12) % 12] + std::to_string(octave);
}

const Palette& Colours()
{
    static const Palette palette;
    return palette;
}

Moment MomentOf(const Snapshot& s)
{
    Moment m;
    m.score = s.score;
    if (!m.score || s.phase != Phase::Playing) return m;
    m.playing = true;
    // Playing from the middle counts from where it started.
    const double played = std::max(s.playedSeconds, 0.0) * kRate + static_cast<double>(s.playingFromFrame);
    m.played = std::min(static_cast<std::int64_t>(std::llround(played)), m.score->Samples());
    return m;
}

// The pixels either side of a point within which a narrow note is still
// hit.
constexpr int kHitSlack = 3;

std::optional<NoteHit> NoteAt(const Moment& m, const Area& area, int x, int y)
{
    const Rect notes{kLabelWidth, 0, std::max(area.width - kLabelWidth, 0), std::max(area.height, 0)};
    if (!m.score || !notes.Contains(x, y)) return std::nullopt;
    const Score& score = *m.score;
    const Rows rows(score, notes);
    const View v(m, notes);
    if (!(v.pixelsPerSample > 0) || !(rows.height > 0)) return std::nullopt;
    // Undoes Rows::Top: with high at 71 and rows of 20 pixels, y 45 falls in the third row, key
    // 69.
    const int key = rows.high - static_cast<int>(std::floor((y - rows.top) / rows.height));
    auto sampleAt = [&](double px) {
        return static_cast<std::int64_t>(std::floor((px - notes.x + v.scroll) / v.pixelsPerSample));
    };
    const std::int64_t first = sampleAt(x - kHitSlack), last = sampleAt(x + kHitSlack + 1);
    const std::int64_t at = sampleAt(x);
    for (int voice = 0; voice < score.Voices(); ++voice) {
        const std::vector<Note>& list = score.Notes(voice);
        auto it = std::partition_point(list.begin(), list.end(),
                                       [&](const Note& n) { return n.start + n.length <= first; });
        const Note* best = nullptr;
        std::int64_t bestDistance = 0;
        for (; it != list.end() && it->start < last; ++it) {
            if (it->key != key) continue;
            // 0 inside the note, else the samples to its nearest one: for a note of samples 100 to
            // 199, 95 is 5 away and 205 is 6. On a tie the earlier note stays.
            const std::int64_t distance =
                at < it->start ? it->start - at : at >= it->start + it->length ? at - (it->start + it->length) + 1 : 0;
            if (!best || distance < bestDistance) {
                best = &*it;
                bestDistance = distance;
            }
        }
        // A hit in the first voice ends the search, even where a note of the second is nearer.
        if (best) return NoteHit{voice, best};
    }
    return std::nullopt;
}

Frame Layout(const Moment& m, const Area& area)
{
    Frame f;
    f.notes = {kLabelWidth, 0, std::max(area.width - kLabelWidth, 0), std::max(area.height, 0)};
    if (!m.score || f.notes.width <= 0 || f.notes.height <= 0) return f;
    const Score& score = *m.score;
    const Rows rows(score, f.notes);
    const View v(m, f.notes);
    f.pixelsPerBeat = score.SamplesPerBeat() * v.pixelsPerSample;
    f.scroll = v.scroll;
    AddRowsAndLabels(f, rows, area);
    AddBeats(f, score, v);
    for (int voice = 0; voice < score.Voices(); ++voice) AddBars(f, m, voice, rows, v);
    if (m.playing) {
        // When the whole melody is in view, its end lies at the full width, one pixel outside; the
        // clamp keeps the line on the last visible column.
        const long long x = std::llround(v.X(m.played));
        f.line = f.notes.x + static_cast<int>(std::clamp<long long>(x, 0, f.notes.width - 1));
    }
    return f;
}

}  // namespace converter::roll
