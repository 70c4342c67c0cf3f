// The Standard MIDI File the converter writes, read back by an independent
// reader (mido, through midi_dump.py) and held note for note against the
// voices of the text and against the WAV file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "formats/midi.h"
#include "mml/mml_reader.h"
#include "platform/codepage.h"
#include "tests/program_run.h"
#include "tests/test_util.h"
#include "formats/wavinfo.h"

namespace {

using namespace testutil;

struct Note {
    int track, channel, key, velocity;
    std::int64_t start, end;
    double startSeconds, endSeconds;
    bool operator==(const Note& o) const
    {
        return track == o.track && channel == o.channel && key == o.key && velocity == o.velocity &&
               start == o.start && end == o.end;
    }
};

std::ostream& operator<<(std::ostream& os, const Note& n)
{
    return os << "{track " << n.track << ", channel " << n.channel << ", key " << n.key << ", velocity "
              << n.velocity << ", ticks " << n.start << "-" << n.end << "}";
}

struct Dump {
    int format = -1, division = -1, tracks = -1;
    std::vector<std::array<std::int64_t, 3>> tempos;    // track, tick, microseconds
    std::vector<std::array<std::int64_t, 4>> programs;  // track, tick, channel, program
    std::vector<Note> notes;
    std::vector<std::string> names;                      // hex, "-" for none
    std::vector<std::int64_t> ends;                      // the end tick of each track
    double length = -1;
};

// Why the independent reader cannot run here (no Python 3, or no
// python3-mido), or "" when it can.
std::string MidiReaderMissing()
{
    static const std::string why = [] {
        const std::string python = PELMO_PYTHON;
        if (python.empty()) return std::string("no Python 3 was found when configuring");
        const std::string command = "'" + python + "' -c 'import mido' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) return "python3-mido is missing (" + python + " cannot import mido)";
        return std::string();
    }();
    return why;
}

// What mido reads in the file; a failure when it objects.
Dump ReadBack(const std::string& midPath)
{
    const std::string command = std::string("'" PELMO_PYTHON "' '" PELMO_MIDI_DUMP "' '") + midPath + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string text;
    char buf[4096];
    while (std::size_t n = fread(buf, 1, sizeof buf, pipe)) text.append(buf, n);
    const int status = pclose(pipe);
    Dump d;
    if (status != 0) {
        ADD_FAILURE() << "the MIDI reader objects to " << midPath << ":\n" << text;
        return d;
    }
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        if (kind == "file") {
            in >> d.format >> d.division >> d.tracks;
        } else if (kind == "tempo") {
            std::array<std::int64_t, 3> t{};
            in >> t[0] >> t[1] >> t[2];
            d.tempos.push_back(t);
        } else if (kind == "program") {
            std::array<std::int64_t, 4> p{};
            in >> p[0] >> p[1] >> p[2] >> p[3];
            d.programs.push_back(p);
        } else if (kind == "note") {
            Note n{};
            in >> n.track >> n.channel >> n.key >> n.velocity >> n.start >> n.end >> n.startSeconds >> n.endSeconds;
            d.notes.push_back(n);
        } else if (kind == "track") {
            int index = 0;
            std::string name;
            std::int64_t end = 0;
            in >> index >> name >> end;
            d.names.push_back(name);
            d.ends.push_back(end);
        } else if (kind == "length") {
            in >> d.length;
        }
    }
    return d;
}

std::string Hex(const std::string& bytes)
{
    std::string out;
    char buf[3];
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof buf, "%02x", c);
        out += buf;
    }
    return out.empty() ? "-" : out;
}

TEST(Midi, EveryTempoAsNearAsTheFieldAllows)
{
    // A quarter note is length 24: 24 steps of 625000/T microseconds.
    for (int t = 1; t <= 100; ++t) {
        const std::int64_t q = formats::MidiTempo(t);
        EXPECT_LE(q, 0xFFFFFF) << t;
        EXPECT_LE(std::llabs(2 * (q * t - 15000000)), t) << t;  // within half a microsecond
        if (15000000 % t == 0) {
            EXPECT_EQ(q * t, 15000000) << t;
        }
    }
    EXPECT_EQ(formats::MidiTempo(1), 15000000u);
    EXPECT_EQ(formats::MidiTempo(50), 300000u);
    EXPECT_EQ(formats::MidiTempo(7), 2142857u);
}

// Every note of every voice at its tick, key, velocity and length, each
// voice's track ending with the voice, and the times within the WAV file's
// own rounding (each tone to the millisecond, then to the sample).
TEST(Midi, ReadBackNoteForNote)
{
    if (const std::string why = MidiReaderMissing(); !why.empty()) GTEST_SKIP() << why;
    std::vector<std::pair<std::string, std::string>> texts;
    for (const auto& e : std::filesystem::directory_iterator(PELMO_EXAMPLES_DIR)) {
        const Bytes b = ReadFile(e.path().string());
        texts.emplace_back(e.path().filename().string(), std::string(b.begin(), b.end()));
    }
    ASSERT_GE(texts.size(), 3u);
    texts.emplace_back("two voices, tempo 7", "m007 v030 t013 c+d-e r o4 f t100 g o5 a b rr =t001 r v100 cdefg rrr");
    texts.emplace_back("an empty second voice", "t024 r c=");
    texts.emplace_back("rests only", "rrr");
    texts.emplace_back("quiet and short", "m100 t001 cdc v001 c r");

    const std::string title = "歌 song";
    const std::string titleSjis = *platform::codepage::Utf8ToSjis(title, true);
    for (const auto& [name, text] : texts) {
        SCOPED_TRACE(name);
        TempDir dir;
        WriteFile(dir / "song.txt", text);
        const Ran r = RunProgram({PELMO_CONVERTER_FILE, "--midi", "-q", "-t", title, "-a", "Me", "song.txt"},
                                 dir.path().string());
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out + r.err, "");
        const Dump d = ReadBack(dir / "song.mid");
        const auto wav = formats::ReadWav(dir / "song.wav", false);
        ASSERT_TRUE(wav);

        const auto melody = pelmo::ReadMelody(Bytes(text.begin(), text.end()));
        const int voices = static_cast<int>(melody.voices.size());
        const std::uint32_t quarter = formats::MidiTempo(melody.tempo);
        EXPECT_EQ(d.format, 1);
        EXPECT_EQ(d.division, 480);
        EXPECT_EQ(d.tracks, 1 + voices);
        EXPECT_EQ(d.tempos, (std::vector<std::array<std::int64_t, 3>>{{0, 0, quarter}}));
        ASSERT_EQ(d.names.size(), static_cast<std::size_t>(1 + voices));
        EXPECT_EQ(d.names[0], Hex(titleSjis));
        EXPECT_EQ(d.ends[0], 0);

        std::vector<Note> expected;
        std::vector<std::array<std::int64_t, 4>> programs;
        std::vector<double> wavStarts;  // the WAV file's time of each expected note
        std::vector<double> bounds;     // how far the WAV file's rounding may take it
        std::int64_t longest = 0;
        for (int v = 0; v < voices; ++v) {
            programs.push_back({v + 1, 0, v, 79});
            std::int64_t tick = 0;
            std::int64_t samples = 0;
            double bound = 1e-6;
            for (const auto& t : melody.voices[v]) {
                const std::int64_t ticks = 20 * t.length;
                const std::int32_t n = pelmo::SampleCount(11025, t.lengthMs);
                if (t.isNote) {
                    expected.push_back({v + 1, v, formats::MidiKey(t.frequency), formats::MidiVelocity(t.volume),
                                        tick, tick + ticks, 0, 0});
                    wavStarts.push_back(samples / 11025.0);
                    bounds.push_back(bound);
                }
                tick += ticks;
                samples += n;
                bound += 0.0005 + 0.5 / 11025 + 3e-6;
            }
            EXPECT_EQ(d.ends[v + 1], tick) << "voice " << v;
            longest = std::max(longest, tick);
        }
        EXPECT_EQ(d.programs, programs);
        ASSERT_EQ(d.notes, expected);
        for (std::size_t i = 0; i < d.notes.size(); ++i) {
            EXPECT_NEAR(d.notes[i].startSeconds, wavStarts[i], bounds[i]) << d.notes[i];
            // And exactly at the tempo stated.
            EXPECT_NEAR(d.notes[i].startSeconds, d.notes[i].start * (quarter / 480e6), 1e-9);
        }
        // The file lasts as long as the longer voice, trailing rests included.
        EXPECT_NEAR(d.length, longest * (quarter / 480e6), 1e-9);
        double total = 0;
        for (const auto& voice : melody.voices)
            total = std::max(total, voice.size() * (0.0005 + 0.5 / 11025 + 3e-6));
        EXPECT_NEAR(d.length, wav->Seconds(), total + 1e-6);
    }
}

// A rest longer than a delta time can state, and a track at the limit of its
// length field.
TEST(Midi, LongGapsAndTrackLengthLimit)
{
    if (const std::string why = MidiReaderMissing(); !why.empty()) GTEST_SKIP() << why;
    pelmo::Tone rest;
    rest.isNote = false;
    rest.length = 100;  // 2000 ticks
    pelmo::Tone note;
    note.isNote = true;
    note.frequency = 440;
    note.length = 48;
    note.volume = 100;
    const int rests = 0x0FFFFFFF / 2000 + 1;
    auto write = [&](formats::Sink& out, std::uint64_t limit) {
        formats::MidiWriter w(out, "", "", limit);
        for (int i = 0; i < rests; ++i) w.Add(0, rest);
        w.Add(0, note);
        w.Finish(50, 1);
    };
    formats::MemorySink whole;
    write(whole, 0xFFFFFFFF);
    TempDir dir;
    WriteFile(dir / "gap.mid", whole.bytes);
    const Dump d = ReadBack(dir / "gap.mid");
    ASSERT_EQ(d.notes.size(), 1u);
    EXPECT_EQ(d.notes[0].start, std::int64_t{2000} * rests);
    EXPECT_EQ(d.notes[0].key, 69);

    // The voice's track: behind the 14-byte header and the tempo track.
    const std::size_t tempoTrack = 14;
    const std::size_t voiceTrack = tempoTrack + 8 +
        ((whole.bytes[tempoTrack + 4] << 24) | (whole.bytes[tempoTrack + 5] << 16) |
         (whole.bytes[tempoTrack + 6] << 8) | whole.bytes[tempoTrack + 7]);
    const std::uint64_t length = whole.bytes.size() - voiceTrack - 8;
    formats::MemorySink atLimit;
    write(atLimit, length);
    EXPECT_EQ(atLimit.bytes, whole.bytes);
    formats::MemorySink over;
    EXPECT_THROW(write(over, length - 1), std::length_error);
}

}  // namespace
