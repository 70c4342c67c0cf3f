// The converter's player window on Qt's offscreen platform, one player at a
// time for one WAV file, and F1 pressed twice in the editor.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <map>
#include <thread>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "editor/qt/editor_window.h"
#include "platform/io.h"
#include "converter/core/play.h"
#include "converter/qt/player_window.h"
#include "converter/core/roll.h"
#include "converter/qt/roll_view_qt.h"
#include "mml/mml_reader.h"
#include "tests/test_util.h"

extern char** environ;

namespace {

using namespace testutil;
using converter::Phase;
using converter::PlayerWindow;
using converter::Problem;
using converter::Snapshot;
using converter::Status;

// Waits (bounded) until done answers true.
bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(60))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The window of one job, its error boxes answered by the test.
class Window : public ::testing::Test {
protected:
    void SetUp() override
    {
        status.Update([](Snapshot& s) {
            s.title = "きらきら星";
            s.wavPath = "/music/song.wav";
        });
        window = std::make_unique<PlayerWindow>(status, stop);
        window->ShowError = [this](const QString& caption, const QString& message) {
            errors.push_back(caption + "|" + message);
        };
        QObject::connect(window.get(), &PlayerWindow::Closed, [this] { closed = true; });
        window->show();
        // The window closes no sooner than its first frame is painted.
        ASSERT_TRUE(WaitFor([this] { return window->Painted(); }, std::chrono::seconds(10)));
    }
    void Set(const std::function<void(Snapshot&)>& change)
    {
        status.Update(change);
        window->Refresh();
    }
    // The job has returned.
    void Finish(Phase phase, int exitStatus)
    {
        Set([&](Snapshot& s) {
            s.phase = phase;
            s.finished = true;
            s.exitStatus = exitStatus;
        });
    }

    Status status{true};
    std::atomic<bool> stop{false};
    std::unique_ptr<PlayerWindow> window;
    std::vector<QString> errors;
    bool closed = false;
};

TEST_F(Window, ConvertingThenPlayingThenStopped)
{
    EXPECT_EQ(window->windowTitle(), "きらきら星 - PELMO");
    EXPECT_EQ(window->Headline->text(), "準備中…");

    Set([](Snapshot& s) { s.phase = Phase::Converting; });
    EXPECT_EQ(window->Headline->text(), "WAVファイルを作成中…");
    EXPECT_EQ(window->Detail->text(), "song.wav");
    EXPECT_EQ(window->Bar->maximum(), 0);  // busy while the length is unknown
    Set([](Snapshot& s) { s.converted = 0.42; });
    EXPECT_EQ(window->Bar->maximum(), 1000);
    EXPECT_EQ(window->Bar->value(), 420);
    EXPECT_EQ(window->Time->text(), "42%");

    Set([](Snapshot& s) {
        s.phase = Phase::Playing;
        s.playedSeconds = 12.5;
        s.totalSeconds = 65;
    });
    EXPECT_EQ(window->Headline->text(), "演奏中");
    EXPECT_EQ(window->Time->text(), "0:13 / 1:05");
    EXPECT_EQ(window->Bar->value(), 192);
    EXPECT_EQ(window->Button->text(), "停止");

    window->Button->click();
    EXPECT_TRUE(stop.load());
    EXPECT_FALSE(window->Button->isEnabled());
    EXPECT_FALSE(closed);  // until the job has stopped
    Finish(Phase::Stopped, 1);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(errors.empty());
}

TEST_F(Window, ClosesWhenPlayingEnds)
{
    Set([](Snapshot& s) {
        s.play = true;
        s.phase = Phase::Playing;
    });
    EXPECT_FALSE(closed);
    Finish(Phase::Playing, 0);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(stop.load());
}

// A job that has ended by the time the window first looks (a short piece
// played while the toolkit started) leaves the window on view until its
// first frame is painted: never an unpainted, black window.
TEST(WindowFirstFrame, PaintedBeforeItCloses)
{
    Status status{true};
    std::atomic<bool> stop{false};
    PlayerWindow window(status, stop);
    bool closed = false;
    QObject::connect(&window, &PlayerWindow::Closed, [&] { closed = true; });
    status.Update([](Snapshot& s) {
        s.play = true;
        s.phase = Phase::Playing;
        s.wavPath = "/music/short.wav";
        s.playedSeconds = s.totalSeconds = 0.3;
        s.finished = true;
    });
    window.show();
    window.Refresh();
    EXPECT_FALSE(closed);
    EXPECT_EQ(window.Headline->text(), "演奏中");
    // What reaches the screen is the window's own face, not black.
    ASSERT_TRUE(WaitFor([&] { return window.Painted(); }, std::chrono::seconds(10)));
    const QImage frame = window.grab().toImage();
    const QColor face = window.palette().color(QPalette::Window);
    EXPECT_EQ(frame.pixelColor(frame.width() - 2, frame.height() / 2), face);
    ASSERT_TRUE(WaitFor([&] { return closed; }, std::chrono::seconds(10)));
}

TEST_F(Window, ClosingTheWindowStopsTheJob)
{
    Set([](Snapshot& s) { s.phase = Phase::Playing; });
    window->close();
    EXPECT_TRUE(stop.load());
    EXPECT_TRUE(closed);
}

TEST_F(Window, WhatWasMadeStaysAWhile)
{
    converter::Made made;
    made.wav = "/music/song.wav";
    made.channels = 2;
    made.seconds = 1.875;
    made.wavBytes = 41388;
    made.mld = "/music/song.mld";
    made.voices = 2;
    made.notes = 6;
    made.mldBytes = 120;
    window->CloseDelay = std::chrono::milliseconds(300);
    Set([&](Snapshot& s) {
        s.phase = Phase::Made;
        s.made = made;
    });
    Finish(Phase::Made, 0);
    EXPECT_EQ(window->Headline->text(), "作成しました");
    EXPECT_EQ(window->Detail->text(), "song.wav（ステレオ、1.9秒、40 KB）\nsong.mld（2声、6音、0.1 KB）");
    EXPECT_EQ(window->Button->text(), "閉じる");
    EXPECT_EQ(window->Time->text(), "1秒後に閉じます");
    EXPECT_FALSE(closed);
    EXPECT_TRUE(WaitFor([&] { return closed; }));
    EXPECT_FALSE(stop.load());
}

TEST_F(Window, WhatWasMadeClosesAtAClickOrAStop)
{
    for (int way = 0; way < 3; ++way) {
        status.Update([](Snapshot& s) { s = Snapshot{}; });
        stop = false;
        closed = false;
        SetUp();
        Finish(Phase::Made, 0);
        ASSERT_FALSE(closed);
        if (way == 0) window->Button->click();
        if (way == 1) QTest::mouseClick(window->Detail, Qt::LeftButton);
        if (way == 2) stop = true;  // a signal, or a newer player of the file
        window->Refresh();
        EXPECT_TRUE(closed) << way;
    }
}

TEST_F(Window, FailureShowsItsReasonInABox)
{
    status.Fail(Problem::NoAudio, "/music/song.wav", "Audio target 'x' not available");
    window->Refresh();
    EXPECT_TRUE(errors.empty());  // not before the job has ended
    Finish(Phase::Failed, 1);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0],
              "きらきら星 - PELMO|音を出せません（音声出力を開けません）。\n/music/song.wav\nAudio target 'x' not available");
    EXPECT_TRUE(closed);
}

// A failure of one file does not hide the files that follow it, and the box
// tells every failure; a stop closes the window without any box.
TEST_F(Window, EveryFailureIsToldUnlessStopped)
{
    status.Fail(Problem::CutShort, "/music/a.wav", "the WAV holds the first 1.00 s of 3.00 s");
    Set([](Snapshot& s) { s.phase = Phase::Converting; });
    EXPECT_EQ(window->Headline->text(), "WAVファイルを作成中…");
    status.Fail(Problem::FileError, "/music/b.mld", "Permission denied");
    Finish(Phase::Failed, 1);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "きらきら星 - PELMO|WAVファイルが途中までしか作成できませんでした。\n/music/a.wav\n"
                         "the WAV holds the first 1.00 s of 3.00 s\n\n"
                         "ファイルを読み書きできませんでした。\n/music/b.mld\nPermission denied");

    errors.clear();
    closed = false;
    status.Update([](Snapshot& s) { s = Snapshot{}; });
    SetUp();
    status.Fail(Problem::NoAudio, "/music/song.wav", "");
    Finish(Phase::Stopped, -1);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(errors.empty());
}

std::shared_ptr<const converter::roll::Score> ScoreOf(const std::string& text)
{
    pelmo::MemorySource source(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    return std::make_shared<const converter::roll::Score>(converter::roll::ReadScore(source));
}

QColor Q(const converter::roll::Colour& c)
{
    return QColor(c.r, c.g, c.b);
}

// The window's picture: coloured bars where the notes of each voice are, the
// background where the rests are, the sounding notes lit and the line.
TEST_F(Window, TheRollShowsTheNotesOfBothVoices)
{
    namespace roll = converter::roll;
    // First voice: c, a rest, e; second voice: g an octave up, a rest, g.
    const auto score = ScoreOf("m050 t048 c r e = o4 t048 g r g");
    Set([&](Snapshot& s) {
        s.phase = Phase::Made;
        s.score = score;
    });
    QApplication::processEvents();
    const QImage shot = window->Roll->grab().toImage();
    const roll::Frame f = window->Roll->CurrentFrame();
    ASSERT_EQ(f.bars.size(), 4u);
    const roll::Palette& c = roll::Colours();
    auto pixel = [&](int x, int y) { return shot.pixelColor(x, y); };
    for (const roll::Bar& b : f.bars) {
        const QPoint middle(b.rect.x + b.rect.width / 2, b.rect.y + b.rect.height / 2);
        EXPECT_EQ(pixel(middle.x(), middle.y()), Q(c.voice[b.voice])) << b.voice << " at " << middle.x();
    }
    // The rests: nothing of either voice in the middle quarter, in any row.
    const int restX = f.notes.x + f.notes.width * 3 / 8 + 2;
    for (int y = 0; y < shot.height(); ++y) {
        EXPECT_NE(pixel(restX, y), Q(c.voice[0])) << y;
        EXPECT_NE(pixel(restX, y), Q(c.voice[1])) << y;
    }
    EXPECT_EQ(window->Detail->isVisible(), true);

    // Playing the e: it and the second voice's g are lit, and the line is there.
    Set([&](Snapshot& s) {
        s.phase = Phase::Playing;
        s.playedSeconds = 1.5;
    });
    QApplication::processEvents();
    const QImage playing = window->Roll->grab().toImage();
    const roll::Frame g = window->Roll->CurrentFrame();
    ASSERT_GE(g.line, 0);
    EXPECT_EQ(playing.pixelColor(g.line, 2), Q(c.line));
    int lit = 0;
    for (const roll::Bar& b : g.bars) {
        if (!b.lit) continue;
        ++lit;
        EXPECT_EQ(playing.pixelColor(b.rect.x + 3, b.rect.y + b.rect.height / 2), Q(c.lit[b.voice]));
    }
    EXPECT_EQ(lit, 2);
}

// Every note name of the roll shows whole, the widest ("ファ♯") too.
TEST_F(Window, TheRollsNoteNamesShowWhole)
{
    const auto score = ScoreOf("t048 o3 c+c+d+f+g+a b o5 c+c+f+g+a b");
    Set([&](Snapshot& s) {
        s.phase = Phase::Made;
        s.score = score;
    });
    window->resize(660, 900);
    QApplication::processEvents();
    const converter::roll::Frame f = window->Roll->CurrentFrame();
    ASSERT_GE(f.labels.size(), 12u);
    const QFontMetrics metrics = window->Roll->fontMetrics();
    for (const converter::roll::Label& l : f.labels)
        EXPECT_LE(metrics.horizontalAdvance(QString::fromStdString(l.text)), l.rect.width) << l.text;
}

// SDL's file-writing audio driver, in real time.
class DiskAudio : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", played.c_str(), 1);
        unsetenv("SDL_DISKAUDIODELAY");
    }
    TempDir dir;
    const std::string played = dir / "played.raw";
};

TEST_F(DiskAudio, StopButtonEndsThePlay)
{
    formats::WavInfo wav;
    wav.channels = 1;
    wav.rate = 11025;
    wav.bits = 8;
    wav.samples.assign(60 * 11025, 127);
    wav.dataBytes = static_cast<std::uint32_t>(wav.samples.size());

    Status status(true);
    std::atomic<bool> stop{false};
    QString shownTime;
    bool clicked = false;
    const int exitStatus = converter::ShowWhileRunning(
        status, stop,
        [&] {
            status.Update([](Snapshot& s) {
                s.phase = Phase::Playing;
                s.totalSeconds = 60;
            });
            converter::PlayFailure failure;
            const bool played = converter::Play(wav, stop, failure, [&](double seconds, double) {
                status.Update([&](Snapshot& s) { s.playedSeconds = seconds; });
            });
            EXPECT_TRUE(played) << failure.Told().Said();
            return stop.load() ? 1 : 0;
        },
        [&](PlayerWindow& window) {
            auto* timer = new QTimer(&window);
            QObject::connect(timer, &QTimer::timeout, [&] {
                if (clicked || status.Get().playedSeconds < 0.3) return;
                shownTime = window.Time->text();
                window.Button->click();
                clicked = true;
            });
            timer->start(5);
        });
    EXPECT_TRUE(clicked);
    EXPECT_EQ(exitStatus, 1);
    EXPECT_TRUE(shownTime.endsWith(" / 1:00")) << shownTime.toStdString();
    // Far less than the minute was played.
    EXPECT_LT(ReadFile(played).size(), 11025u * 10);
}

// The line follows what the sound device has played.  Play reports as
// played what the device has taken, never what is only queued: the disk
// driver's file holds all of it, short of the buffer the device is filling
// and the driver's own file buffer of 4096 bytes.  And the window shows each
// count it is given: its line stands in the note sounding then.
TEST_F(DiskAudio, TheLineFollowsThePlayedSamples)
{
    formats::WavInfo wav;
    wav.channels = 2;
    wav.rate = 11025;
    wav.bits = 8;
    const std::int64_t frames = 3 * 11025;
    wav.samples.assign(2 * frames, 127);
    wav.dataBytes = static_cast<std::uint32_t>(wav.samples.size());

    struct Report {
        std::int64_t played;     // frames, as Play reports them
        std::int64_t fileBytes;  // what had reached the driver's file then
    };
    std::vector<Report> reports;
    std::atomic<bool> stop{false};
    converter::PlayFailure failure;
    ASSERT_TRUE(converter::Play(wav, stop, failure, [&](double seconds, double) {
        struct stat file {};
        const std::int64_t bytes = stat(played.c_str(), &file) == 0 ? file.st_size : 0;
        reports.push_back({std::llround(seconds * wav.rate), bytes});
    })) << failure.Told().Said();
    ASSERT_FALSE(reports.empty());
    const std::int64_t frameBytes = 2;
    const std::int64_t slack = 512 + 4096 / frameBytes;
    // The first report ahead of the device, and the first that goes back.
    std::size_t ahead = reports.size(), back = reports.size();
    bool between = false;
    for (std::size_t i = 0; i < reports.size(); ++i) {
        const Report& r = reports[i];
        if (ahead == reports.size() && r.played > r.fileBytes / frameBytes + slack) ahead = i;
        if (back == reports.size() && i > 0 && r.played < reports[i - 1].played) back = i;
        between = between || (r.played > 0 && r.played < frames);
    }
    if (ahead < reports.size()) {
        ADD_FAILURE() << "report " << ahead << " of " << reports.size() << " runs ahead of the device: "
                      << reports[ahead].played << " frames played, " << reports[ahead].fileBytes
                      << " bytes in the driver's file";
    }
    EXPECT_EQ(back, reports.size()) << "a report goes back";
    EXPECT_TRUE(between) << "a count between the start and the end";
    EXPECT_EQ(reports.back().played, frames);

    // The window, given counts across the melody: the line stands in each
    // sounding note, further into the melody at each count.
    std::string text = "m100 t024";
    for (int i = 0; i < 10; ++i) text += "cdefgab";
    text += "= t048 o4 cegc cegc cegc cegc cegc";
    Status status(true);
    status.Update([&](Snapshot& s) {
        s.phase = Phase::Playing;
        s.score = ScoreOf(text);
        s.totalSeconds = 3;
    });
    std::atomic<bool> windowStop{false};
    PlayerWindow window(status, windowStop);
    window.show();
    double before = -1;
    for (std::int64_t count = 0; count < frames; count += frames / 20) {
        status.Update([&](Snapshot& s) { s.playedSeconds = static_cast<double>(count) / wav.rate; });
        window.Refresh();
        QApplication::processEvents();
        EXPECT_EQ(window.Roll->Shown().played, count);
        const converter::roll::Frame f = window.Roll->CurrentFrame();
        ASSERT_GE(f.line, f.notes.x) << count;
        const double intoTheMelody = f.scroll + (f.line - f.notes.x);
        EXPECT_GT(intoTheMelody, before) << count;
        before = intoTheMelody;
        int lit = 0;
        for (const converter::roll::Bar& b : f.bars) {
            if (!b.lit) continue;
            ++lit;
            // Each is rounded to whole pixels on its own.
            EXPECT_TRUE(b.rect.x - 1 <= f.line && f.line <= b.rect.x + b.rect.width + 1)
                << "the line at " << f.line << " lies outside the sounding note at " << b.rect.x << "+" << b.rect.width
                << ", count " << count;
        }
        EXPECT_GE(lit, 1) << count;
    }
}

// Converters started as the editor starts them: no terminal (standard input,
// output and error are no terminal), Qt's offscreen display, SDL's disk
// driver in real time, and a runtime folder of the test's own.
class Players : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directory(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    }
    void TearDown() override
    {
        for (pid_t pid : pids)
            if (!Ended(pid)) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
    }

    pid_t Start(const std::string& program, const std::vector<std::string>& args, const std::string& played)
    {
        std::vector<std::string> vars = {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + played,
                                         "XDG_RUNTIME_DIR=" + runtime, "QT_QPA_PLATFORM=offscreen"};
        for (char** e = environ; *e; ++e) {
            const std::string v = *e;
            const std::string name = v.substr(0, v.find('=') + 1);
            if (name != "SDL_DISKAUDIODELAY=" &&
                std::none_of(vars.begin(), vars.end(), [&](const std::string& o) { return o.rfind(name, 0) == 0; }))
                vars.push_back(v);
        }
        std::vector<char*> envp;
        for (auto& v : vars) envp.push_back(v.data());
        envp.push_back(nullptr);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);

        const std::string log = played + ".log";
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&files, 1, 2);
        pid_t pid = -1;
        const int rc = posix_spawn(&pid, program.c_str(), &files, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&files);
        EXPECT_EQ(rc, 0);
        pids.push_back(pid);
        return pid;
    }
    pid_t Play(const std::string& text, const std::string& played)
    {
        return Start(PELMO_CONVERTER_FILE, {text, "t", "a", "/p"}, played);
    }
    bool Ended(pid_t pid)
    {
        if (exits.count(pid)) return true;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) != pid) return false;
        exits[pid] = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
    }
    // Waits for the end of pid and gives its exit status.
    int ExitStatus(pid_t pid)
    {
        EXPECT_TRUE(WaitFor([&] { return Ended(pid); }));
        return exits.count(pid) ? exits[pid] : -1;
    }
    static std::int64_t Size(const std::string& path) { return platform::FileSize(path); }
    // A voice of 20 notes of 6.25 seconds.
    static std::string LongText() { return "m010t100" + std::string(20, 'c'); }

    TempDir dir;
    const std::string runtime = dir / "runtime";
    std::vector<pid_t> pids;
    std::map<pid_t, int> exits;
};

TEST_F(Players, NewPlayOfTheSameWavEndsTheOlderFirst)
{
    WriteFile(dir / "long.txt", LongText());
    std::filesystem::create_directory(dir.path() / "sub");
    const pid_t first = Play(dir / "long.txt", dir / "first.raw");
    ASSERT_TRUE(WaitFor([&] { return Size(dir / "first.raw") > 0; }));

    // The same file by another spelling.
    const pid_t second = Play(dir / "sub/../long.txt", dir / "second.raw");
    ASSERT_TRUE(WaitFor([&] { return Exists(dir / "second.raw"); }));
    const std::int64_t firstPlayed = Size(dir / "first.raw");
    EXPECT_EQ(ExitStatus(first), 128 + SIGTERM);
    // The second plays on; the first has played nothing since it began.
    ASSERT_TRUE(WaitFor([&] { return Size(dir / "second.raw") > 11025 / 2; }));
    EXPECT_EQ(Size(dir / "first.raw"), firstPlayed);
    EXPECT_LT(firstPlayed, 11025 * 60);
    EXPECT_FALSE(Ended(second));

    kill(second, SIGTERM);
    EXPECT_EQ(ExitStatus(second), 128 + SIGTERM);
    // Nothing is left behind, neither beside the text nor in the runtime folder.
    EXPECT_TRUE(std::filesystem::is_empty(runtime));
    EXPECT_FALSE(Exists(dir / "long.dat"));
}

TEST_F(Players, PlayersOfOtherFilesPlaySideBySide)
{
    for (const char* folder : {"x", "y"}) {
        std::filesystem::create_directory(dir.path() / folder);
        WriteFile(dir / folder + "/long.txt", LongText());
    }
    const pid_t x = Play(dir / "x/long.txt", dir / "x.raw");
    const pid_t y = Play(dir / "y/long.txt", dir / "y.raw");
    // Both have played a second, and both play on.
    ASSERT_TRUE(WaitFor([&] { return Size(dir / "x.raw") > 11025 && Size(dir / "y.raw") > 11025; }));
    EXPECT_FALSE(Ended(x));
    EXPECT_FALSE(Ended(y));
    kill(x, SIGTERM);
    kill(y, SIGINT);
    EXPECT_EQ(ExitStatus(x), 128 + SIGTERM);
    EXPECT_EQ(ExitStatus(y), 128 + SIGINT);
}

// A failure ends the run with its reason on standard error; drawn offscreen,
// no box waits for a click that nobody can give.
TEST_F(Players, FailureEndsTheRun)
{
    WriteFile(dir / "song.wav", "c");
    EXPECT_EQ(ExitStatus(Play(dir / "song.wav", dir / "played.raw")), 1);
    const Bytes log = ReadFile(dir / "played.raw.log");
    EXPECT_NE(std::string(log.begin(), log.end()).find("is refused"), std::string::npos);
}

// F1 in the editor starts the real converter each time; pressed twice, it
// leaves one player, and closing the editor ends that one too, with its
// files in the program folder.
TEST_F(Players, EditorF1TwiceLeavesOnePlayer)
{
    const std::string folder = dir.path().string() + "/";
    CopyConverter(PELMO_CONVERTER_FILE, PELMO_LIBRARY_FILE, folder);
    // The editor and its players share the user's runtime folder.
    const char* before = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = before ? before : "";
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    EditorWindow form;
    form.ProgramFolder = folder;
    std::vector<pid_t> players;
    form.StartProgram = [&](const std::string& program, const std::vector<std::string>& args) {
        players.push_back(Start(program, args, dir / ("played" + std::to_string(players.size()) + ".raw")));
    };
    form.TextBox->setPlainText(QString::fromStdString(LongText()));
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    QTest::keyClick(form.TextBox, Qt::Key_F1);
    ASSERT_EQ(players.size(), 1u);
    ASSERT_TRUE(WaitFor([&] { return Size(dir / "played0.raw") > 0; }));
    QTest::keyClick(form.TextBox, Qt::Key_F1);
    ASSERT_EQ(players.size(), 2u);
    ASSERT_TRUE(WaitFor([&] { return Size(dir / "played1.raw") > 0; }));
    EXPECT_EQ(ExitStatus(players[0]), 128 + SIGTERM);
    EXPECT_FALSE(Ended(players[1]));

    // Closing ends the player that still plays in the program folder, and
    // what it made there goes with the working text.
    form.close();
    EXPECT_EQ(ExitStatus(players[1]), 128 + SIGTERM);
    for (const char* name : {"pelmo.txt", "pelmo.wav", "pelmo.mld"})
        EXPECT_FALSE(std::filesystem::exists(folder + name)) << name;
    if (before)
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
