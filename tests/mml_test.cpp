// The reading rules of the MML dialect, fed from memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mml/mml_reader.h"

namespace {

using pelmo::Tone;
using pelmo::VoiceReader;

// The tones of the first voice of a text or, with second, of the voice after
// the "=" that ends the first.
std::vector<Tone> Read(const std::string& text, bool second = false)
{
    const auto melody = pelmo::ReadMelody(std::vector<std::uint8_t>(text.begin(), text.end()));
    const std::size_t voice = second ? 1 : 0;
    return voice < melody.voices.size() ? melody.voices[voice] : std::vector<Tone>{};
}

std::vector<int> Frequencies(const std::string& text, bool second = false)
{
    std::vector<int> f;
    for (const auto& t : Read(text, second)) f.push_back(t.frequency);
    return f;
}

// One pass of the reader, step by step: how many tones it gives and how it
// ends.
struct Pass {
    std::size_t tones = 0;
    VoiceReader::Step end = VoiceReader::Step::End;
};

Pass ReadPass(const std::string& text, bool second)
{
    pelmo::MemorySource src(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    VoiceReader reader(src);
    reader.Start(reader.PreScanTempo(), second);
    Pass pass;
    Tone t;
    while ((pass.end = reader.Next(t)) == VoiceReader::Step::Tone) ++pass.tones;
    return pass;
}

TEST(Argument, Conversion)
{
    struct Case {
        const char* bytes;
        int count;
        int expected;
    } cases[] = {
        {" 50", 3, 50}, {"+50", 3, 50}, {"050", 3, 50}, {"$32", 3, 50}, {"-20", 3, -20},
        {"x1e", 3, 30}, {"X1E", 3, 30}, {"0x5", 3, 5}, {"0Xf", 3, 15},
        {"5 0", 3, -1}, {"50 ", 3, -1}, {"abc", 3, -1}, {"   ", 3, -1}, {"+ 5", 3, -1},
        {"$", 1, -1}, {"0x ", 3, -1}, {"-$5", 3, -1}, {"\r\nc", 3, -1},
        {"5\0" "x", 3, 5}, {"\0" "12", 3, -1}, {" \0" "1", 3, -1},
        {"7", 1, 7}, {" ", 1, -1}, {"c", 1, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pelmo::ConvertArgument(reinterpret_cast<const std::uint8_t*>(c.bytes), c.count, -1),
                  c.expected)
            << '"' << std::string(c.bytes, c.count) << '"';
}

TEST(Duration, ExtendedPrecisionRows)
{
    struct Case {
        int tempo, length, ms;
    } cases[] = {
        {50, 50, 625}, {1, 100, 62500}, {100, 1, 6}, {50, 1, 13}, {100, 2, 13},
        {42, 63, 937}, {2, 25, 7812}, {50, 48, 600},
    };
    for (const auto& c : cases) EXPECT_EQ(pelmo::DurationMs(c.tempo, c.length), c.ms) << c.tempo << " " << c.length;
}

TEST(Duration, SampleCountsRoundHalfToEven)
{
    struct Case {
        int ms, samples;
    } cases[] = {{1, 11}, {20, 220}, {60, 662}, {100, 1102}, {1000, 11025}, {0, 0}};
    for (const auto& c : cases) EXPECT_EQ(pelmo::SampleCount(11025, c.ms), c.samples) << c.ms;
}

TEST(Interpreter, PitchTableWithAccidentals)
{
    EXPECT_EQ(Frequencies("cdefgab"), (std::vector<int>{260, 292, 328, 348, 392, 440, 492}));
    EXPECT_EQ(Frequencies("+c+d+e+f+g+a+b"), (std::vector<int>{276, 308, 336, 368, 416, 464, 504}));
    EXPECT_EQ(Frequencies("-c-d-e-f-g-a-b"), (std::vector<int>{252, 276, 312, 340, 372, 416, 468}));
    EXPECT_EQ(Frequencies("c+d"), (std::vector<int>{260, 308}));
    EXPECT_EQ(Frequencies("+-e"), (std::vector<int>{312}));
    EXPECT_EQ(Frequencies("+t050c"), (std::vector<int>{276}));
    EXPECT_EQ(Frequencies("+\r\nv050o3c"), (std::vector<int>{276}));
}

TEST(Interpreter, RestsTakeTheLastNotesPitch)
{
    const auto v = Read("r+rc");
    ASSERT_EQ(v.size(), 3u);
    EXPECT_FALSE(v[0].isNote);
    EXPECT_EQ(v[0].frequency, 348);  // 87 before any note
    EXPECT_EQ(v[1].frequency, 348);  // "+" in front of a rest changes nothing
    EXPECT_EQ(v[2].frequency, 260);  // and is cleared by it
    EXPECT_EQ(Frequencies("o5ao3r"), (std::vector<int>{1760, 440}));
    EXPECT_EQ(Frequencies("+ar"), (std::vector<int>{464, 464}));
}

TEST(Interpreter, Octaves)
{
    EXPECT_EQ(Frequencies("ao3ao4ao5ao9a"), (std::vector<int>{440, 440, 880, 1760, 1760}));
    EXPECT_EQ(Frequencies("o a"), (std::vector<int>{880}));
    EXPECT_EQ(Frequencies("oca"), (std::vector<int>{880}));  // the c is the argument
    EXPECT_EQ(Frequencies("ao"), (std::vector<int>{440}));
    EXPECT_EQ(Frequencies("o-a"), (std::vector<int>{880}));  // "-" is the argument: multiplier 8
}

TEST(Interpreter, LengthVolumeAndUpperCase)
{
    const auto v = Read("T025V050O4C t1");
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].length, 25);
    EXPECT_EQ(v[0].volume, 50);
    EXPECT_EQ(v[0].frequency, 520);

    EXPECT_TRUE(Read("t1c").empty());  // "c" is an argument byte
    struct Case {
        const char* text;
        int length, volume;
    } cases[] = {
        {"v000c", 50, 1},
        {"v999c", 50, 100},
        {"vvvXc", 50, 100},  // "vvX" is no number: fallback
        {"vvv5c", 50, 100},
        {"v5 0c", 50, 100},
        {"tx1ec", 30, 100},
    };
    for (const auto& c : cases) {
        const auto tones = Read(c.text);
        ASSERT_EQ(tones.size(), 1u) << c.text;
        EXPECT_EQ(tones[0].length, c.length) << c.text;
        EXPECT_EQ(tones[0].volume, c.volume) << c.text;
    }
}

TEST(Interpreter, TempoPreScan)
{
    struct Case {
        const char* text;
        int tempo;
    } cases[] = {
        {"c", 50},
        {"m020c m080c", 80},
        {"m080c=m020d", 20},
        {"m020c\r\nfrom\r\nc", 50},  // the last "m" reads CR, LF and "c": no number
        {"cm5", 100},                // "5", "5", "0"
        {"Mx14c", 20},
        {"m000c", 1},
        {"m200c", 100},
        {"m080c\x1am020", 80},
        {"t0m1c", 50},  // the "m" inside an argument counts: "1c" fails
    };
    for (const auto& c : cases) {
        const auto v = Read(c.text);
        ASSERT_FALSE(v.empty()) << c.text;
        EXPECT_EQ(v[0].tempo, c.tempo) << c.text;
    }
    // In the command pass the bytes after "m" are plain bytes: a note letter plays.
    EXPECT_EQ(Frequencies("mc"), (std::vector<int>{260}));
}

TEST(Interpreter, EndOfTextAndVoices)
{
    EXPECT_EQ(Frequencies("c\x1a" "d"), (std::vector<int>{260}));
    EXPECT_EQ(Frequencies("cde=gab"), (std::vector<int>{260, 292, 328}));
    EXPECT_EQ(ReadPass("cde=gab", false).end, VoiceReader::Step::SecondVoice);
    EXPECT_EQ(Frequencies("cde=gab", true), (std::vector<int>{392, 440, 492}));
    EXPECT_EQ(Frequencies("c=d=e", true), (std::vector<int>{292}));
    EXPECT_EQ(ReadPass("c=d=e", true).end, VoiceReader::Step::SecondVoice);
    EXPECT_TRUE(Read("c=", true).empty());
    // No "=": the second pass reads nothing, and the text has one voice.
    EXPECT_EQ(ReadPass("c", true).tones, 0u);
    EXPECT_EQ(ReadPass("c", true).end, VoiceReader::Step::End);
    EXPECT_EQ(pelmo::ReadMelody({'c'}).voices.size(), 1u);
    EXPECT_EQ(pelmo::ReadMelody({'c', '='}).voices.size(), 2u);
    EXPECT_EQ(Frequencies("t0=5c=d", true), (std::vector<int>{260}));  // raw "=" counts
    // Every pass starts afresh: the second voice inherits nothing.
    const auto second = Read("o5t010v010+=c", true);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].frequency, 260);
    EXPECT_EQ(second[0].length, 50);
    EXPECT_EQ(second[0].volume, 100);
}

TEST(Interpreter, StopRequestEndsReading)
{
    std::string text = "m020" + std::string(100, 'c') + "m080";
    pelmo::MemorySource src(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    int budget = 50;
    VoiceReader reader(src, [&] { return --budget < 0; });
    EXPECT_EQ(reader.PreScanTempo(), 20);
    EXPECT_TRUE(reader.Stopped());
    reader.Start(20, false);
    Tone t;
    EXPECT_EQ(reader.Next(t), VoiceReader::Step::End);
}

// What every byte of a text is read as, one letter a byte: "." ignored, "a"
// argument, "+" accidental, "C" command, "n" note, "r" rest, "=" the start
// of the second voice, "E" its end, "U" read by no voice.  tempo marks the
// pre-scan's "m" ("M") and its argument bytes ("A").
std::string Roles(const pelmo::TextReading& r)
{
    std::string out;
    for (const auto& b : r.bytes) out += "U.a+CE=nr"[static_cast<int>(b.role)];
    return out;
}

std::string TempoRoles(const pelmo::TextReading& r)
{
    std::string out;
    for (const auto& b : r.bytes) out += b.tempo == pelmo::ByteRole::Command ? 'M' : (b.tempo == pelmo::ByteRole::Argument ? 'A' : ' ');
    return out;
}

pelmo::TextReading ReadAll(const std::string& text)
{
    return pelmo::ReadText(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

TEST(Reading, EveryByteAsTheVoicesReadIt)
{
    struct Case {
        std::string text, roles, tempo;
    } cases[] = {
        {"cde r", "nnn.r", "     "},
        {"T120 o5 +c -e", "Caaa.Ca.+n.+n", "             "},
        {"m080c", "....n", "MAAA "},
        {"Mabc", ".nnn", "MAAA"},               // the tempo's argument still plays
        {"from", "nrCa", "   M"},                // "o" takes the "m" as its argument
        {"oc", "Ca", "  "},
        {"vvvc", "Caaa", "    "},
        {"t1", "Ca", "  "},                      // the text ends inside the argument
        {"cde=gab=c", "nnn=nnnEU", "         "},
        {"c\x1a" "dm20", "nUUUUU", "      "},   // nothing from a 0x1A on is read
        {"c=d=m20", "n=nEUUU", "    MAA"},     // the pre-scan reads behind the second "="
        {"t=5c=d", "Caan=U", "      "},         // the second voice begins behind the raw "="
        {"\x83\x41\x83\x43", ".n.n", "    "},     // Shift-JIS "アイ": the trail bytes play
        {"\xe3\x82\xa2", "...", "   "},            // UTF-8 "ア" is ignored
    };
    for (const auto& c : cases) {
        const auto r = ReadAll(c.text);
        EXPECT_EQ(Roles(r), c.roles) << c.text;
        EXPECT_EQ(TempoRoles(r), c.tempo) << c.text;
    }
}

TEST(Reading, CommandsTellWhatTheirArgumentsGave)
{
    const auto r = ReadAll("T120 tabc o 5 t1");
    ASSERT_EQ(r.commands.size(), 4u);
    const auto& clamped = r.commands[0];
    EXPECT_EQ(clamped.letter, 't');
    EXPECT_TRUE(clamped.converted);
    EXPECT_EQ(clamped.number, 120);
    EXPECT_EQ(clamped.value, 100);
    EXPECT_TRUE(clamped.Clamped());
    EXPECT_FALSE(r.commands[1].converted);  // "abc"
    EXPECT_EQ(r.commands[1].value, 50);
    EXPECT_FALSE(r.commands[2].converted);  // "o" and a blank: 4, multiplier 8
    EXPECT_EQ(r.commands[2].value, 8);
    EXPECT_FALSE(r.commands[2].Clamped());
    EXPECT_EQ(r.commands[3].argumentBytes, 1);  // "1" and the defaults "50"
    EXPECT_EQ(r.commands[3].number, 150);
    EXPECT_EQ(r.commands[3].End(), std::string("T120 tabc o 5 t1").size());
    // The last "m" of the text rules, and is named.
    const auto m = ReadAll("m020 c m080 = d");
    EXPECT_EQ(m.tempo, 80);
    ASSERT_GE(m.tempoFrom, 0);
    EXPECT_EQ(m.commands[static_cast<std::size_t>(m.tempoFrom)].offset, 7u);
}

TEST(Reading, FiguresAgreeWithTheTones)
{
    for (const std::string text : {"cdr", "m030 t096 cde = o5 t024 gab r", "+c-e t1", "c=d=e", ""}) {
        const auto r = ReadAll(text);
        const auto melody = pelmo::ReadMelody(std::vector<std::uint8_t>(text.begin(), text.end()));
        ASSERT_EQ(r.voices, static_cast<int>(melody.voices.size())) << text;
        EXPECT_EQ(r.tempo, melody.tempo) << text;
        for (int v = 0; v < r.voices; ++v) {
            std::int64_t notes = 0, samples = 0;
            for (const auto& t : melody.voices[static_cast<std::size_t>(v)]) {
                notes += t.isNote;
                samples += pelmo::SampleCount(pelmo::kSampleRate, t.lengthMs);
            }
            EXPECT_EQ(r.notes[v], notes) << text;
            EXPECT_EQ(r.samples[v], samples) << text;
        }
    }
    // Each tone knows where its letter stands.
    const auto tones = Read("t050 c  +d");
    ASSERT_EQ(tones.size(), 2u);
    EXPECT_EQ(tones[0].offset, 5u);
    EXPECT_EQ(tones[1].offset, 9u);
}

TEST(Reading, StateInForceAtAPlace)
{
    //                      0123456789012345678901234
    const std::string text = "t030 v040 o5 c=t060 d=e";
    const auto r = ReadAll(text);
    struct Case {
        std::size_t offset;
        int voice, length, volume, multiplier;
    } cases[] = {
        {0, 1, 50, 100, 4},    // before anything
        {3, 1, 50, 100, 4},    // inside "t030": not in force yet
        {4, 1, 30, 100, 4},
        {13, 1, 30, 40, 16},   // at the "c"
        {14, 1, 30, 40, 16},   // before the "=": still the first voice
        {15, 2, 50, 100, 4},   // behind it the second voice starts afresh
        {20, 2, 60, 100, 4},
        {21, 2, 60, 100, 4},   // before the second "="
        {22, 0, 50, 100, 4},   // behind it nothing is read
        {23, 0, 50, 100, 4},
    };
    for (const auto& c : cases) {
        const pelmo::PlaceState s = r.StateAt(c.offset);
        EXPECT_EQ(s.voice, c.voice) << c.offset;
        EXPECT_EQ(s.length, c.length) << c.offset;
        EXPECT_EQ(s.volume, c.volume) << c.offset;
        EXPECT_EQ(s.multiplier, c.multiplier) << c.offset;
    }
    const pelmo::PlaceState atC = r.StateAt(13);
    ASSERT_GE(atC.lengthFrom, 0);
    EXPECT_EQ(r.commands[static_cast<std::size_t>(atC.lengthFrom)].offset, 0u);
    EXPECT_EQ(r.StateAt(4).volumeFrom, -1);
    // A text of one voice reads up to its end.
    EXPECT_EQ(ReadAll("cde").StateAt(3).voice, 1);
    EXPECT_EQ(ReadAll("c\x1a" "d").StateAt(3).voice, 0);
}

}  // namespace

namespace {

pelmo::ReadingState StateAt(const std::string& text, std::size_t offset)
{
    pelmo::MemorySource src(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    return pelmo::StateAt(src, offset);
}

}  // namespace

TEST(ReadingState, WhatANoteWrittenThereWouldHave)
{
    struct Case {
        const char* text;
        std::size_t offset;
        int voice, tempo, length, volume, multiplier, accidental;
        bool atCommand;
    } cases[] = {
        {"", 0, 0, 50, 50, 100, 4, 0, true},
        {"o5", 2, 0, 50, 50, 100, 16, 0, true},
        {"o5c", 3, 0, 50, 50, 100, 16, 0, true},
        // Only commands that begin before the point count.
        {"o5cv050", 3, 0, 50, 50, 100, 16, 0, true},
        {"o5cv050", 7, 0, 50, 50, 50, 16, 0, true},
        // Inside an argument a letter is no note.
        {"t020", 2, 0, 50, 20, 100, 4, 0, false},
        // The accidental waits for the next note; a note clears it.
        {"c+", 2, 0, 50, 50, 100, 4, 1, true},
        {"+c", 2, 0, 50, 50, 100, 4, 0, true},
        {"-", 1, 0, 50, 50, 100, 4, -1, true},
        // The tempo is the whole text's, from its last "m".
        {"m020c m080", 3, 0, 80, 50, 100, 4, 0, true},
        // The second voice starts afresh behind the "=".
        {"o5v020=", 7, 1, 50, 50, 100, 4, 0, true},
        {"o5v020=o4", 9, 1, 50, 50, 100, 8, 0, true},
        {"o5v020=o4", 6, 0, 50, 50, 20, 16, 0, true},
        // Nothing behind a second "=" is read.
        {"c=c=o5", 6, 1, 50, 50, 100, 4, 0, true},
        // A point past the end is the end.
        {"o4", 40, 0, 50, 50, 100, 8, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " @" + std::to_string(c.offset));
        const auto s = StateAt(c.text, c.offset);
        EXPECT_EQ(s.voice, c.voice);
        EXPECT_EQ(s.tempo, c.tempo);
        EXPECT_EQ(s.length, c.length);
        EXPECT_EQ(s.volume, c.volume);
        EXPECT_EQ(s.multiplier, c.multiplier);
        EXPECT_EQ(s.accidental, c.accidental);
        EXPECT_EQ(s.atCommand, c.atCommand);
    }
}

TEST(ReadingState, CommandsSoundAsTheTextWould)
{
    // A note behind the state's commands has the frequency and volume that
    // the same letter has at that point of the text.
    const std::string texts[] = {"o5v080+", "o3-", "v007o4", "t010o9"};
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        const auto inText = Read(text + "g");
        const auto alone = Read(pelmo::StateCommands(StateAt(text, text.size())) + "g");
        ASSERT_EQ(inText.size(), 1u);
        ASSERT_EQ(alone.size(), 1u);
        EXPECT_EQ(alone[0].frequency, inText[0].frequency);
        EXPECT_EQ(alone[0].volume, inText[0].volume);
    }
    EXPECT_EQ(pelmo::StateCommands(StateAt("o5v080+", 7)), "v080o5+");
}

TEST(Interpreter, TonesKnowWhereTheirLetterStands)
{
    const auto tones = Read("o4 c t020 +d\r\nr");
    ASSERT_EQ(tones.size(), 3u);
    EXPECT_EQ(tones[0].offset, 3u);
    EXPECT_EQ(tones[1].offset, 11u);
    EXPECT_EQ(tones[2].offset, 14u);
    const auto second = Read("c=ab", true);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0].offset, 2u);
}
