// The piano roll's picture, computed apart from any window: which note lands
// in which row and column, the voices' colours, the beats, the position line
// for a count of played samples, the zoom and the scroll.  Both windows only
// paint what these frames hold.
#include <gtest/gtest.h>

#include <string>

#include "converter/core/roll.h"
#include "converter/core/status.h"

namespace {

using namespace converter::roll;

std::shared_ptr<const Score> ScoreOf(const std::string& text)
{
    pelmo::MemorySource source(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    return std::make_shared<const Score>(ReadScore(source));
}

// A beat at tempo 50 is 0.6 s.
constexpr std::int64_t kBeat = 6615;

TEST(RollScore, NotesStandWhereTheWavFileHoldsThem)
{
    // Rests are gaps; the second voice starts at 0 again; the octave and the
    // accidentals give the nearest key.
    const auto score = ScoreOf("m050 t048 c r +c t024 o4 c o5 a = t096 -c");
    ASSERT_EQ(score->Voices(), 2);
    EXPECT_EQ(score->Tempo(), 50);
    const std::vector<Note>& first = score->Notes(0);
    ASSERT_EQ(first.size(), 4u);
    struct Row {
        std::int64_t start;
        std::int32_t length;
        int key;
    };
    const Row rows[] = {{0, kBeat, 60}, {2 * kBeat, kBeat, 61}, {3 * kBeat, 3308, 72}, {3 * kBeat + 3308, 3308, 93}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(first[i].start, rows[i].start) << i;
        EXPECT_EQ(first[i].length, rows[i].length) << i;
        EXPECT_EQ(first[i].key, rows[i].key) << i;
    }
    ASSERT_EQ(score->Notes(1).size(), 1u);
    EXPECT_EQ(score->Notes(1)[0].key, 59);  // 252 Hz: nearer b than c
    EXPECT_EQ(score->Notes(1)[0].length, 2 * kBeat);
    EXPECT_EQ(score->Samples(), 3 * kBeat + 2 * 3308);
    EXPECT_EQ(score->LowKey(), 59);
    EXPECT_EQ(score->HighKey(), 93);

    struct Sounding {
        int voice;
        std::int64_t sample;
        int key;  // -1: a rest
    };
    const Sounding sounding[] = {{0, 0, 60},         {0, kBeat - 1, 60},     {0, kBeat, -1},         {0, 2 * kBeat, 61},
                                 {0, 3 * kBeat, 72}, {0, 99 * kBeat, -1},    {1, 2 * kBeat - 1, 59}, {1, 2 * kBeat, -1},
                                 {2, 0, -1},         {-1, 0, -1}};
    for (const Sounding& s : sounding) {
        const Note* n = score->SoundingAt(s.voice, s.sample);
        EXPECT_EQ(n ? n->key : -1, s.key) << s.voice << " at " << s.sample;
    }
}

TEST(RollScore, EmptyTextAndOneVoice)
{
    const auto empty = ScoreOf("");
    EXPECT_EQ(empty->Voices(), 1);
    EXPECT_EQ(empty->Samples(), 0);
    EXPECT_LT(empty->HighKey(), empty->LowKey());
    const Frame f = Layout({empty, true, 0}, {440, 120});
    EXPECT_TRUE(f.bars.empty());
    EXPECT_EQ(f.line, kLabelWidth);

    const auto rests = ScoreOf("rrr");
    EXPECT_EQ(rests->Samples(), 3 * 6891);  // length 50: 625 ms
    EXPECT_TRUE(rests->Notes(0).empty());
}

TEST(RollScore, KeyNamesCarryTheTextsOctave)
{
    const std::pair<int, const char*> names[] = {{60, "ド3"}, {61, "ド♯3"}, {64, "ミ3"},  {65, "ファ3"}, {66, "ファ♯3"},
                                                 {71, "シ3"}, {72, "ド4"},  {59, "シ2"}, {84, "ド5"},  {95, "シ5"}};
    for (const auto& [key, name] : names) EXPECT_EQ(KeyName(key), name) << key;
}

// "c d e r" at tempo 50, a beat each, in 400 pixels beside the names: a
// hundred pixels a beat; the rows 57 to 68 (the keys used, one more each
// side, widened to an octave), ten pixels each.
class RollLayout : public ::testing::Test {
protected:
    std::shared_ptr<const Score> score = ScoreOf("m050 t048 c d e r");
    Area area{kLabelWidth + 400, 120, 13};
};

TEST_F(RollLayout, NotesLandInTheirRowsAndColumns)
{
    const Frame f = Layout({score}, area);
    EXPECT_EQ(f.notes, (Rect{kLabelWidth, 0, 400, 120}));
    ASSERT_EQ(f.bars.size(), 3u);
    // Each bar a pixel short of the next note, a pixel short of the next row.
    EXPECT_EQ(f.bars[0].rect, (Rect{kLabelWidth + 0, 80, 99, 9}));
    EXPECT_EQ(f.bars[1].rect, (Rect{kLabelWidth + 100, 60, 99, 9}));
    EXPECT_EQ(f.bars[2].rect, (Rect{kLabelWidth + 200, 40, 99, 9}));
    for (const Bar& b : f.bars) {
        EXPECT_EQ(b.voice, 0);
        EXPECT_FALSE(b.lit);
    }
    EXPECT_EQ(f.beats, (std::vector<int>{kLabelWidth, kLabelWidth + 100, kLabelWidth + 200, kLabelWidth + 300}));
    EXPECT_EQ(f.line, -1);  // not playing
    EXPECT_DOUBLE_EQ(f.pixelsPerBeat, 100);

    // The black keys' rows are shaded: 58, 61, 63, 66 and 68.
    std::vector<int> shaded;
    for (const Rect& r : f.sharpRows) shaded.push_back(r.y);
    EXPECT_EQ(shaded, (std::vector<int>{0, 20, 50, 70, 100}));
    // Rows of 10 pixels are lower than a line of text: only c is named.
    ASSERT_EQ(f.labels.size(), 1u);
    EXPECT_EQ(f.labels[0].text, "ド3");
    EXPECT_TRUE(f.labels[0].rect.Contains(2, 85));

    // Twice as high: every row is named.
    Area tall = area;
    tall.height = 240;
    EXPECT_EQ(Layout({score}, tall).labels.size(), 12u);
}

TEST_F(RollLayout, PositionLineAndSoundingNoteFollowThePlayedSamples)
{
    struct Row {
        std::int64_t played;
        int line;
        int lit;  // the bar lit, -1 none
    };
    const Row rows[] = {{0, kLabelWidth, 0},
                        {kBeat / 2, kLabelWidth + 50, 0},
                        {kBeat, kLabelWidth + 100, 1},
                        {2 * kBeat + 66, kLabelWidth + 201, 2},
                        {3 * kBeat, kLabelWidth + 300, -1},  // the rest
                        {4 * kBeat, kLabelWidth + 399, -1}}; // the end, at the last pixel
    for (const Row& r : rows) {
        const Frame f = Layout({score, true, r.played}, area);
        EXPECT_EQ(f.line, r.line) << r.played;
        for (std::size_t i = 0; i < f.bars.size(); ++i)
            EXPECT_EQ(f.bars[i].lit, static_cast<int>(i) == r.lit) << r.played << " bar " << i;
    }
}

TEST(RollLayoutVoices, EachVoiceInItsOwnColour)
{
    const auto score = ScoreOf("m050 t048 c e = t096 g");
    const Frame f = Layout({score, true, kBeat + 10}, {kLabelWidth + 200, 100});
    ASSERT_EQ(f.bars.size(), 3u);
    EXPECT_EQ(f.bars[2].voice, 1);
    EXPECT_EQ(f.bars[2].rect.x, kLabelWidth);
    EXPECT_EQ(f.bars[2].rect.width, 199);
    // The first voice sounds its e, the second its g.
    EXPECT_FALSE(f.bars[0].lit);
    EXPECT_TRUE(f.bars[1].lit);
    EXPECT_TRUE(f.bars[2].lit);

    const Palette& p = Colours();
    const Colour all[] = {p.background, p.sharpRow, p.beat, p.voice[0], p.voice[1], p.lit[0], p.lit[1], p.line};
    for (std::size_t i = 0; i < std::size(all); ++i)
        for (std::size_t j = i + 1; j < std::size(all); ++j) EXPECT_FALSE(all[i] == all[j]) << i << " " << j;
}

// Ten minutes of two voices: sixteenth notes against eighth notes.
std::shared_ptr<const Score> TenMinutes()
{
    std::string text = "m050 t012";
    for (int i = 0; i < 4000; ++i) text += "cdefgab"[i % 7];
    text += "= t024 o4";
    for (int i = 0; i < 2000; ++i) text += "gfedcba"[i % 7];
    return ScoreOf(text);
}

TEST(RollLongMelody, PlayedAtAReadableWidthPagingAlongTheLine)
{
    const auto score = TenMinutes();
    ASSERT_NEAR(score->Samples() / double(kRate), 600, 1);
    const Area area{kLabelWidth + 600, 200};
    const double total = score->Samples() * kReadableBeat / score->SamplesPerBeat();
    for (std::int64_t played = 0; played <= score->Samples(); played += score->Samples() / 37) {
        const Frame f = Layout({score, true, played}, area);
        EXPECT_DOUBLE_EQ(f.pixelsPerBeat, kReadableBeat);
        ASSERT_GE(f.line, kLabelWidth) << played;
        ASSERT_LT(f.line, kLabelWidth + 600) << played;
        // The line is never at the very edge unless the melody begins or ends there.
        if (f.scroll > 0 && f.scroll < total - 600) {
            EXPECT_GE(f.line - kLabelWidth, 600 / 8) << played;
            EXPECT_LT(f.line - kLabelWidth, 600 / 8 + 450) << played;
        }
        EXPECT_LE(f.scroll, total - 600 + 1e-6);
        // Only what is visible: 60 beats of 4 and of 2 notes.
        EXPECT_LE(f.bars.size(), 62u * 6);
        int lit = 0;
        for (const Bar& b : f.bars) {
            ASSERT_GE(b.rect.x, kLabelWidth);
            ASSERT_LE(b.rect.x + b.rect.width, kLabelWidth + 600);
            lit += b.lit;
        }
        EXPECT_EQ(lit, (score->SoundingAt(0, played) != nullptr) + (score->SoundingAt(1, played) != nullptr)) << played;
    }
}

TEST(RollLongMelody, ShownWholeOnceMadeWithNotesOfOnePixelJoined)
{
    const auto score = TenMinutes();
    const Frame f = Layout({score}, {kLabelWidth + 600, 200});
    EXPECT_EQ(f.scroll, 0);
    EXPECT_LT(f.pixelsPerBeat, 1);
    // Beat lines thinned to at least six pixels apart.
    ASSERT_GE(f.beats.size(), 2u);
    EXPECT_GE(f.beats[1] - f.beats[0], 6);
    // Every row of a voice holds a bar for each pixel column at most.
    EXPECT_LE(f.bars.size(), 2u * 7 * 600);
    EXPECT_GE(f.bars.size(), 2u * 7);
}

TEST(RollMoment, WhatTheStatusShows)
{
    const auto score = ScoreOf("m050 t048 cdef");
    struct Row {
        converter::Phase phase;
        bool withScore;
        double seconds;
        bool picture, playing;
        std::int64_t played;
        std::int64_t from = 0;  // playing started at this sample (play from the caret)
    };
    using converter::Phase;
    const Row rows[] = {
        {Phase::Converting, false, 0, false, false, 0},  {Phase::Made, true, 0, true, false, 0},
        {Phase::Playing, true, 1.0, true, true, 11025},   {Phase::Playing, true, -1, true, true, 0},
        {Phase::Playing, true, 99, true, true, 4 * kBeat}, {Phase::Playing, false, 1, false, false, 0},
        {Phase::Failed, true, 1, true, false, 0},         {Phase::Playing, true, 1.0, true, true, 11025 + 500, 500},
    };
    for (const Row& r : rows) {
        converter::Snapshot s;
        s.phase = r.phase;
        s.playedSeconds = r.seconds;
        s.playingFromFrame = r.from;
        if (r.withScore) s.score = score;
        const Moment m = MomentOf(s);
        EXPECT_EQ(m.score != nullptr, r.picture) << static_cast<int>(r.phase);
        EXPECT_EQ(m.playing, r.playing) << static_cast<int>(r.phase);
        EXPECT_EQ(m.played, r.played) << static_cast<int>(r.phase);
    }
}

}  // namespace
