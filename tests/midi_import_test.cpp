// MIDI files made into texts: small files put together byte by byte for
// each thing the import changes, files it must refuse, pelmo's own MIDI
// files back to the same WAV bytes, and a file of another program's making
// (mido's) back through pelmo's MIDI writer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "formats/midi.h"
#include "converter/core/midi_import.h"
#include "editor/core/midiopen.h"
#include "mml/mml_reader.h"
#include "platform/io.h"
#include "tests/program_run.h"
#include "tests/test_util.h"

namespace {

using namespace testutil;

// ---------------------------------------------------------------- files made here

struct Event {
    // Ticks since the event before it in the same track, not since the start; Track writes it as a
    // variable-length number.
    std::uint32_t delta;
    Bytes bytes;
};

// Seven bits a byte, highest group first, the top bit set on each byte but the last: 480 gives
// 0x83 0x60. The last byte is written before the loop, so 0 still gives one byte.
Bytes VarLen(std::uint32_t v)
{
    Bytes out{static_cast<std::uint8_t>(v & 0x7F)};
    while ((v >>= 7) != 0) out.insert(out.begin(), static_cast<std::uint8_t>(0x80 | (v & 0x7F)));
    return out;
}

// Writes the low count bytes of value, highest first, as MIDI numbers are stored: 480 in two bytes
// is 0x01 0xE0. Bits above those bytes are dropped.
void Append(Bytes& out, std::uint32_t value, int count)
{
    for (int i = count - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Channels count from 0 here, while the import's messages count from 1: channel 9 here is "channel
// 10" there.
Event On(std::uint32_t delta, int channel, int key, int velocity = 100)
{
    return {delta, {static_cast<std::uint8_t>(0x90 | channel), static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(velocity)}};
}
Event Off(std::uint32_t delta, int channel, int key)
{
    return {delta, {static_cast<std::uint8_t>(0x80 | channel), static_cast<std::uint8_t>(key), 64}};
}
// The new length of a quarter note, in three bytes: 500000 is 0x07 0xA1 0x20.
Event Tempo(std::uint32_t delta, std::uint32_t microseconds)
{
    Bytes b{0xFF, 0x51, 3};
    Append(b, microseconds, 3);
    return {delta, b};
}
// Bytes as they stand, for what On and Off cannot write, such as a message that leaves out its
// status byte and relies on the one before.
Event Raw(std::uint32_t delta, Bytes bytes)
{
    return {delta, std::move(bytes)};
}

// A track chunk of the events, ended by an end-of-track event end ticks
// after the last.
Bytes Track(const std::vector<Event>& events, std::uint32_t end = 0)
{
    Bytes body;
    for (const auto& e : events) {
        const Bytes d = VarLen(e.delta);
        body.insert(body.end(), d.begin(), d.end());
        body.insert(body.end(), e.bytes.begin(), e.bytes.end());
    }
    const Bytes d = VarLen(end);
    body.insert(body.end(), d.begin(), d.end());
    body.insert(body.end(), {0xFF, 0x2F, 0x00});
    Bytes chunk{'M', 'T', 'r', 'k'};
    // The length can be written only once the body is complete, and it counts the end-of-track
    // event too.
    Append(chunk, static_cast<std::uint32_t>(body.size()), 4);
    chunk.insert(chunk.end(), body.begin(), body.end());
    return chunk;
}

// The track count comes from the vector, so header and chunks agree; a file whose count is wrong
// is built with Header instead. With the default division a quarter note is 480 ticks.
Bytes File(const std::vector<Bytes>& tracks, int format = 1, int division = 480)
{
    Bytes out{'M', 'T', 'h', 'd', 0, 0, 0, 6};
    Append(out, static_cast<std::uint32_t>(format), 2);
    Append(out, static_cast<std::uint32_t>(tracks.size()), 2);
    Append(out, static_cast<std::uint32_t>(division), 2);
    for (const auto& t : tracks) out.insert(out.end(), t.begin(), t.end());
    return out;
}

// The voices of a text as the reading rules read them: "KEY:LENGTH" for a
// note (the MIDI key of its frequency), "r:LENGTH" for a rest, " = "
// between the voices.
std::string Voices(const std::string& text)
{
    // The text goes through pelmo's own reader rather than being compared as letters, so the
    // expectations below hold whatever spelling of octaves, lengths and repeats the import picks.
    const auto melody = pelmo::ReadMelody(Bytes(text.begin(), text.end()));
    std::string out;
    for (std::size_t v = 0; v < melody.voices.size(); ++v) {
        if (v > 0) out += " = ";
        for (std::size_t i = 0; i < melody.voices[v].size(); ++i) {
            const auto& t = melody.voices[v][i];
            if (i > 0) out += ' ';
            out += (t.isNote ? std::to_string(formats::MidiKey(t.frequency)) : "r") + ":" + std::to_string(t.length);
        }
    }
    return out;
}

struct Case {
    const char* name;
    Bytes file;
    // Voices first, then tempo; empty braces leave both to the import. A voice choice is {false,
    // channel} or {true, track}, each counted from 1.
    formats::ImportOptions options;
    int tempo;               // the text's "m"
    const char* voices;      // as Voices gives them
    const char* summarySays; // a part of the summary; "" for nothing to check
};

// At the file's usual 500000 microseconds a quarter note the text has m030
// and a quarter note is 24 steps: 20 ticks a step at 480 ticks a quarter.
TEST(MidiImport, SmallFiles)
{
    // A step lasts 0.625 s divided by the tempo number, so m030 gives 20.8 ms and 24 steps to a
    // 500 ms quarter note. The tempo number follows the file's first tempo: 600000 microseconds
    // give 30 * 500000 / 600000 = 25. Later changes alter only lengths: at m030 a quarter note of
    // 250000 microseconds takes 12 steps, one of 1000000 takes 48. A tempo of 100000 would need
    // m150; held at m100, its 100 ms quarter note is 16 steps of 6.25 ms. A note of 4800 ticks is
    // 240 steps, over the limit of 100, hence three of 80.
    const std::vector<Case> cases = {
        {"one note, no tempo event", File({Track({On(0, 0, 72), Off(480, 0, 72)})}), {}, 30, "72:24", "channel 1 (1 note)"},
        {"a chord keeps its top note",
         File({Track({On(0, 0, 60), On(0, 0, 67), On(0, 0, 64), Off(480, 0, 60), Off(0, 0, 64), Off(0, 0, 67)})}), {}, 30,
         "67:24", "2 notes of chords"},
        {"a note under a higher one still sounding is left out",
         File({Track({On(0, 0, 72), On(240, 0, 60), Off(240, 0, 60), Off(480, 0, 72), On(0, 0, 62), Off(480, 0, 62)})}), {}, 30,
         "72:48 62:24", "1 note of chords"},
        {"the drums are never a voice",
         File({Track({On(0, 9, 36), Off(240, 9, 36), On(0, 9, 38), Off(240, 9, 38), On(0, 9, 42), Off(0, 9, 42),
                      On(0, 0, 67), Off(480, 0, 67)})}, 0), {}, 30,
         "r:24 67:24", "channel 10 (drums, 3 notes)"},
        {"octaves out of range move by whole octaves",
         File({Track({On(0, 0, 36), Off(480, 0, 36), On(0, 0, 108), Off(480, 0, 108), On(0, 0, 59), Off(480, 0, 59),
                      On(0, 0, 95), Off(480, 0, 95)})}), {}, 30,
         "60:24 84:24 59:24 95:24", "2 notes moved by octaves"},
        {"a long note becomes repeats", File({Track({On(0, 0, 72), Off(4800, 0, 72)})}), {}, 30, "72:80 72:80 72:80",
         "1 note longer than t100"},
        {"tempo changes are followed in the note times",
         File({Track({Tempo(0, 500000), Tempo(480, 250000), Tempo(480, 1000000)}),
               Track({On(0, 0, 72), Off(480, 0, 72), On(0, 0, 74), Off(480, 0, 74), On(0, 0, 76), Off(480, 0, 76)})}), {}, 30,
         "72:24 74:12 76:48", "2 tempo changes"},
        {"two tracks: the higher voice first, the third channel left out",
         File({Track({Tempo(0, 600000)}), Track({On(0, 0, 48), Off(480, 0, 48), On(0, 0, 50), Off(480, 0, 50)}),
               Track({On(0, 1, 76), Off(960, 1, 76), On(0, 1, 79), Off(480, 1, 79)}), Track({On(0, 2, 40), Off(480, 2, 40)})}),
         {}, 25, "76:48 79:24 = 60:24 62:24", "left out: channel 3 (1 note)."},
        {"voices by track and by channel, in the order asked",
         File({Track({Tempo(0, 600000)}), Track({On(0, 0, 48), Off(480, 0, 48)}), Track({On(0, 1, 76), Off(960, 1, 76)})}),
         {{{false, 1}, {true, 3}}, std::nullopt}, 25, "60:24 = 76:48", "voice 1 is channel 1 (1 note), voice 2 is track 3 (1 note)."},
        {"a tempo asked for", File({Track({On(0, 0, 72), Off(480, 0, 72)})}), {{}, 60}, 60, "72:48", "m060 as asked"},
        {"running status, note-on of velocity 0 as the note-off, a rest first, a note left on",
         File({Track({On(480, 0, 60), Raw(480, {60, 0}), Raw(0, {62, 90})}, 480)}, 0), {}, 30, "r:24 60:24 62:24", ""},
        {"a very fast tempo is held at m100 and every note still lands on the grid",
         File({Track({Tempo(0, 100000), On(0, 0, 72), Off(480, 0, 72)})}), {}, 100, "72:16", ""},
        {"a note shorter than a step takes one step", File({Track({On(0, 0, 72), Off(3, 0, 72), On(477, 0, 74), Off(480, 0, 74)})}),
         {}, 30, "72:1 r:23 74:24", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto made = formats::MakeText(formats::ReadMidi(c.file), c.options, "x.mid");
        EXPECT_EQ(Voices(made.text), c.voices);
        EXPECT_EQ(pelmo::ReadMelody(Bytes(made.text.begin(), made.text.end())).tempo, c.tempo);
        // An empty summarySays is found at position 0, so such a case checks nothing here.
        EXPECT_NE(made.summary.find(c.summarySays), std::string::npos) << made.summary;
        // The summary stands behind the byte 0x1A: nothing reads it.
        const std::size_t end = made.text.find('\x1A');
        ASSERT_NE(end, std::string::npos);
        EXPECT_EQ(made.text.substr(end + 1), made.summary + "\r\n");
        // ReadText tells for each byte what the notes' reading and the tempo's reading make of it.
        // Both matter: the summary holds letters that are notes elsewhere, and a tempo such as
        // "m030".
        const auto reading = pelmo::ReadText(reinterpret_cast<const std::uint8_t*>(made.text.data()), made.text.size());
        // Starts at the byte 0x1A itself, which must be as silent as the words after it.
        for (std::size_t i = end; i < made.text.size(); ++i) {
            EXPECT_EQ(reading.bytes[i].role, pelmo::ByteRole::Unread) << i;
            EXPECT_EQ(reading.bytes[i].tempo, pelmo::ByteRole::Ignored) << i;
        }
    }
}

// Each note at the step nearest its time, however the ticks fall: no
// drift over many notes of a length between steps, in either voice.
TEST(MidiImport, NoDrift)
{
    // Both voices fill the same 2100 ticks with notes whose lengths fall between steps: 7 ticks
    // are 1.68 steps and 21 ticks are 5.04. Rounding each length by itself would give 300 * 2 =
    // 600 and 100 * 5 = 500 steps instead of 504.
    std::vector<Event> a, b;
    for (int i = 0; i < 300; ++i) {
        a.push_back(On(0, 0, 72 + i % 5));
        a.push_back(Off(7, 0, 72 + i % 5));
    }
    for (int i = 0; i < 100; ++i) {
        b.push_back(On(0, 1, 60 + i % 3));
        b.push_back(Off(21, 1, 60 + i % 3));
    }
    const auto made = formats::MakeText(formats::ReadMidi(File({Track(a), Track(b)}, 1, 100)), {}, "x.mid");
    const auto melody = pelmo::ReadMelody(Bytes(made.text.begin(), made.text.end()));
    ASSERT_EQ(melody.voices.size(), 2u);
    for (std::size_t v = 0; v < 2; ++v) {
        // The notes of a are the higher ones, so they come out as the first voice.
        const double ticks = v == 0 ? 7 : 21;
        std::int64_t at = 0;
        int note = 0;
        for (const auto& t : melody.voices[v]) {
            // Each note starts where the one before it ends, so a rest here could only come from
            // rounding a start and an end differently.
            ASSERT_TRUE(t.isNote);
            // 100 ticks a quarter note of 24 steps.
            EXPECT_LE(std::abs(at - note * ticks * 0.24), 0.5) << v << " " << note;
            // The position is the sum of the lengths so far, so an error in one note would carry
            // on into the checks of those after it.
            at += t.length;
            ++note;
        }
        EXPECT_EQ(at, 504);  // 2100 ticks, in both voices
    }
}

TEST(MidiImport, VoiceChoiceWords)
{
    using formats::VoiceChoice;
    // A bare number names a channel and a "t" before it a track; the order of the words is the
    // order of the voices.
    EXPECT_EQ(formats::ParseVoiceChoice("2"), (std::vector<VoiceChoice>{{false, 2}}));
    EXPECT_EQ(formats::ParseVoiceChoice("t3,16"), (std::vector<VoiceChoice>{{true, 3}, {false, 16}}));
    // Refused are more than two voices, empty items, channels outside 1 to 16, track 0, and a
    // number too large for an int.
    for (const char* bad : {"", "0", "17", "1,2,3", "t", "t0", "x1", "1,", ",1", "-1", "99999999999"})
        EXPECT_FALSE(formats::ParseVoiceChoice(bad)) << bad;

    // The drum note begins at tick 480, when the melody note ends, so asking for channel 10 gives
    // a rest of 24 steps first. Its key 36 then moves up two octaves to 60.
    const Bytes file = File({Track({On(0, 0, 72), Off(480, 0, 72), On(0, 9, 36), Off(480, 9, 36)})});
    // Both choices are well formed, so they pass as options and can fail only against the contents
    // of this file. The message must match as a whole, not in part.
    for (const auto& [choice, says] : std::vector<std::pair<formats::ImportOptions, std::string>>{
             {{{{false, 2}}, std::nullopt}, "channel 2 holds no notes"},
             {{{{true, 2}}, std::nullopt}, "there is no track 2: the file has 1"},
         }) {
        try {
            formats::MakeText(formats::ReadMidi(file), choice, "x.mid");
            ADD_FAILURE() << says;
        } catch (const formats::ImportError& e) {
            EXPECT_EQ(e.what(), says);
        }
    }
    // Drums only when asked for by channel (the drum note comes second).
    EXPECT_EQ(Voices(formats::MakeText(formats::ReadMidi(file), {{{false, 10}}, std::nullopt}, "x.mid").text), "r:24 60:24");
    // With no choice given the drums are passed over, which leaves this file without a voice: an
    // error, not an empty text.
    EXPECT_THROW(formats::MakeText(formats::ReadMidi(File({Track({On(0, 9, 36), Off(480, 9, 36)})})), {}, "x.mid"),
                 formats::ImportError);
}

// ---------------------------------------------------------------- refused

Bytes Header(int format, int tracks, int division)
{
    // The count and division are written as given, with no tracks added, so a header can disagree
    // with what follows it.
    Bytes out{'M', 'T', 'h', 'd', 0, 0, 0, 6};
    Append(out, static_cast<std::uint32_t>(format), 2);
    Append(out, static_cast<std::uint32_t>(tracks), 2);
    Append(out, static_cast<std::uint32_t>(division), 2);
    return out;
}

// Takes its first argument by value, so a caller's bytes stay as they were and calls can be
// nested.
Bytes Then(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The chunk's length is right for the body, but no end-of-track event is added: the body may break
// off or go wrong wherever a case wants it to.
Bytes TrackOf(const Bytes& body)
{
    Bytes chunk{'M', 'T', 'r', 'k'};
    Append(chunk, static_cast<std::uint32_t>(body.size()), 4);
    return Then(chunk, body);
}

TEST(MidiImport, BadFilesRefused)
{
    // Its track body is 13 bytes: 4 for the note-on, 5 for the note-off with its two-byte delta, 4
    // for the end. Cutting two bytes off the file therefore leaves 11.
    const Bytes good = File({Track({On(0, 0, 72), Off(480, 0, 72)})});
    // Each case breaks one rule, and the reason must name the numbers found. A division with its
    // top bit set, as in 0xE728, counts SMPTE frames, not ticks a quarter note. The length 0x8F
    // 0xFF 0xFF 0x7F is 15 * 2^21 + 2^21 - 1 = 33554431, still within four bytes; the two "longer
    // than four bytes" cases use five. The chunk length 4294967295 is the largest 32 bits hold, so
    // adding a position to it in 32 bits would wrap round.
    const std::vector<std::pair<Bytes, std::string>> cases = {
        {{}, "not a Standard MIDI File"},
        {Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0}, "not a Standard MIDI File"},
        {Bytes(good.begin(), good.begin() + 10), "the file ends inside its header"},
        {Bytes(good.begin(), good.end() - 2), "the track says it holds 13 bytes, but the file has 11 left"},
        {Then(Header(2, 1, 480), TrackOf({0, 0xFF, 0x2F, 0})), "format 2"},
        {Then(Header(3, 1, 480), TrackOf({0, 0xFF, 0x2F, 0})), "unknown format 3"},
        {Then(Header(1, 1, 0xE728), TrackOf({0, 0xFF, 0x2F, 0})), "SMPTE"},
        {Then(Header(1, 1, 0), TrackOf({0, 0xFF, 0x2F, 0})), "no ticks"},
        {Then(Header(1, 2, 480), TrackOf({0, 0xFF, 0x2F, 0})), "the file ends after 1 of its 2 tracks"},
        {Then(Header(1, 1, 480), Bytes{'M', 'T', 'r', 'k', 0xFF, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0x2F, 0}),
         "the track says it holds 4294967295 bytes, but the file has 4 left"},
        {Then(Header(0, 1, 480), TrackOf({0, 60, 100, 0xFF, 0x2F, 0})), "no running status in force"},
        {Then(Header(0, 1, 480), TrackOf({0, 0x90, 60})), "the track ends inside a channel message"},
        {Then(Header(0, 1, 480), TrackOf({0, 0x90, 60, 0x80})), "cut short by the status byte 128"},
        {Then(Header(0, 1, 480), TrackOf({0, 0xFF, 0x01, 0x8F, 0xFF, 0xFF, 0x7F, 'a'})),
         "a meta event says it holds 33554431 bytes, but the track has 1 left"},
        {Then(Header(0, 1, 480), TrackOf({0, 0xF0, 0x81, 0x80, 0x80, 0x80, 0x00})),
         "the length of a system exclusive event is longer than four bytes"},
        {Then(Header(0, 1, 480), TrackOf({0xFF, 0xFF, 0xFF, 0xFF, 0x7F})), "a delta time is longer than four bytes"},
        {Then(Header(0, 1, 480), TrackOf({0, 0xF4})), "the status byte 244 has no place"},
    };
    for (const auto& [bytes, says] : cases) {
        SCOPED_TRACE(says);
        try {
            formats::ReadMidi(bytes);
            ADD_FAILURE() << "read";
        } catch (const formats::MidiFormatError& e) {
            // Only a part must match, since the reason may go on to tell where in the file it
            // happened.
            EXPECT_NE(std::string(e.what()).find(says), std::string::npos) << e.what();
        }
    }
    // Other chunks are passed over; what follows the last track is ignored.
    const Bytes withOther = Then(Then(Header(1, 1, 480), Bytes{'X', 'Y', 'Z', 'W', 0, 0, 0, 2, 1, 2}),
                                 Then(Track({On(0, 0, 72), Off(480, 0, 72)}), Bytes{1, 2, 3}));
    // The header promises one track, so the chunk before it must not be counted as that track, and
    // the three bytes after it are too few even for a chunk's header.
    EXPECT_EQ(formats::ReadMidi(withOther).notes.size(), 1u);
}

// What the editors call: a file name that asks for the import, and the
// text the converter's code makes, or the reason in the editor's words.
TEST(MidiImport, EditorsOpenAMidiFileAsText)
{
    // Upper or lower case does not matter, and only the ending of the last part of the path
    // counts: "dir.txt/A.MID" is a MIDI file, "a.mid/b" is not.
    for (const char* name : {"a.mid", "dir.txt/A.MID", "a.Midi", "x.y.mid"}) EXPECT_TRUE(editor::IsMidiFileName(name)) << name;
    for (const char* name : {"a.txt", "mid", "a.mid/b", "a.mid.txt", "a.smf", ".mid.x"})
        EXPECT_FALSE(editor::IsMidiFileName(name)) << name;

    TempDir dir;
    const Bytes tune = File({Track({On(0, 0, 72), Off(480, 0, 72)})});
    WriteFile(dir / "tune.mid", tune);
    const auto opened = editor::ReadMidiAsText(dir / "tune.mid");
    // Made under the bare name, which is also what the editor's summary shows, though the editor
    // was given the whole path.
    const auto made = formats::MakeText(formats::ReadMidi(tune), {}, "tune.mid");
    // The same notes; the summary behind the byte 0x1A in Japanese, as the
    // editor speaks.
    EXPECT_EQ(opened.text, formats::WithSummary(made.tune, opened.summary));
    // Finding the words by rfind from position 0 asks whether the string begins with them.
    EXPECT_EQ(opened.summary.rfind("\"tune.mid\"（フォーマット1、トラック1個、", 0), 0u) << opened.summary;
    EXPECT_EQ(opened.text.rfind(made.tune + "\x1A", 0), 0u);

    WriteFile(dir / "bad.mid", "RIFF");
    try {
        editor::ReadMidiAsText(dir / "bad.mid");
        ADD_FAILURE() << "read";
    } catch (const std::runtime_error& e) {
        // Only the opening words are fixed here; the reason after them is checked just for not
        // being the English one.
        EXPECT_EQ(std::string(e.what()).rfind("MIDI ファイル \"" + (dir / "bad.mid") + "\" を読めません: ", 0), 0u)
            << e.what();
        EXPECT_EQ(std::string(e.what()).find("not a Standard"), std::string::npos) << e.what();
    }
    // A file that is not there fails on opening, with the platform's own error type, before there
    // is any MIDI reading to report on.
    EXPECT_THROW(editor::ReadMidiAsText(dir / "gone.mid"), platform::EInOutError);
}

// ---------------------------------------------------------------- the program

std::string Text(const std::string& path)
{
    const Bytes b = ReadFile(path);
    return std::string(b.begin(), b.end());
}

TEST(MidiImport, CommandLine)
{
    TempDir dir;
    const Bytes tune = File({Track({On(0, 0, 72), Off(480, 0, 72)})});
    WriteFile(dir / "tune.mid", tune);
    const std::string d = dir.path().string();

    // Without "-o" the text goes to standard output and the summary to standard error, so a
    // redirected text holds no messages around it.
    const Ran toOut = RunProgram({PELMO_CONVERTER_FILE, "--import", "tune.mid"}, d);
    ASSERT_EQ(toOut.status, 0) << toOut.err;
    EXPECT_EQ(Voices(toOut.out), "72:24");
    EXPECT_EQ(toOut.err.rfind("pelmo: Made by pelmo from \"tune.mid\"", 0), 0u) << toOut.err;
    // The same summary stands in the text: 7 skips "pelmo: ", and size - 8 leaves out those 7
    // characters and the newline at the end.
    EXPECT_NE(toOut.out.find("\x1A" + toOut.err.substr(7, toOut.err.size() - 8) + "\r\n"), std::string::npos);

    // An ordinary file already there is replaced; the cases below are the exceptions.
    WriteFile(dir / "tune.txt", "old");
    const Ran toFile = RunProgram({PELMO_CONVERTER_FILE, "--import", "-o", "tune.txt", "tune.mid"}, d);
    ASSERT_EQ(toFile.status, 0) << toFile.err;
    EXPECT_EQ(toFile.out, "");
    EXPECT_EQ(Text(dir / "tune.txt"), toOut.out);

    // Never over a read-only file, whoever runs it: refused with its reason.
    WriteFile(dir / "ro.txt", "mine");
    // Root may write to a file whatever its mode says, so for root the refusal has to come from a
    // look at the mode, not from a failed open.
    std::filesystem::permissions(dir / "ro.txt", std::filesystem::perms(0444));
    const Ran readOnly = RunProgram({PELMO_CONVERTER_FILE, "--import", "-o", "ro.txt", "tune.mid"}, d);
    EXPECT_EQ(readOnly.status, 1);
    EXPECT_NE(readOnly.err.find("ro.txt"), std::string::npos) << readOnly.err;
    EXPECT_EQ(Text(dir / "ro.txt"), "mine");

    // Never over the MIDI file, under its own name or another.
    std::filesystem::create_symlink("tune.mid", dir / "link.txt");
    // The link has another name but leads to the same file, so comparing names would not be enough
    // to spare the MIDI file.
    for (const char* output : {"tune.mid", "link.txt"}) {
        const Ran r = RunProgram({PELMO_CONVERTER_FILE, "--import", "-o", output, "tune.mid"}, d);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("would replace the MIDI file itself"), std::string::npos) << r.err;
        EXPECT_EQ(ReadFile(dir / "tune.mid"), tune);
    }

    // A bad file: a message and status 1, the output file as it was.
    WriteFile(dir / "bad.mid", Then(Header(2, 1, 480), TrackOf({0, 0xFF, 0x2F, 0})));
    for (const auto& [file, says] : std::vector<std::pair<std::string, std::string>>{
             {"bad.mid", "format 2"}, {"none.mid", "cannot open"}, {".", "no regular file"}}) {
        const Ran r = RunProgram({PELMO_CONVERTER_FILE, "--import", "-o", "tune.txt", file}, d);
        EXPECT_EQ(r.status, 1) << file;
        EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
        // Still the text of the first import: the output may be touched only after the MIDI file
        // has been read and made into a text.
        EXPECT_EQ(Text(dir / "tune.txt"), toOut.out);
    }
    // Wrong usage gives status 2, while a file that cannot be used gives 1; scripts can tell the
    // two apart.
    for (const auto& [args, says] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"-o", "x.txt", "tune.mid"}, "the option \"--output\" goes with \"--import\""},
             {{"--import", "--voices=0", "tune.mid"}, "the option \"--voices\" needs"},
             {{"--import", "--tempo=101", "tune.mid"}, "the option \"--tempo\" needs a tempo from 1 to 100"},
             {{"--import"}, "no MIDI file given"},
             {{"--import", "tune.mid", "tune.mid"}, "reads one MIDI file"}}) {
        std::vector<std::string> argv = {PELMO_CONVERTER_FILE};
        argv.insert(argv.end(), args.begin(), args.end());
        const Ran r = RunProgram(argv, d);
        EXPECT_EQ(r.status, 2) << says;
        EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
    }
}

// A text written as a MIDI file by pelmo and read back sounds the same, byte
// for byte in the WAV file, for every text whose sounds a MIDI file can
// tell: it keeps keys, not frequencies ("+d" and "-e" are one key, and the
// nearer to the tempered pitch, "-e", comes back), and not where a rest was
// split ("rr" and "t096r" differ by the rounding of each to the
// millisecond): a rest comes back as repeats of the length in force.
TEST(MidiImport, PelmosOwnFilesRoundTrip)
{
    std::vector<std::pair<std::string, std::string>> texts;
    for (const auto& e : std::filesystem::directory_iterator(PELMO_EXAMPLES_DIR)) {
        const Bytes b = ReadFile(e.path().string());
        texts.emplace_back(e.path().filename().string(), std::string(b.begin(), b.end()));
    }
    // An empty examples folder would otherwise let the loop pass with little checked.
    ASSERT_GE(texts.size(), 3u);
    // The texts added here reach for the edges: tempo m100, lengths t001 and t100, volumes v001
    // and v100, voices that begin or end with rests, and each key from the lowest octave to the
    // highest.
    texts.emplace_back("two voices, tempo 7", "m007 v030 t013 c+c-e r o4 f t100 g o5 a b rr =t001 r v100 cdefg rrr");
    texts.emplace_back("quiet and short", "m100 t001 cdc v001 c r");
    texts.emplace_back("every spelling the import makes",
                       "m042 t012 o3 -c c+c d-e e f+f g+g a-b b o4 c+c d-e e f+f g+g a-b b o5 c+c d-e e f+f g+g a-b b");
    texts.emplace_back("long notes and volumes", "m013 t100 v100 cc r v050 t033 dd t099 v001 e rr");
    for (const auto& [name, text] : texts) {
        SCOPED_TRACE(name);
        TempDir dir;
        const std::string d = dir.path().string();
        WriteFile(dir / "song.txt", text);
        // Writes song.wav, kept for the comparison, and song.mid, the only thing the import gets
        // to see.
        ASSERT_EQ(RunProgram({PELMO_CONVERTER_FILE, "-q", "--no-mld", "--midi", "song.txt"}, d).status, 0);
        const Ran r = RunProgram({PELMO_CONVERTER_FILE, "--import", "-o", "back.txt", "song.mid"}, d);
        ASSERT_EQ(r.status, 0) << r.err;
        // Nothing may be dropped on the way back, not even something the WAV bytes might fail to
        // show.
        EXPECT_EQ(r.err.find("left out"), std::string::npos) << r.err;
        ASSERT_EQ(RunProgram({PELMO_CONVERTER_FILE, "-q", "--no-mld", "back.txt"}, d).status, 0);
        // Equal bytes mean that notes, lengths, volumes and tempo all came back; on a failure the
        // text that was made is printed.
        EXPECT_EQ(ReadFile(dir / "back.wav"), ReadFile(dir / "song.wav")) << Text(dir / "back.txt");
    }
}

}  // namespace

namespace {

// One note as the outside reader tells it, placed in seconds so that files with different
// divisions and tempos can be compared.
struct Heard {
    int track, channel, key;
    double start;  // seconds
};

// The notes that mido (an independent reader, through midi_dump.py) reads
// in a file.
std::vector<Heard> NotesRead(const std::string& midPath)
{
    // Standard error is joined to the output, so when the script fails its complaint ends up in
    // the text that the check below prints.
    const std::string command = std::string("'" PELMO_PYTHON "' '" PELMO_MIDI_DUMP "' '") + midPath + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string text;
    char buf[4096];
    while (std::size_t n = fread(buf, 1, sizeof buf, pipe)) text.append(buf, n);
    // Closed only after the output has been read to its end; a result of 0 means the script ran
    // and exited with 0.
    EXPECT_EQ(pclose(pipe), 0) << text;
    std::vector<Heard> notes;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        // The dump has other kinds of line too; only the notes are wanted.
        if (kind != "note") continue;
        Heard h{};
        int velocity = 0;
        // Velocity and the two times before h.start are read only to get past them to the seconds.
        std::int64_t start = 0, end = 0;
        in >> h.track >> h.channel >> h.key >> velocity >> start >> end >> h.start;
        notes.push_back(h);
    }
    return notes;
}

// A file another program made (mido): tempo changes, chords with their
// notes a little off the beat, drums, a bass, a note out of range.  The
// first voice of the text, written as a MIDI file again, holds the top
// melody note for note, moved into three octaves, each within one step of
// its time.
TEST(MidiImport, AnotherProgramsFile)
{
    // Without mido there is no way to make the file or to read it back, so the test is skipped
    // rather than failed.
    if (std::system("'" PELMO_PYTHON "' -c 'import mido' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3-mido";
    TempDir dir;
    const std::string d = dir.path().string();
    // Each turn of the melody's loop takes late + 1 + (80 - late) + 15 = 96 ticks, one quarter
    // note, so the lateness of 0 to 2 ticks does not add up. The top note starts together with the
    // one an octave below, and the third note one tick later. The keys 100 and 55 lie outside the
    // three octaves, as does the whole bass.
    WriteFile(dir / "make.py", std::string(R"(import mido
m = mido.MidiFile(type=1, ticks_per_beat=96)
t0 = mido.MidiTrack(); m.tracks.append(t0)
t0.append(mido.MetaMessage('set_tempo', tempo=600000, time=0))
t0.append(mido.MetaMessage('set_tempo', tempo=400000, time=384))
t0.append(mido.MetaMessage('set_tempo', tempo=900000, time=384))
t1 = mido.MidiTrack(); m.tracks.append(t1)
t1.append(mido.MetaMessage('track_name', name='melody', time=0))
keys = [72, 74, 76, 77, 79, 100, 83, 84, 86, 88, 55, 91]
for i, k in enumerate(keys):
    late = i % 3
    t1.append(mido.Message('note_on', channel=0, note=k, velocity=60 + i * 5, time=late))
    t1.append(mido.Message('note_on', channel=0, note=k - 12, velocity=50, time=0))
    t1.append(mido.Message('note_on', channel=0, note=k - 5, velocity=50, time=1))
    t1.append(mido.Message('note_off', channel=0, note=k, velocity=0, time=80 - late))
    t1.append(mido.Message('note_off', channel=0, note=k - 12, velocity=0, time=0))
    t1.append(mido.Message('note_off', channel=0, note=k - 5, velocity=0, time=0))
    t1.append(mido.Message('control_change', channel=0, control=7, value=100, time=15))
t2 = mido.MidiTrack(); m.tracks.append(t2)
for i in range(40):
    t2.append(mido.Message('note_on', channel=9, note=36 + i % 3, velocity=100, time=0))
    t2.append(mido.Message('note_off', channel=9, note=36 + i % 3, velocity=0, time=24))
t3 = mido.MidiTrack(); m.tracks.append(t3)
t3.append(mido.Message('program_change', channel=1, program=33, time=0))
for k in [36, 31, 24, 43, 36, 31]:
    t3.append(mido.Message('note_on', channel=1, note=k, velocity=90, time=0))
    t3.append(mido.Message('note_off', channel=1, note=k, velocity=0, time=192))
m.save('band.mid')
)"));
    // The script saves under a bare name, so it has to run inside the test's folder.
    ASSERT_EQ(std::system(("cd '" + d + "' && '" PELMO_PYTHON "' make.py").c_str()), 0);
    const Ran r = RunProgram({PELMO_CONVERTER_FILE, "--import", "-o", "tune.txt", "band.mid"}, d);
    ASSERT_EQ(r.status, 0) << r.err;
    // The counts follow from the script: 12 chords of three make 36 notes, 24 of them under the
    // top. Two melody notes and six bass notes move by octaves. The first tempo, 600000
    // microseconds, is 100 quarter notes a minute and m025; the two tempo events after it are the
    // changes.
    for (const char* says : {"voice 1 is channel 1 (36 notes), voice 2 is channel 2 (6 notes)",
                             "left out: channel 10 (drums, 40 notes)", "Tempo m025 from the file's first tempo (100",
                             "2 tempo changes", "8 notes moved by octaves", "24 notes of chords"})
        EXPECT_NE(r.err.find(says), std::string::npos) << says << "\n" << r.err;
    const Ran again = RunProgram({PELMO_CONVERTER_FILE, "-q", "--no-mld", "--midi", "tune.txt"}, d);
    ASSERT_EQ(again.status, 0) << again.err;

    std::vector<Heard> top;  // the melody's top notes, by the file's own reading
    for (const auto& n : NotesRead(dir / "band.mid")) {
        if (n.channel != 0) continue;
        // Notes less than 20 ms apart count as one chord. The third note is one tick late, at most
        // 0.9 s / 96 = 9.4 ms, while chords are at least about 0.4 s apart.
        if (!top.empty() && std::abs(top.back().start - n.start) < 0.02) {
            // The start stays that of the chord's first note, which is also when its top note
            // starts.
            top.back().key = std::max(top.back().key, n.key);
            continue;
        }
        top.push_back(n);
    }
    std::vector<Heard> first;
    for (const auto& n : NotesRead(dir / "tune.mid"))
        if (n.track == 1) first.push_back(n);
    // Must stop the test when it fails, since the loop below uses one index for both lists.
    ASSERT_EQ(first.size(), top.size());
    // The length of a step at m025, 25 ms, which is 4 ticks of the file at its first tempo.
    const double step = 0.625 / 25;
    for (std::size_t i = 0; i < top.size(); ++i) {
        // The import's octave rule worked out separately: 100 becomes 88 and 55 becomes 67, while
        // keys from 59 to 95 stay.
        int key = top[i].key;
        while (key > 95) key -= 12;
        while (key < 59) key += 12;
        EXPECT_EQ(first[i].key, key) << i;
        // The start comes from the file's own tempo map on one side and from a single tempo on the
        // other, so a tempo change missed by the import would soon show as more than one step.
        EXPECT_NEAR(first[i].start, top[i].start, step) << i;
    }
}

}  // namespace
