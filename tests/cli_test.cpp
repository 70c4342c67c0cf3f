// The converter's command line, its exit statuses, and the checks of a
// conversion: the WAV file held against the text's notes, the reasons of
// failures, the files it refuses to overwrite.
#include <gtest/gtest.h>

#include <algorithm>

#include <csignal>
#include <optional>
#include <set>
#include <thread>

#include "converter/core/cli.h"
#include "converter/core/convert.h"
#include "tests/mfi_reader.h"
#include "mml/mml_reader.h"
#include "tests/program_run.h"
#include "tests/test_util.h"
#include "library/stereo_merge.h"
#include "library/tone_generator.h"
#include "library/voice_samples.h"
#include "library/wav_writer.h"

namespace {

using namespace testutil;
using converter::Command;

TEST(CommandLine, BothForms)
{
    const std::set<std::string> files = {"a.txt", "b.txt", "c.txt", "-dash.txt"};
    auto exists = [&](const std::string& p) { return files.count(p) > 0; };
    struct Case {
        std::vector<std::string> args;
        Command::Kind kind;
        std::vector<std::string> paths;
        std::string title, author;
        bool play, mld, midi, quiet;
    } cases[] = {
        // The standard form.
        {{"--midi", "-q", "a.txt", "b.txt"}, Command::Kind::Convert, {"a.txt", "b.txt"}, "", "", false, true, true, true},
        {{"-t", "T", "-a", "A B", "-p", "a.txt"}, Command::Kind::Convert, {"a.txt"}, "T", "A B", true, true, false, false},
        {{"--title=T", "--author", "A", "--play", "--no-mld", "a.txt"}, Command::Kind::Convert, {"a.txt"}, "T", "A", true, false, false, false},
        {{"-q", "a.txt", "--midi"}, Command::Kind::Convert, {"a.txt"}, "", "", false, true, true, true},
        {{"-q", "--", "--midi", "-x"}, Command::Kind::Convert, {"--midi", "-x"}, "", "", false, true, false, true},
        {{"--help"}, Command::Kind::Help, {}, "", "", false, true, false, false},
        {{"-h", "a.txt"}, Command::Kind::Help, {}, "", "", false, true, false, false},
        {{"--version"}, Command::Kind::Version, {}, "", "", false, true, false, false},
        {{"--bogus", "a.txt"}, Command::Kind::Usage, {}, "", "", false, true, false, false},
        {{"-x"}, Command::Kind::Usage, {}, "", "", false, true, false, false},
        {{"a.txt", "-t"}, Command::Kind::Convert, {"a.txt"}, "-t", "", false, true, false, false},
        {{"-q", "a.txt", "-t"}, Command::Kind::Usage, {}, "", "", false, true, false, false},
        {{"-q"}, Command::Kind::Usage, {}, "", "", false, true, false, false},
        // The editor's words: a first word that is a file, whatever it begins with.
        {{"-dash.txt", "T"}, Command::Kind::Convert, {"-dash.txt"}, "T", "", false, true, false, false},
        {{"a.txt", "My", "Song", "Me", "/p"}, Command::Kind::Convert, {"a.txt"}, "My", "Song Me", true, true, false, false},
        {{"a.txt", "b.txt", "c.txt"}, Command::Kind::Convert, {"a.txt"}, "b.txt", "c.txt", false, true, false, false},
        // Play offsets: one reading for "--from=" and "/p:", garbage refused by both.
        {{"-p", "--from=12", "a.txt"}, Command::Kind::Convert, {"a.txt"}, "", "", true, true, false, false},
        {{"a.txt", "T", "A", "/p:12"}, Command::Kind::Convert, {"a.txt"}, "T", "A", true, true, false, false},
        {{"-p", "--from=xyz", "a.txt"}, Command::Kind::Usage, {}, "", "", false, true, false, false},
        {{"a.txt", "T", "A", "/p:xyz"}, Command::Kind::Usage, {}, "", "", false, true, false, false},
        {{"a.txt", "T", "A", "/p:-3"}, Command::Kind::Usage, {}, "", "", false, true, false, false},
        {{"-p", "--from=-3", "a.txt"}, Command::Kind::Usage, {}, "", "", false, true, false, false},
        // An offset without playing is a mistake, not ignored.
        {{"--from=10", "a.txt"}, Command::Kind::Usage, {}, "", "", false, true, false, false},
        // A tone is played alone: a file with it is a mistake.
        {{"--tone=c", "a.txt"}, Command::Kind::Usage, {}, "", "", false, true, false, false},
        {{"-q", "a.txt", "--tone=c"}, Command::Kind::Usage, {}, "", "", false, true, false, false},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& a : c.args) shown += a + " ";
        SCOPED_TRACE(shown);
        const Command command = converter::ParseCommandLine(c.args, exists);
        EXPECT_EQ(command.kind, c.kind);
        EXPECT_EQ(command.error.empty(), c.kind != Command::Kind::Usage) << command.error.Said();
        ASSERT_EQ(command.tasks.size(), c.paths.size());
        for (std::size_t i = 0; i < c.paths.size(); ++i) {
            const auto& t = command.tasks[i];
            EXPECT_EQ(t.textPath, c.paths[i]);
            EXPECT_EQ(t.title, c.title);
            EXPECT_EQ(t.author, c.author);
            EXPECT_EQ(t.play, c.play);
            EXPECT_EQ(t.mld, c.mld);
            EXPECT_EQ(t.midi, c.midi);
            EXPECT_EQ(t.quiet, c.quiet);
            const bool from12 = std::any_of(c.args.begin(), c.args.end(), [](const std::string& a) { return a.ends_with(":12") || a.ends_with("=12"); });
            EXPECT_EQ(t.playFrom, from12 ? std::optional<std::size_t>(12) : std::nullopt);
        }
    }
    EXPECT_EQ(converter::ParseCommandLine({"--bogus"}, exists).error.Said(), "unknown option \"--bogus\"");
    EXPECT_EQ(converter::ParseCommandLine({"--midi=1", "a.txt"}, exists).error.Said(), "the option \"--midi=1\" takes no value");
    EXPECT_EQ(converter::ParseCommandLine({"-x"}, exists).error.Said(), "unknown option \"-x\"");
    EXPECT_EQ(converter::ParseCommandLine({"-q", "-t"}, exists).error.Said(), "the option \"-t\" needs a value");
    EXPECT_EQ(converter::ParseCommandLine({"-q"}, exists).error.Said(), "no text file given");
    EXPECT_EQ(converter::ParseCommandLine({"a.txt", "T", "A", "/p:xyz"}, exists).error.Said(),
              "the play word \"/p:xyz\" needs a byte offset, not \"xyz\"");
    EXPECT_EQ(converter::ParseCommandLine({"--tone=c", "a.txt"}, exists).error.Said(),
              "the option \"--tone\" plays a tone alone and takes no text file, not \"a.txt\"");

    // Words that look meant for the standard form: converted as told, with a hint.
    auto notes = converter::ParseCommandLine({"a.txt", "b.txt", "c.txt"}, exists).notes;
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].Said().find("pelmo -- a.txt b.txt c.txt"), std::string::npos) << notes[0].Said();
    notes = converter::ParseCommandLine({"a.txt", "--midi"}, exists).notes;
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].Said().find("pelmo --midi a.txt"), std::string::npos) << notes[0].Said();
    EXPECT_TRUE(converter::ParseCommandLine({"a.txt", "Title", "b.txt"}, exists).notes.empty());

    // Words that name a file read one way and another file read another way
    // are refused, never resolved to either.
    auto twoWays = [](const std::string& p) { return p == "my" || p == "my song.txt"; };
    const Command both = converter::ParseCommandLine({"my", "song.txt", "T"}, twoWays);
    EXPECT_EQ(both.kind, Command::Kind::Usage);
    EXPECT_NE(both.error.Said().find("\"my\" and \"my song.txt\""), std::string::npos) << both.error.Said();
    // With the Windows line the path keeps its run of blanks.
    auto windows = [](const std::string& p) { return p == "C:\\my  tools\\a.txt"; };
    const Command line = converter::ParseCommandLine({"C:\\my", "tools\\a.txt", "T", "A", "/p"}, windows,
                                                     " C:\\my  tools\\a.txt T A /p");
    ASSERT_EQ(line.tasks.size(), 1u);
    EXPECT_EQ(line.tasks[0].textPath, "C:\\my  tools\\a.txt");
    EXPECT_EQ(line.tasks[0].author, "A");
    EXPECT_TRUE(line.tasks[0].play);
}

// The player window: chosen by option, else shown where there is no
// terminal but a display; the editor's words take no option.
TEST(CommandLine, WindowOrNot)
{
    auto exists = [](const std::string& p) { return p == "a.txt"; };
    struct Case {
        std::vector<std::string> args;
        std::optional<bool> window;
        bool terminal, display, shown;
    } cases[] = {
        {{"a.txt", "T", "A", "/p"}, std::nullopt, false, true, true},  // as the editor starts it
        {{"a.txt", "T", "A", "/p"}, std::nullopt, true, true, false},
        {{"a.txt", "--window"}, std::nullopt, true, true, false},      // a word of the author
        {{"--window", "a.txt"}, true, true, true, true},
        {{"--window", "a.txt"}, true, false, false, false},             // nowhere to show it
        {{"--no-window", "-p", "a.txt"}, false, false, true, false},
        {{"--window", "--no-window", "a.txt"}, false, false, true, false},
        {{"--window", "--bogus"}, std::nullopt, true, true, true},      // the failure in a box
        {{"--window", "--help"}, true, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const Command command = converter::ParseCommandLine(c.args, exists);
        if (command.kind != Command::Kind::Usage) {
            EXPECT_EQ(command.window, c.window);
        }
        EXPECT_EQ(converter::ShowsWindow(command, c.terminal, c.display), c.shown);
    }
}

Ran Pelmo(const std::vector<std::string>& args, const std::string& dir, rlim_t fileSizeLimit = 0)
{
    std::vector<std::string> argv = {PELMO_CONVERTER_FILE};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv, dir, {}, fileSizeLimit);
}

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST(CommandLine, HelpVersionAndExitStatuses)
{
    TempDir dir;
    Ran r = Pelmo({"--version"}, dir.path().string());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "pelmo " PELMO_VERSION "\n");

    r = Pelmo({"--help"}, dir.path().string());
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(Has(r.out, "Usage: pelmo [OPTION]... FILE...")) << r.out;
    EXPECT_TRUE(Has(r.out, "pelmo FILE [TITLE [AUTHOR...]] [/p]")) << r.out;
    EXPECT_TRUE(Has(r.out, "Exit status:")) << r.out;
    EXPECT_EQ(r.err, "");

    r = Pelmo({"--bogus"}, dir.path().string());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "pelmo: unknown option \"--bogus\"\npelmo: Try \"pelmo --help\" for more information.\n");
    EXPECT_EQ(Pelmo({}, dir.path().string()).status, 2);

    // Several files: the failed one is reported, the others are converted.
    WriteFile(dir / "a.txt", "cde");
    WriteFile(dir / "c.txt", "c=e");
    r = Pelmo({"--midi", "a.txt", "missing.txt", "c.txt"}, dir.path().string());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "pelmo: cannot open \"" + dir / "missing.txt" + "\": No such file or directory\n");
    for (const char* f : {"a.wav", "a.mld", "a.mid", "c.wav", "c.mld", "c.mid"}) EXPECT_TRUE(Exists(dir / f)) << f;
    EXPECT_TRUE(Has(r.out, dir / "c.wav" + ": stereo, 8-bit, 11025 Hz, 0.63 s\n")) << r.out;
    EXPECT_TRUE(Has(r.out, dir / "c.mid" + ": 2 voices, 2 notes\n")) << r.out;

    // Quiet and without an MLD file.
    WriteFile(dir / "d.txt", "cde");
    r = Pelmo({"-q", "--no-mld", "d.txt"}, dir.path().string());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_TRUE(Exists(dir / "d.wav"));
    EXPECT_FALSE(Exists(dir / "d.mld"));

    // The editor's words, several files given: converted as before, with a hint.
    r = Pelmo({"a.txt", "c.txt", "d.txt"}, dir.path().string());
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(Has(r.err, "pelmo -- a.txt c.txt d.txt")) << r.err;
}

// A stop by Ctrl+C or SIGTERM during the conversion ends the job and exits
// with 128 + the signal.
TEST(CommandLine, SignalDuringConversion)
{
    for (int signal : {SIGINT, SIGTERM}) {
        TempDir dir;
        WriteFile(dir / "long.txt", "m001t100" + std::string(200, 'c'));  // 3.5 hours
        const pid_t pid = fork();
        if (pid == 0) {
            execl(PELMO_CONVERTER_FILE, PELMO_CONVERTER_FILE, (dir / "long.txt").c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // The library's working file shows the job under way.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int status = 0;
        bool running = true;
        while (!Exists(dir / "long.dat") && std::chrono::steady_clock::now() < deadline &&
               (running = waitpid(pid, &status, WNOHANG) == 0))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(running && waitpid(pid, &status, WNOHANG) == 0) << "the conversion ended before it could be stopped";
        kill(pid, signal);
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
        EXPECT_FALSE(Exists(dir / "long.mld"));
    }
}

// Nothing the converter writes takes the text's own name.
TEST(CommandLine, RefusesToWriteOverTheText)
{
    TempDir dir;
    WriteFile(dir / "song.mld", "cde");
    WriteFile(dir / "Tune.MID", "cde");
    Ran r = Pelmo({"song.mld", "T", "A"}, dir.path().string());
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err, "refused")) << r.err;
    r = Pelmo({"--midi", "Tune.MID"}, dir.path().string());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(ReadFile(dir / "song.mld"), Bytes({'c', 'd', 'e'}));
    EXPECT_EQ(ReadFile(dir / "Tune.MID"), Bytes({'c', 'd', 'e'}));
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"Tune.MID", "song.mld"}));
    // Without --midi a ".mid" text is converted.
    r = Pelmo({"--no-mld", "Tune.MID"}, dir.path().string());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir / "Tune.MID"), Bytes({'c', 'd', 'e'}));
}

// A WAV file short of the text's notes is a failure that says what went
// wrong and why.
TEST(CommandLine, WavHeldAgainstTheNotes)
{
    struct Case {
        const char* name;
        std::function<void(const TempDir&)> setUp;
        const char* text;
        rlim_t fileSizeLimit;
        std::vector<std::string> said;
    } cases[] = {
        {"a folder in the second voice's way", [](const TempDir& d) { std::filesystem::create_directory(d.path() / "zowavS.wav"); },
         "two.txt", 0,
         {"no WAV file was made: ", "two.wav (the second voice could not be made: ", "zowavS.wav\" is no regular file"}},
        {"a text named like the merge's working file", [](const TempDir&) {}, "zoplus.txt", 0,
         {"zoplus.wav (the second voice could not be made", "working file of the same name"}},
        // The first voice's 20 673 samples fit, the second voice's 41 346 do
        // not: no WAV file of one voice is left.
        {"the disk full during the second voice", [](const TempDir&) {}, "two.txt", 30000,
         {"no WAV file was made: ", "two.wav (the second voice could not be made: cannot write ", "zowavS.dat\": File too large)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.setUp(dir);
        WriteFile(dir / c.text, "cde=gabcde");
        const Ran r = Pelmo({c.text, "T", "A"}, dir.path().string(), c.fileSizeLimit);
        EXPECT_EQ(r.status, 1);
        for (const auto& part : c.said) EXPECT_TRUE(Has(r.err, part)) << r.err;
        // The MLD file holds every note all the same.
        const std::string mld = dir / (std::string(c.text).substr(0, std::string(c.text).size() - 4) + ".mld");
        EXPECT_EQ(mfi::Read(ReadFile(mld)).notes.size(), 9u);
    }
}

// Forty thousand bytes of title and of author still give a sound MLD file.
TEST(CommandLine, OverlongTitleAndAuthor)
{
    TempDir dir;
    WriteFile(dir / "s.txt", "cde");
    const Ran r = Pelmo({"s.txt", std::string(40000, 'T'), std::string(40000, 'A')}, dir.path().string());
    EXPECT_EQ(r.status, 0) << r.err;
    const mfi::File f = mfi::Read(ReadFile(dir / "s.mld"));
    EXPECT_EQ(f.error, "");
    EXPECT_EQ(f.title.size() + f.author.size(), 0xFFFFu - 40);
    EXPECT_EQ(f.notes.size(), 3u);
}

struct Conversion {
    std::vector<std::string> said, complaints;
    converter::Outcome outcome;
};

// One text converted in this process, by the library linked into the tests.
Conversion ConvertHere(const converter::Task& task, converter::Status* status = nullptr)
{
    static const std::atomic<bool> never{false};
    Conversion c;
    converter::Session s;
    s.status = status;
    s.stop = &never;
    s.say = [&](const std::string& line) { c.said.push_back(line); };
    s.complain = [&](const std::string& line) { c.complaints.push_back(line); };
    c.outcome = converter::ConvertText(task, s);
    return c;
}

// A text longer than a WAV file can hold is refused before anything is
// made, with the figures: no WAV file, no MLD file.  The WAV file's limit is
// lowered to a second here.
TEST(Conversion, TextLongerThanAWavFileCanHold)
{
    TempDir dir;
    WriteFile(dir / "long.txt", "m100t048" + std::string(10, 'c'));  // 10 notes of 0.3 s
    converter::Task task;
    task.textPath = dir / "long.txt";
    task.wavDataLimit = 11025;
    converter::Status status(true);
    const Conversion c = ConvertHere(task, &status);
    EXPECT_EQ(c.outcome, converter::Outcome::Failed);
    ASSERT_EQ(c.complaints.size(), 1u);
    EXPECT_TRUE(Has(c.complaints[0], "the text is 3.00 s long, longer than a WAV file can hold")) << c.complaints[0];
    const converter::Snapshot s = status.Get();
    ASSERT_EQ(s.failures.size(), 1u);
    EXPECT_EQ(s.failures[0].problem, converter::Problem::TooLong);
    // The window's reason, in Japanese with the figures.
    EXPECT_EQ(s.failures[0].reason.Japanese(), "曲の長さは3.00秒、WAVファイルに入るのは1.00秒までです");
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"long.txt"});
}

TEST(Conversion, WavAgainstTheVoices)
{
    auto wav = [](int channels, std::uint32_t dataBytes) {
        formats::WavInfo w;
        w.channels = channels;
        w.rate = 11025;
        w.bits = 8;
        w.dataBytes = dataBytes;
        return w;
    };
    // The text of the report: 3220 notes of 62.5 s, 201 250 s in all.
    const std::string text = "m001t100" + std::string(3220, 'c');
    const auto melody = pelmo::ReadMelody(Bytes(text.begin(), text.end()));
    std::int64_t frames = 0;
    for (const auto& t : melody.voices[0])
        frames += pelmo::SampleCount(11025, t.lengthMs);
    EXPECT_EQ(frames, 2218779640);
    struct Case {
        formats::WavInfo w;
        int voices;
        std::int64_t frames;
        std::string said;
    } cases[] = {
        {wav(1, 2147483611), 1, frames,
         "the WAV holds the first 194 783 s of 201 250 s: the text is longer than a WAV file can hold (194 783 s)"},
        {wav(2, 2147483610), 2, frames,
         "the WAV holds the first 97 392 s of 201 250 s: the text is longer than a WAV file can hold (97 392 s of two voices)"},
        {wav(1, 20736), 2, 20736, "the second voice could not be made; the WAV holds the first voice only"},
        {wav(2, 41472), 1, 20736, "the WAV holds 2 channels where the text has 1 voice"},
        {wav(1, 20735), 1, 20736, "the WAV holds the first 20735 samples of 20736 samples"},
        {wav(1, 30000), 1, 20736, "the WAV holds 2.72 s, more than the 1.88 s of the text"},
        {wav(2, 41472), 2, 20736, ""},
        {wav(1, 0), 1, 0, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(converter::CompareWav(c.w, c.voices, c.frames).Said(), c.said);
}

}  // namespace

namespace {

// What a window would show of a conversion: the files made, or each failure
// with its kind, file and reason.
TEST(Conversion, ReportsToTheWindow)
{
    TempDir dir;
    WriteFile(dir / "two.txt", "cde=gabcde");
    converter::Task task;
    task.textPath = dir / "two.txt";
    task.title = "曲";
    {
        converter::Status status(true);
        ASSERT_EQ(ConvertHere(task, &status).outcome, converter::Outcome::Converted);
        const converter::Snapshot s = status.Get();
        EXPECT_EQ(s.phase, converter::Phase::Made);
        EXPECT_EQ(s.title, "曲");
        EXPECT_EQ(s.wavPath, dir / "two.wav");
        EXPECT_EQ(s.converted, 1.0);
        EXPECT_TRUE(s.failures.empty());
        EXPECT_EQ(s.made.wav, dir / "two.wav");
        EXPECT_EQ(s.made.channels, 2);
        EXPECT_EQ(s.made.wavBytes, static_cast<std::int64_t>(ReadFile(dir / "two.wav").size()));
        EXPECT_EQ(s.made.mld, dir / "two.mld");
        EXPECT_EQ(s.made.voices, 2);
        EXPECT_EQ(s.made.notes, 9u);
        EXPECT_EQ(s.made.mldBytes, static_cast<std::int64_t>(ReadFile(dir / "two.mld").size()));
    }

    using converter::Problem;
    struct Case {
        const char* name;
        std::function<void()> setUp;
        std::string text;
        std::vector<Problem> problems;
        std::string path, reason;  // of the first failure; the reason in part
    } cases[] = {
        {"refused name", [&] { WriteFile(dir / "x.wav", "c"); }, "x.wav", {Problem::RefusedName}, dir / "x.wav", ""},
        {"missing", [] {}, "none.txt", {Problem::NoSuchFile}, dir / "none.txt", "No such file"},
        {"second voice", [&] { std::filesystem::create_directory(dir.path() / "zowavS.wav"); }, "two.txt",
         {Problem::SecondVoice}, dir / "two.wav", "the second voice could not be made"},
        // Refused before anything is written.
        {"folders at the WAV and MLD files",
         [&] {
             std::filesystem::remove(dir.path() / "zowavS.wav");
             std::filesystem::remove(dir.path() / "two.wav");
             std::filesystem::remove(dir.path() / "two.mld");
             std::filesystem::create_directory(dir.path() / "two.wav");
             std::filesystem::create_directory(dir.path() / "two.mld");
         },
         "two.txt", {Problem::RefusedName}, dir / "two.wav", "no regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp();
        task.textPath = dir / c.text;
        converter::Status status(true);
        EXPECT_EQ(ConvertHere(task, &status).outcome, converter::Outcome::Failed);
        const converter::Snapshot s = status.Get();
        EXPECT_EQ(s.phase, converter::Phase::Failed);
        ASSERT_EQ(s.failures.size(), c.problems.size());
        for (std::size_t i = 0; i < c.problems.size(); ++i) EXPECT_EQ(s.failures[i].problem, c.problems[i]) << i;
        EXPECT_EQ(s.failures[0].path, c.path);
        EXPECT_TRUE(Has(s.failures[0].reason.Said(), c.reason)) << s.failures[0].reason.Said();
    }
}

}  // namespace
