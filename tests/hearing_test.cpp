// Hearing a text while it is written, in the converter: a short tone made
// through the library, and a text played from a byte of it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "converter/core/cli.h"
#include "converter/core/convert.h"
#include "converter/core/hearing.h"
#include "converter/core/play_start.h"
#include "mml/mml_reader.h"
#include "tests/test_util.h"

namespace {

using namespace testutil;
using converter::Command;

TEST(HearingCommandLine, ToneAndPlayFrom)
{
    auto exists = [](const std::string& p) { return p == "a.txt"; };
    Command c = converter::ParseCommandLine({"--tone=v080o5+g"}, exists);
    EXPECT_EQ(c.kind, Command::Kind::Tone);
    EXPECT_EQ(c.tone, "v080o5+g");
    EXPECT_FALSE(converter::ShowsWindow(c, false, true));  // a tone shows no window
    EXPECT_FALSE(converter::PlaysAText(c));

    c = converter::ParseCommandLine({"-p", "--from=12", "a.txt"}, exists);
    ASSERT_EQ(c.tasks.size(), 1u);
    EXPECT_EQ(c.tasks[0].playFrom, 12u);
    c = converter::ParseCommandLine({"a.txt", "T", "A", "/p:7"}, exists);
    ASSERT_EQ(c.tasks.size(), 1u);
    EXPECT_TRUE(c.tasks[0].play);
    EXPECT_EQ(c.tasks[0].playFrom, 7u);
    EXPECT_EQ(c.tasks[0].author, "A");
    EXPECT_TRUE(converter::PlaysAText(c));
    c = converter::ParseCommandLine({"a.txt", "T", "A", "/p"}, exists);
    EXPECT_FALSE(c.tasks[0].playFrom);
    EXPECT_FALSE(converter::PlaysAText(converter::ParseCommandLine({"a.txt", "T", "A"}, exists)));
    EXPECT_FALSE(converter::PlaysAText(converter::ParseCommandLine({"--help", "-p", "a.txt"}, exists)));

    for (const char* bad : {"--from=", "--from=-1", "--from=1x"}) {
        c = converter::ParseCommandLine({"-p", bad, "a.txt"}, exists);
        EXPECT_EQ(c.kind, Command::Kind::Usage) << bad;
    }
}

TEST(HearingPlayStart, TheNoteAtOrBehindTheOffsetInItsVoice)
{
    const std::int64_t note = pelmo::SampleCount(11025, pelmo::DurationMs(50, 50));
    const std::int64_t fast = pelmo::SampleCount(11025, pelmo::DurationMs(100, 50));
    struct Case {
        std::string text;
        std::size_t offset;
        std::int64_t frame;
        std::size_t line;
        bool found;
    } cases[] = {
        {"cdefgab", 0, 0, 1, true},
        {"cdefgab", 6, 6 * note, 1, true},
        {"cd\r\n  efg", 3, 2 * note, 2, true},  // the next note is on the next line
        {"c+d", 1, note, 1, true},              // before its accidental
        {"cdr", 2, 2 * note, 1, true},          // a rest
        {"cd m100", 2, 2 * fast, 1, false},     // nothing follows: the voice's end
        {"cde=fg", 5, note, 1, true},           // the second voice's own time
        {"cde=fg", 3, 3 * note, 1, false},      // the "=" ends the first voice
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " @" + std::to_string(c.offset));
        const auto start = converter::FindPlayStart(std::vector<std::uint8_t>(c.text.begin(), c.text.end()), c.offset);
        EXPECT_EQ(start.frame, c.frame);
        EXPECT_EQ(start.line, c.line);
        EXPECT_EQ(start.found, c.found);
    }
    // Rounded to the nearest second: a note at 2.0 s can start a sample early.
    const std::pair<std::int64_t, const char*> froms[] = {
        {11025 * 75, "40行目・1:15から"}, {11025 * 2 - 1, "40行目・0:02から"}, {11025 * 6 - 3, "40行目・0:06から"},
        {11025 * 75 + 5512, "40行目・1:15から"}, {11025 * 75 + 5513, "40行目・1:16から"}, {0, "40行目・0:00から"}};
    for (const auto& [frame, shown] : froms) EXPECT_EQ(converter::FromWhere({frame, 40, true}), shown) << frame;
}

// A session that converts through the library linked into the tests and
// keeps what it is given to play.
struct Heard {
    std::vector<Bytes> played;
    std::vector<std::string> complaints;
    converter::Session session;
    Heard()
    {
        static const std::atomic<bool> never{false};
        session.stop = &never;
        session.say = [](const std::string&) {};
        session.complain = [this](const std::string& line) { complaints.push_back(line); };
        session.play = [this](converter::SampleStream& samples, const std::atomic<bool>&, converter::PlayFailure&,
                              const converter::PlayProgress&) {
            Bytes all;
            std::uint8_t block[1000];
            while (!samples.Drained() && !samples.Failed())
                all.insert(all.end(), block, block + samples.Take(block, sizeof block, std::chrono::milliseconds(10)));
            played.push_back(all);
            return true;
        };
    }
};

TEST(HearingPlayFrom, PlaysTheSamplesFromTheNoteOnAndSaysFromWhere)
{
    TempDir dir;
    WriteFile(dir / "s.txt", "o4cdefga\r\nb");
    converter::Status status(true);
    Heard h;
    h.session.status = &status;
    converter::Task task;
    task.textPath = dir / "s.txt";
    task.play = true;
    task.playFrom = 9;  // the line break before the last note
    ASSERT_EQ(converter::ConvertText(task, h.session), converter::Outcome::Converted);
    ASSERT_EQ(h.played.size(), 1u);
    // The WAV file holds the whole text; only the last note is played.
    const Bytes all = Samples(ReadFile(dir / "s.wav"));
    const std::size_t last = static_cast<std::size_t>(pelmo::SampleCount(11025, 625));
    EXPECT_EQ(all.size(), 7 * last);
    EXPECT_EQ(h.played[0], Bytes(all.end() - static_cast<std::ptrdiff_t>(last), all.end()));
    EXPECT_EQ(status.Get().playingFrom, "2行目・0:04から");  // 3.75 s, to the nearest second
}

TEST(HearingTone, SoundsTheNoteAndLeavesNothingBehind)
{
    TempDir dir;
    const std::string run = dir / "run";
    std::filesystem::create_directory(run);
    std::filesystem::permissions(run, std::filesystem::perms::owner_all);
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string before = saved ? saved : "";
    ::setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    Heard h;
    const auto outcome = converter::PlayTone("v100o5g", h.session);
    if (saved) ::setenv("XDG_RUNTIME_DIR", before.c_str(), 1); else ::unsetenv("XDG_RUNTIME_DIR");

    ASSERT_EQ(outcome, converter::Outcome::Converted) << (h.complaints.empty() ? "" : h.complaints[0]);
    ASSERT_EQ(h.played.size(), 1u);
    // A quarter second of G in octave 5 (98 x 16 = 1568 Hz), as the library
    // makes it.
    const Bytes& tone = h.played[0];
    EXPECT_EQ(tone, SynthesizeVoice("m050t020v100o5g"));
    EXPECT_EQ(tone.size(), static_cast<std::size_t>(pelmo::SampleCount(11025, 250)));
    int upward = 0;
    for (std::size_t i = 1; i < tone.size(); ++i) upward += tone[i - 1] <= 127 && tone[i] > 127;
    EXPECT_NEAR(upward / 0.25, 1568, 8);
    EXPECT_TRUE(std::filesystem::is_empty(run));
}

}  // namespace

TEST(HearingFailure, TheHeadlineTellsANoOutputFromAnOutputThatFailedWhilePlaying)
{
    struct Case {
        bool noOutput;
        converter::Problem problem;
    };
    for (const Case c : {Case{true, converter::Problem::NoAudio}, Case{false, converter::Problem::SoundFailed}}) {
        TempDir dir;
        WriteFile(dir / "s.txt", "o4cde");
        converter::Status status(true);
        Heard h;
        h.session.status = &status;
        h.session.play = [&c](converter::SampleStream&, const std::atomic<bool>&, converter::PlayFailure& failure,
                              const converter::PlayProgress&) {
            failure.noOutput = c.noOutput;
            failure.why = converter::Message::Utf8("device gone");
            return false;
        };
        converter::Task task;
        task.textPath = dir / "s.txt";
        task.play = true;
        converter::ConvertText(task, h.session);
        const auto failures = status.Get().failures;
        ASSERT_EQ(failures.size(), 1u) << c.noOutput;
        EXPECT_EQ(failures[0].problem, c.problem);
        // A sound that fails stops the files too: no MLD file is written
        // once it has (and the WAV file is made only when the library was
        // done before the sound could fail).
        EXPECT_FALSE(std::filesystem::exists(dir / "s.mld"));
    }
}
