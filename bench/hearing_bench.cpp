// Hearing while writing, timed as the user meets it: from the click of a
// note button, and from Shift+F1 in the middle of a three-minute text, to
// the first samples handed to the sound device.  The editor window runs on
// Qt's offscreen platform and starts the real converter beside this
// program's build (bin/pelmo) with a probe preloaded (queue_probe.so) that
// notes when the samples are handed to SDL.  Sound goes to SDL's disk
// driver; when its file first holds a sample is reported as well, but that
// file is written through a buffered stream, so it trails the hand-over.
//
//   build/default/bench/hearing_bench [RUNS]
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "editor/qt/editor_window.h"

namespace fs = std::filesystem;

namespace {

// True once the sound file holds a sample of the melody: a byte that is
// neither the library's silence (127) nor the device's (128).
bool HeardSomething(const fs::path& sound, std::uintmax_t& looked)
{
    std::FILE* f = std::fopen(sound.c_str(), "rb");
    if (!f) return false;
    std::fseek(f, static_cast<long>(looked), SEEK_SET);
    bool heard = false;
    for (int c; !heard && (c = std::fgetc(f)) != EOF; ++looked) heard = c != 127 && c != 128;
    std::fclose(f);
    return heard;
}

std::int64_t Now()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

double Ms(std::int64_t from, std::int64_t to)
{
    return static_cast<double>(to - from) / 1e6;
}

// The first time the probe noted, if it noted any.
std::optional<std::int64_t> HandedOver(const fs::path& probe)
{
    std::ifstream in(probe);
    long long ns = 0;
    if (in >> ns) return ns;
    return std::nullopt;
}

// What one action took, in milliseconds from it; negative for what never
// came within ten seconds.
struct Timing {
    double spawned = -1;  // the converter started
    double handed = -1;   // the first samples handed to the device
    double inFile = -1;   // the first sample in the disk driver's file
};

Timing UntilFirstSample(const fs::path& sound, const fs::path& probe, const std::int64_t& spawnedAt,
                        const std::function<void()>& action)
{
    fs::remove(sound);
    fs::remove(probe);
    std::uintmax_t looked = 0;
    Timing t;
    const std::int64_t start = Now();
    action();
    while (Ms(start, Now()) < 10000 && (t.handed < 0 || t.inFile < 0)) {
        if (t.handed < 0)
            if (auto at = HandedOver(probe)) t.handed = Ms(start, *at);
        if (t.inFile < 0 && HeardSomething(sound, looked)) t.inFile = Ms(start, Now());
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (spawnedAt >= start) t.spawned = Ms(start, spawnedAt);
    return t;
}

void Report(const char* label, std::vector<double> ms)
{
    if (std::any_of(ms.begin(), ms.end(), [](double m) { return m < 0; })) {
        std::printf("%-52s missing in %zd of %zu runs\n", label, std::count_if(ms.begin(), ms.end(), [](double m) { return m < 0; }), ms.size());
        return;
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-52s median %7.1f ms   best %7.1f ms   worst %7.1f ms   (%zu runs)\n", label, ms[ms.size() / 2],
                ms.front(), ms.back(), ms.size());
}

// A three-minute melody at tempo 100 (length 48 lasts 0.3 s), in lines.
std::string ThreeMinutes()
{
    const std::string phrase = "t048 cdefgab o4 cdefgab o5 cdefgab o3 +c-e+f-b r\n";  // 26 tones: 7.8 s
    std::string text = "m100\n";
    for (double t = 0; t < 180; t += 7.8) text += phrase;
    return text;
}

// Lets a tone play out.
void Report(const std::string& action, const std::vector<Timing>& runs)
{
    auto column = [&](double Timing::*field) {
        std::vector<double> ms;
        for (const Timing& t : runs) ms.push_back(t.*field);
        return ms;
    };
    Report((action + " -> converter started").c_str(), column(&Timing::spawned));
    Report((action + " -> first sample handed to SDL").c_str(), column(&Timing::handed));
    Report((action + " -> first sample in disk file").c_str(), column(&Timing::inFile));
}

void Quiet()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const fs::path dir = fs::temp_directory_path() / ("pelmo_hearing_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path sound = dir / "sound.raw";
    qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIOFILE", sound.c_str());
    const fs::path probe = dir / "handed";
    qputenv("PELMO_QUEUE_PROBE", probe.c_str());
    qputenv("LD_PRELOAD", (fs::canonical("/proc/self/exe").parent_path() / "pelmo_queue_probe.so").c_str());
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 20;

    EditorWindow form;
    form.ProgramFolder = (fs::canonical("/proc/self/exe").parent_path().parent_path() / "bin").string() + "/";
    form.SoundOn = true;
    form.FolderWritable = [&](const std::string& folder) { return folder.rfind(dir.string(), 0) == 0; };
    // The working files go to the bench's own folder.
    qputenv("XDG_RUNTIME_DIR", dir.c_str());
    fs::permissions(dir, fs::perms::owner_all);
    // The converters are started as the editor starts them, and ended and
    // reaped here: a player from Shift+F1 would play on for minutes.
    std::vector<pid_t> children;
    std::int64_t spawnedAt = 0;
    form.StartProgram = [&](const std::string& program, const std::vector<std::string>& args) {
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) == 0) children.push_back(pid);
        spawnedAt = Now();
    };
    auto endChildren = [&] {
        for (pid_t pid : children) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        children.clear();
    };
    form.show();

    std::vector<Timing> click, fromCaret;
    for (int i = 0; i < runs; ++i) {
        form.TextBox->setPlainText(QStringLiteral("o5 "));
        form.TextBox->moveCursor(QTextCursor::End);
        click.push_back(UntilFirstSample(sound, probe, spawnedAt, [&] { form.Button(editor::Control::NoteG)->click(); }));
        Quiet();
        endChildren();
    }
    Report("note button click", click);

    const QString text = QString::fromStdString(ThreeMinutes());
    for (int i = 0; i < std::max(3, runs / 4); ++i) {
        form.TextBox->setPlainText(text);
        QTextCursor cur = form.TextBox->textCursor();
        cur.setPosition(static_cast<int>(text.size() / 2));
        form.TextBox->setTextCursor(cur);
        fromCaret.push_back(UntilFirstSample(sound, probe, spawnedAt, [&] { form.Run(editor::Command::PlayFromCaret); }));
        endChildren();
    }
    Report("Shift+F1 mid 3-minute text", fromCaret);
    form.FinishClosing();
    fs::remove_all(dir);
    return 0;
}
