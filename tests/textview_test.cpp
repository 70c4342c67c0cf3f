// The editor's view of how its text will be read: colours, marks, the
// status line and the boxes' marks, for both windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/test_util.h"
#include "editor/core/textview.h"

namespace {

using editor::Colour;
using editor::Mark;

// One letter for each character's colour: "_" plain, "." ignored, "n" note,
// "r" rest, "+" accidental, "T", "V", "O", "M" the commands with their
// arguments, "=" a voice's end, "u" unread, "m" an "m" a later one
// overrides, "x" the byte 0x1A that ends the text.  Marks: "H" hidden, "A" adjusted,
// "F" full-width.
struct Looks {
    std::string colours, marks;
};

Looks LooksOf(const editor::TextView& view)
{
    Looks out;
    for (const auto& run : view.Runs(0, view.Characters())) {
        for (std::size_t i = run.from; i < run.to; ++i) {
            out.colours += "_.nr+TVOM=umx"[static_cast<int>(run.colour)];
            out.marks += " HAF"[static_cast<int>(run.mark)];
        }
    }
    return out;
}

editor::TextView ViewOf(const std::string& bytes, bool shiftJis = false)
{
    editor::TextView view;
    view.Read(bytes, editor::CharacterStarts(bytes, shiftJis));
    return view;
}

// Full-width letters, digits, "＋", "－" and "＝" are marked, told of in the
// tool tip and counted; the conversion makes them ASCII and nothing else.
TEST(TextView, FullWidthCharacters)
{
    struct Case {
        std::string text;
        bool shiftJis;
        std::string marks;
        std::string half;
    } cases[] = {
        {"ｃｄｅ", false, "FFF", "cde"},
        {"\x82\x83\x82\x84\x82\x85", true, "FFF", "cde"},                     // Shift-JIS ｃｄｅ
        {"ｏ４　ｔ０４８", false, "FF FFFF", "o4　t048"},                       // the blank stays
        {"＋－＝", false, "FFF", "+-="},
        {"\x81\x7b\x81\x7c\x81\x81", true, "FFF", "+-="},
        {"ＡＺａｚ０９", false, "FFFFFF", "AZaz09"},
        {"ドレミ！", false, "    ", "ドレミ！"},                                  // no MML character
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto view = ViewOf(c.text, c.shiftJis);
        EXPECT_EQ(LooksOf(view).marks, c.marks);
        EXPECT_EQ(editor::ToHalfWidth(c.text, c.shiftJis), c.half);
        const auto count = std::count(c.marks.begin(), c.marks.end(), 'F');
        EXPECT_EQ(view.StatusAt(0).text.find("全角" + std::to_string(count) + "字") != std::string::npos, count > 0);
    }
    EXPECT_EQ(ViewOf("ｃ").ToolTip(0).rfind("全角の文字は読まれません", 0), 0u);
    EXPECT_EQ(editor::ToHalfWidth(std::u16string_view(u"ｏ４　ドＡ＋🎵")), u"o4　ドA+🎵");
}

// The tempo pre-scan reads the whole text: an "m" behind the second "=" or
// inside a word sets the tempo too, and the view says so.
TEST(TextView, EveryMSetsTheTempo)
{
    for (const std::string text : {"m060 c = x m100", "m060 c = x = m100"}) {
        SCOPED_TRACE(text);
        const auto view = ViewOf(text);
        const std::size_t m = text.size() - 4;
        EXPECT_EQ(LooksOf(view).colours.substr(m), "MMMM");
        EXPECT_EQ(view.Reading().tempo, 100);
        EXPECT_NE(view.StatusAt(0).text.find("速さ100(1行目のm100)"), std::string::npos) << view.StatusAt(0).text;
        EXPECT_NE(view.StatusAt(0).details.find("最後の m"), std::string::npos);
    }
    // Behind the second "=" no voice reads it, but the tempo does.
    const auto behind = ViewOf("m060 c = x = m100");
    EXPECT_EQ(behind.CaretAt(14), "速さ 100 の m だけが読まれます");
    EXPECT_NE(behind.ToolTip(13).find("曲の速さ"), std::string::npos) << behind.ToolTip(13);
    EXPECT_EQ(behind.CaretAt(12), "ここは読まれません");
    // A comment's word: "comment" holds "mmen", no number, the default 50.
    const auto comment = ViewOf("m070 c = this is a comment");
    EXPECT_EQ(comment.Reading().tempo, 50);
    EXPECT_NE(comment.StatusAt(0).text.find("速さ50(1行目のmmen)"), std::string::npos) << comment.StatusAt(0).text;
    EXPECT_EQ(LooksOf(comment).colours[22], 'M');
}

// Only the last "m" of the whole text sets the tempo: an earlier one looks
// overridden, and its tool tip names the one that rules, with its line.
TEST(TextView, AnOverriddenMSaysWhichMSetsTheTempo)
{
    const struct {
        std::string text;
        std::string colours;
        std::size_t overridden;  // a character of the overridden "m"
        std::string ruling;      // as its tool tip names it
    } cases[] = {
        {"m060 c\r\n= m090 d", "mmmm_n_=_MMMM_n", 0, "2行目の「m090」"},
        {"m060 c\r\nm080 d", "mmmm_n_MMMM_n", 2, "2行目の「m080」"},
        {"m070 c = this is a comment", "mmmm_n", 3, "1行目の「mmen」"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto view = ViewOf(c.text);
        EXPECT_EQ(LooksOf(view).colours.substr(0, c.colours.size()), c.colours);
        const std::string tip = view.ToolTip(c.overridden);
        EXPECT_NE(tip.find("速さになりません"), std::string::npos) << tip;
        EXPECT_NE(tip.find(c.ruling), std::string::npos) << tip;
    }
    // The one "m" of a text is no override.
    EXPECT_EQ(LooksOf(ViewOf("m080 c")).colours, "MMMM_n");
    EXPECT_EQ(ViewOf("m080 c").ToolTip(0).find("速さになりません"), std::string::npos);
}

TEST(TextView, ColoursAndMarksFollowTheReading)
{
    struct Case {
        std::string text;
        bool shiftJis;
        std::string colours, marks;
    } cases[] = {
        // Shift-JIS "ア" is 83 41: its trail byte plays the note a.
        // "M" takes "abc" as its number, which is none: the tempo is 50.
        {"cde\x83\x41Mabc", true, "nnnnMnnn", "   HAAAA"},
        {"cde\xe3\x82\xa2Mabc", false, "nnn.Mnnn", "    AAAA"},  // in UTF-8 "ア" is ignored
        {"T120 o5 +c", false, "TTTT_OO_+n", "AAAA      "},
        {"hello", false, ".n..O", " H  H"},  // a word: the letters e and o are read all the same
        {"from", false, "nrOO", "  AA"},     // "o" takes "m" as its argument, no number
        {"m080 c", false, "MMMM_n", "      "},
        {"c=d=e", false, "n=n=u", "     "},
        {"c\r\nd", false, "n_n", "   "},      // a line break is one character
        {"c\x1a d", false, "nxuu", "    "},  // the end mark shows no glyph, the rest is dimmed
        {"c\xe3\x80\x80" "d", false, "n.n", "   "},  // a blank of another kind is dimmed
        {"tabcdefgab", false, "TTTTnnnnnn", "AAAA      "},  // MML without blanks is no word
    };
    for (const auto& c : cases) {
        const Looks looks = LooksOf(ViewOf(c.text, c.shiftJis));
        EXPECT_EQ(looks.colours, c.colours) << c.text;
        EXPECT_EQ(looks.marks, c.marks) << c.text;
    }
}

TEST(TextView, RunsJoinLikeCharactersAndKeepToTheirRange)
{
    const auto view = ViewOf("cde t050  r");
    const auto runs = view.Runs(2, 8);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0], (editor::Run{2, 3, Colour::Note, Mark::None}));
    EXPECT_EQ(runs[1], (editor::Run{3, 4, Colour::Plain, Mark::None}));  // a blank
    EXPECT_EQ(runs[2], (editor::Run{4, 8, Colour::Length, Mark::None}));
    EXPECT_TRUE(view.Runs(20, 30).empty());
}

// What both windows draw: the looks with the sounding notes lit over them.
TEST(TextView, LooksPutTheLitNotesOverTheColours)
{
    using editor::Look;
    using L = std::vector<Look>;
    const auto view = ViewOf("c d Ma");  // "M" with no number is marked
    const auto note = editor::ColourRgb(Colour::Note), tempo = editor::ColourRgb(Colour::Tempo);
    const auto adjusted = editor::MarkRgb(Mark::Adjusted), lit = editor::kLitRgb;
    EXPECT_EQ(view.Looks(0, 6, {}), (L{{0, 1, note, {}}, {1, 2, {}, {}}, {2, 3, note, {}}, {3, 4, {}, {}},
                                         {4, 5, tempo, adjusted}, {5, 6, note, adjusted}}));
    // A lit note keeps its colour; a lit range may cross looks and the
    // range asked for, and may come in any order; one past the text is left.
    EXPECT_EQ(view.Looks(0, 5, {{4, 9}, {2, 3}}),
              (L{{0, 1, note, {}}, {1, 2, {}, {}}, {2, 3, note, lit}, {3, 4, {}, {}}, {4, 5, tempo, lit}}));
    EXPECT_EQ(view.Looks(1, 3, {{0, 2}}), (L{{1, 2, {}, lit}, {2, 3, note, {}}}));
    EXPECT_TRUE(view.Looks(7, 9, {{7, 8}}).empty());
}

TEST(TextView, ToolTipsSayWhy)
{
    const auto sjis = ViewOf("\x83\x41", true);
    EXPECT_NE(sjis.ToolTip(0).find("2 バイト目"), std::string::npos) << sjis.ToolTip(0);
    EXPECT_NE(sjis.ToolTip(0).find("音符"), std::string::npos);
    const auto word = ViewOf("hello c");
    EXPECT_NE(word.ToolTip(1).find("語「hello」"), std::string::npos) << word.ToolTip(1);
    EXPECT_EQ(word.ToolTip(6), "");  // a note as it is meant
    const auto clamped = ViewOf("T120c");
    EXPECT_NE(clamped.ToolTip(2).find("120 は 1〜100 の外なので、100"), std::string::npos) << clamped.ToolTip(2);
    EXPECT_NE(ViewOf("tabc").ToolTip(0).find("「abc」は数として読めない"), std::string::npos);
    EXPECT_NE(ViewOf("c=d=e").ToolTip(4).find("2 つ目の「=」の後"), std::string::npos);
    EXPECT_NE(ViewOf("c\x1a" "d").ToolTip(2).find("0x1A"), std::string::npos);
}

TEST(TextView, StatusLine)
{
    struct Case {
        std::string text;
        std::size_t caret;
        std::string status, caretText;
    } cases[] = {
        {"", 0, "1声 音符0 0:00.0 速さ50(既定)", "O3 T050 V100"},
        {"m100 t096 cdef r", 16, "1声 音符4 0:03.0 速さ100(1行目のm100)", "O3 T096 V100"},
        {"cde\r\nm080 o4 v050 =gab r", 19, "2声 音符3+3 0:01.2/0:01.6 速さ80(2行目のm080)", "第2声 O3 T050 V100"},
        {"cde\r\nm080 o4 v050 =gab r", 16, "2声 音符3+3 0:01.2/0:01.6 速さ80(2行目のm080)", "第1声 O4 T050 V050"},
        {"c=d=e", 5, "2声 音符1+1 0:00.6/0:00.6 速さ50(既定)", "ここは読まれません"},
        {"from", 4, "1声 音符1 0:01.3 速さ50(1行目のm)", "O4 T050 V100"},
    };
    for (const auto& c : cases) {
        const auto status = ViewOf(c.text).StatusAt(c.caret);
        EXPECT_EQ(status.text, c.status) << c.text;
        EXPECT_EQ(status.caret, c.caretText) << c.text;
    }
    EXPECT_EQ(editor::Duration(0), "0:00.0");
    EXPECT_EQ(editor::Duration(673077), "1:01.1");  // 61.05005 s
    EXPECT_EQ(editor::Duration(673076), "1:01.0");  // 61.04996 s
}

#ifdef PELMO_EXAMPLES_DIR
// The status line's lengths are those of the WAV file the library makes.
TEST(TextView, StatusLengthsAreTheWavFilesLengths)
{
    testutil::TempDir dir;
    for (const auto& entry : std::filesystem::directory_iterator(PELMO_EXAMPLES_DIR)) {
        const std::string path = (dir.path() / entry.path().filename()).string();
        std::filesystem::copy_file(entry.path(), path);
        const auto bytes = testutil::ReadFile(path);
        const auto view = ViewOf(std::string(bytes.begin(), bytes.end()));
        testutil::Convert(path);
        const auto wav = testutil::ReadFile(std::filesystem::path(path).replace_extension(".wav").string());
        ASSERT_GE(wav.size(), 44u) << path;
        const int channels = testutil::LE16(wav, 22);
        const std::int64_t frames = static_cast<std::int64_t>(testutil::LE32(wav, 40)) / channels;
        const auto& r = view.Reading();
        EXPECT_EQ(channels, r.voices) << path;
        EXPECT_EQ(frames, std::max(r.samples[0], r.samples[1])) << path;
        EXPECT_NE(view.StatusAt(0).text.find(editor::Duration(frames)), std::string::npos)
            << path << ": " << view.StatusAt(0).text;
    }
}
#endif

TEST(TextView, BoxMarks)
{
    struct Case {
        char letter;
        std::string box;
        bool marked;
        std::string why;  // a part of the reason
    } cases[] = {
        {'M', "050", false, ""},
        {'M', "100", false, ""},
        {'T', " 50", false, ""},
        {'O', "4", false, ""},
        {'O', "9", false, ""},
        {'M', "120", true, "120 は 1〜100 の外なので、100"},
        {'T', "000", true, "0 は 1〜100 の外なので、1"},
        {'M', "abc", true, "「a」「b」「c」 は音符として鳴ります"},
        {'T', "abc", true, "数として読めないので、既定の 50"},
        {'O', "x", true, "既定の O4 (×8)"},
        {'M', "50", true, "続く文字も数の一部"},
        {'M', "", true, "続く文字も数の一部"},
        {'T', "1000", true, "残りの「0」は読み飛ばされます"},
        {'O', "45", true, "残りの「5」は読み飛ばされます"},
        {'T', "050c", true, "音符やコマンドとして読まれます"},
    };
    for (const auto& c : cases) {
        const editor::BoxMark mark = editor::CheckBox(c.letter, c.box);
        EXPECT_EQ(mark.marked, c.marked) << c.letter << c.box;
        EXPECT_NE(mark.why.find(c.why), std::string::npos) << c.letter << c.box << ": " << mark.why;
    }
}

}  // namespace
