// The channel from a player to the editor that started it: the lines it
// carries, the pipe's safety on both ends, the player's sounding notes as
// byte ranges of the text, the note under a click in the roll, and the
// editor's reading of it all against a text typed into meanwhile.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include "converter/core/editor_link.h"
#include "platform/channel.h"
#include "platform/process.h"
#include "formats/player_link.h"
#include "editor/core/playerfollower.h"
#include "converter/core/roll.h"
#include "tests/test_util.h"

namespace {

using formats::link::ByteRange;
using formats::link::Message;
namespace link = formats::link;
using namespace testutil;

TEST(PlayerLinkLines, ParsedAsTheyAreFormatted)
{
    struct Case {
        const char* line;
        std::optional<Message> message;
    };
    const Case cases[] = {
        {"notes 12-14 none", link::Notes({ByteRange{12, 14}, std::nullopt})},
        {"notes none 3-4", link::Notes({std::nullopt, ByteRange{3, 4}})},
        {"notes 0-1", link::Notes({ByteRange{0, 1}})},
        {"ended", link::Ended()},
        {"ended\r", link::Ended()},
        {"caret 0", link::Caret(0)},
        {"caret 123456", link::Caret(123456)},
        {"play from 7", link::PlayFrom(7)},
        // No message: these are dropped, whatever sent them.
        {"", std::nullopt},
        {"notes", std::nullopt},
        {"notes 1-2 3-4 5-6", std::nullopt},
        {"notes 4-3", std::nullopt},
        {"notes 1-", std::nullopt},
        {"notes -1-2", std::nullopt},
        {"notes 1-2  none", std::nullopt},
        {"caret", std::nullopt},
        {"caret -1", std::nullopt},
        {"caret 1x", std::nullopt},
        {"caret 99999999999999999999", std::nullopt},
        {"caret 1 2", std::nullopt},
        {"play 7", std::nullopt},
        {"play from", std::nullopt},
        {"ENDED", std::nullopt},
        {"open /etc/passwd", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(link::Parse(c.line), c.message) << c.line;
        if (c.message && std::string(c.line).back() != '\r') {
            EXPECT_EQ(link::Format(*c.message), std::string(c.line) + "\n");
        }
    }
}

TEST(PlayerLinkLines, CutIntoLinesWhereverTheBytesBreak)
{
    link::LineReader reader;
    EXPECT_TRUE(reader.Add("notes 1-").empty());
    EXPECT_EQ(reader.Add("2 none\nended\nca"), (std::vector<Message>{link::Notes({ByteRange{1, 2}, std::nullopt}), link::Ended()}));
    // A line too long to be a message is dropped whole, even in pieces, and
    // the next line is read again.
    EXPECT_TRUE(reader.Add("ret 5" + std::string(150, '5')).empty());
    EXPECT_TRUE(reader.Add(std::string(100, '5')).empty());
    EXPECT_EQ(reader.Add("\ncaret 5\n"), std::vector<Message>{link::Caret(5)});
}

// The variable as a started program finds it.
class Inherited : public ::testing::Test {
protected:
    void TearDown() override { unsetenv(platform::kChannelVariable); }
    static bool CloseOnExec(int fd) { return (fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0; }
};

TEST_F(Inherited, OnlyTheWriteEndOfAPipeIsTaken)
{
    TempDir dir;
    WriteFile(dir / "file", "x");
    const int file = open((dir / "file").c_str(), O_WRONLY);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    struct Case {
        std::string value;
        bool taken;
    };
    const Case cases[] = {
        {"", false},
        {"x", false},
        {"-1", false},
        {std::to_string(ends[1]) + " ", false},
        {"1", false},  // standard output, whatever it is
        {std::to_string(file), false},
        {std::to_string(ends[0]), false},
        {"999", false},  // not open
        {std::to_string(ends[1]), true},
    };
    for (const Case& c : cases) {
        setenv(platform::kChannelVariable, c.value.c_str(), 1);
        auto writer = platform::ChannelWriter::TakeInherited();
        EXPECT_EQ(writer != nullptr, c.taken) << c.value;
        // Cleared either way: nothing started from here on finds it.
        EXPECT_EQ(std::getenv(platform::kChannelVariable), nullptr) << c.value;
        if (writer) {
            EXPECT_TRUE(CloseOnExec(ends[1]));
            EXPECT_NE(fcntl(ends[1], F_GETFL) & O_NONBLOCK, 0);
            EXPECT_TRUE(writer->Send("ended\n"));
        }
    }
    // What was refused is left open as it was.
    EXPECT_NE(fcntl(file, F_GETFD), -1);
    EXPECT_FALSE(CloseOnExec(file));
    char got[16] = {};
    EXPECT_EQ(read(ends[0], got, sizeof got), 6);
    close(ends[0]);
    close(file);
}

// A pipe that is also a standard stream (started as "3>&1 | ...") is no
// channel, whatever its number: notes would be mixed into the output, and
// making it non-blocking would cut what the program writes there.
TEST_F(Inherited, APipeThatIsAlsoAStandardStreamIsNotTaken)
{
    for (int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        const pid_t child = fork();
        if (child == 0) {
            // The write end as the stream and as descriptor 7, one pipe.
            dup2(ends[1], stream);
            dup2(ends[1], 7);
            setenv(platform::kChannelVariable, "7", 1);
            const bool taken = platform::ChannelWriter::TakeInherited() != nullptr;
            const bool blocking = (fcntl(stream, F_GETFL) & O_NONBLOCK) == 0;
            _exit(!taken && blocking ? 0 : 1);
        }
        close(ends[1]);
        int status = -1;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "stream " << stream;
        close(ends[0]);
    }
}

TEST_F(Inherited, WithoutTheVariableThereIsNoChannel)
{
    unsetenv(platform::kChannelVariable);
    EXPECT_EQ(platform::ChannelWriter::TakeInherited(), nullptr);
}

TEST(ChannelWriter, AFullPipeOrAGoneReaderDropsTheLineAndHarmsNothing)
{
    platform::TestPipe pipe = platform::MakeTestPipe();
    auto writer = platform::ChannelWriter::Adopt(pipe.writeEnd);
    // Nobody reads: the pipe fills, and then a line is dropped at once.
    const std::string line = link::Format(link::Caret(12345));
    std::size_t sent = 0;
    while (writer->Send(line) && sent < 1'000'000) ++sent;
    EXPECT_LT(sent, 1'000'000u);
    EXPECT_FALSE(writer->Send(line));
    std::string got;
    EXPECT_EQ(pipe.reader.ReadSome(got), platform::ChannelReader::Read::Data);
    EXPECT_EQ(got.substr(0, line.size()), line);

    // The editor has gone: the write fails, no SIGPIPE ends the program or
    // is left waiting for it.
    pipe.reader.Close();
    EXPECT_FALSE(writer->Send(line));
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
}

TEST(ChannelReader, TellsTheEndOnceTheWriterHasGone)
{
    platform::TestPipe pipe = platform::MakeTestPipe();
    std::string got;
    EXPECT_EQ(pipe.reader.ReadSome(got), platform::ChannelReader::Read::Nothing);
    { auto writer = platform::ChannelWriter::Adopt(pipe.writeEnd); }
    EXPECT_EQ(pipe.reader.ReadSome(got), platform::ChannelReader::Read::Ended);
}

// Reads the reader until it ends (bounded).
std::string ReadToEnd(platform::ChannelReader& reader)
{
    std::string all;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
        const auto read = reader.ReadSome(all);
        if (read == platform::ChannelReader::Read::Ended) break;
        if (read == platform::ChannelReader::Read::Nothing) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return all;
}

TEST(StartProgramWithChannel, TheProgramFindsItsChannelAndItsWordsAsGiven)
{
    // A variable of the editor's own is no channel for the program: it
    // finds the one made for it.
    setenv(platform::kChannelVariable, "7", 1);
    const std::string fd = std::string("$") + platform::kChannelVariable;
    platform::ChannelReader reader = platform::StartProgramWithChannel(
        "sh", {"-c", "test -p /dev/fd/" + fd + " && echo \"$1|$2\" >&" + fd, "sh", "two words", "/p"});
    unsetenv(platform::kChannelVariable);
    EXPECT_EQ(ReadToEnd(reader), "two words|/p\n");
}

TEST(StartProgramWithChannel, OtherProgramsNeverSeeAChannel)
{
    TempDir dir;
    setenv(platform::kChannelVariable, "3", 1);
    std::promise<void> ended;
    platform::StartProgram("sh", {"-c", "echo \"[$" + std::string(platform::kChannelVariable) + "]\" > " + dir / "seen"},
                           std::function<void(bool, int)>(
                           [&](bool, int) { ended.set_value(); }));
    unsetenv(platform::kChannelVariable);
    ASSERT_EQ(ended.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    const Bytes seen = ReadFile(dir / "seen");
    EXPECT_EQ(std::string(seen.begin(), seen.end()), "[]\n");
}

std::shared_ptr<const converter::roll::Score> ScoreOf(const std::string& text)
{
    pelmo::MemorySource source(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    return std::make_shared<const converter::roll::Score>(converter::roll::ReadScore(source));
}

// A beat at tempo 50 is 0.6 s.
constexpr std::int64_t kBeat = 6615;

TEST(SoundingRanges, TheLetterWithItsAccidentalForEachVoice)
{
    // Voice 1: c, +d (the accidental apart from its letter), a rest, -e.
    // Voice 2: +f then nothing.
    const auto score = ScoreOf("t048c+ dr-e=t048+f");
    struct Case {
        std::int64_t at;
        std::vector<std::optional<ByteRange>> ranges;
    };
    const Case cases[] = {
        {0, {ByteRange{4, 5}, ByteRange{16, 18}}},
        {kBeat - 1, {ByteRange{4, 5}, ByteRange{16, 18}}},
        {kBeat, {ByteRange{5, 8}, std::nullopt}},
        {2 * kBeat, {std::nullopt, std::nullopt}},
        {3 * kBeat + 10, {ByteRange{9, 11}, std::nullopt}},
    };
    for (const Case& c : cases) {
        converter::roll::Moment m{score, true, c.at};
        EXPECT_EQ(converter::SoundingRanges(m), c.ranges) << c.at;
    }
    EXPECT_TRUE(converter::SoundingRanges({score, false, 0}).empty());
}

TEST(EditorLink, SendsTheNotesWhenTheyChangeAndTheEnd)
{
    platform::TestPipe pipe = platform::MakeTestPipe();
    converter::EditorLink editor(platform::ChannelWriter::Adopt(pipe.writeEnd));
    const auto score = ScoreOf("t048cd");
    for (std::int64_t at : {std::int64_t{0}, std::int64_t{100}, kBeat, kBeat + 5}) editor.Follow({score, true, at});
    editor.Ended();
    editor.Chosen(4, false);
    editor.Chosen(5, true);
    // Notes sound again after the end: told again.
    editor.Follow({score, true, kBeat});
    std::string got;
    pipe.reader.ReadSome(got);
    EXPECT_EQ(got, "notes 4-5\nnotes 5-6\nended\ncaret 4\nplay from 5\nnotes 5-6\n");
}

TEST(RollNoteAt, TheNoteUnderAClickOrJustBesideIt)
{
    using namespace converter::roll;
    const Moment m{ScoreOf("t048cdeg=t048gfdc"), false, 0};
    const Area area{440, 240, 13};
    const Frame f = Layout(m, area);
    // Every bar is its own note here: a click in its middle finds it.
    ASSERT_EQ(f.bars.size(), 8u);
    const std::size_t letters[] = {4, 5, 6, 7, 13, 14, 15, 16};
    for (std::size_t i = 0; i < f.bars.size(); ++i) {
        const Rect& r = f.bars[i].rect;
        const auto hit = NoteAt(m, area, r.x + r.width / 2, r.y + r.height / 2);
        ASSERT_TRUE(hit) << i;
        EXPECT_EQ(hit->note->letter, letters[i]) << i;
        EXPECT_EQ(hit->voice, i < 4 ? 0 : 1);
    }
    // The gap between the first voice's d and e hits e still.
    const Rect& e = f.bars[2].rect;
    EXPECT_TRUE(NoteAt(m, area, e.x - 1, e.y + 1));
    // Nothing in an empty row, in the names' column, or without a score.
    EXPECT_FALSE(NoteAt(m, area, e.x + 2, e.y - 3 * e.height));
    EXPECT_FALSE(NoteAt(m, area, 5, e.y + 1));
    EXPECT_FALSE(NoteAt(Moment{}, area, e.x + 2, e.y + 1));
}

// The played text "m030 c é+d" in UTF-8: "é" is two bytes (7 and 8), "+d"
// bytes 9 and 10.
std::vector<std::uint32_t> PlayedStarts()
{
    return {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11};
}

TEST(PlayerFollower, LitNotesFollowTheBytesPlayedThroughEdits)
{
    struct Edit {
        std::size_t position, removed, added;
    };
    struct Case {
        const char* what;
        std::vector<Edit> edits;
        std::vector<editor::UnitRange> lit;
    };
    // Lit: "c" (byte 5, unit 5) and "+d" (bytes 9-10, units 8-9).
    const Case cases[] = {
        {"unchanged", {}, {{5, 6}, {8, 10}}},
        {"typed before both", {{0, 0, 2}}, {{7, 8}, {10, 12}}},
        {"typed right before the letter", {{5, 0, 1}}, {{6, 7}, {9, 11}}},
        {"typed right after it", {{6, 0, 1}}, {{5, 6}, {9, 11}}},
        {"typed between accidental and letter", {{9, 0, 1}}, {{5, 6}}},
        {"the letter replaced", {{5, 1, 1}}, {{8, 10}}},
        {"the accidental taken away", {{8, 1, 0}}, {{5, 6}}},
        {"text behind removed", {{10, 1, 0}}, {{5, 6}, {8, 10}}},
        {"two edits", {{0, 4, 0}, {0, 0, 1}}, {{2, 3}, {5, 7}}},
    };
    for (const Case& c : cases) {
        editor::PlayerFollower f(PlayedStarts());
        for (const Edit& e : c.edits) f.Edited(e.position, e.removed, e.added);
        const auto requests = f.Add("notes 5-6 9-11\n");
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].kind, editor::PlayerRequest::Kind::Light);
        EXPECT_EQ(requests[0].ranges, c.lit) << c.what;
        EXPECT_EQ(f.Lit(), c.lit) << c.what;
    }
}

TEST(PlayerFollower, TheLightGoesOutWithTheEndOrAnEditOfTheNote)
{
    editor::PlayerFollower f(PlayedStarts());
    f.Add("notes 5-6 none\n");
    f.Edited(5, 1, 0);
    EXPECT_TRUE(f.Lit().empty());
    f.Add("notes 9-11\n");
    EXPECT_EQ(f.Lit().size(), 1u);
    const auto ended = f.Add("ended\n");
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_TRUE(ended[0].ranges.empty());
    EXPECT_TRUE(f.Lit().empty());
    // Past the text's end, or a line that is no message: nothing lit.
    EXPECT_TRUE(f.Add("notes 50-51\nnotes 5-6 x\n")[0].ranges.empty());
}

TEST(PlayerFollower, ACaretOrAPlayFromGoesToTheNoteInTheTextNow)
{
    struct Case {
        const char* message;
        std::size_t removedAt, removed, added;
        editor::PlayerRequest::Kind kind;
        std::size_t position;
    };
    using Kind = editor::PlayerRequest::Kind;
    const Case cases[] = {
        {"caret 5\n", 0, 0, 0, Kind::Caret, 5},
        {"caret 10\n", 0, 0, 0, Kind::Caret, 9},
        {"caret 8\n", 0, 0, 0, Kind::Caret, 7},  // inside "é": its start
        {"play from 10\n", 0, 0, 3, Kind::PlayFrom, 12},
        {"caret 5\n", 5, 0, 1, Kind::Caret, 6},  // "X" typed before the letter
        {"caret 5\n", 3, 3, 0, Kind::Caret, 3},  // the letter taken away: where it was
        {"caret 500\n", 0, 0, 0, Kind::Caret, 10},
    };
    for (const Case& c : cases) {
        editor::PlayerFollower f(PlayedStarts());
        f.Edited(c.removedAt, c.removed, c.added);
        const auto r = f.Add(c.message);
        ASSERT_EQ(r.size(), 1u) << c.message;
        EXPECT_EQ(r[0].kind, c.kind) << c.message;
        EXPECT_EQ(r[0].position, c.position) << c.message;
    }
}

}  // namespace
