// Hearing while writing, timed as the user meets it: from the click of a
// note button, and from Shift+F1 in the middle of a three-minute text, to
// the first samples handed to the sound device.  The editor window runs on
// Qt's offscreen platform and starts the real converter beside this
// program's build (bin/pelmo); sound goes to SDL's disk driver, whose file
// grows as the device takes samples.
//
//   build/default/bench/hearing_bench [RUNS]
#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "pelmo_gui0.h"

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

// Milliseconds from the action until the device has been handed the first
// sample of the melody; negative when none came within ten seconds.
double UntilFirstSample(const fs::path& sound, const std::function<void()>& action)
{
    fs::remove(sound);
    std::uintmax_t looked = 0;
    QElapsedTimer t;
    t.start();
    action();
    while (t.elapsed() < 10000) {
        if (HeardSomething(sound, looked)) return static_cast<double>(t.nsecsElapsed()) / 1e6;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return -1;
}

void Report(const char* label, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%-44s median %7.1f ms   best %7.1f ms   worst %7.1f ms   (%zu runs)\n", label, ms[ms.size() / 2],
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
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 20;

    TForm1 form;
    form.ProgramFolder = (fs::canonical("/proc/self/exe").parent_path().parent_path() / "bin").string() + "/";
    form.SoundOn = true;
    form.FolderWritable = [&](const std::string& folder) { return folder.rfind(dir.string(), 0) == 0; };
    // The working files go to the bench's own folder.
    qputenv("XDG_RUNTIME_DIR", dir.c_str());
    fs::permissions(dir, fs::perms::owner_all);
    // The converters are started as the editor starts them, and ended and
    // reaped here: a player from Shift+F1 would play on for minutes.
    std::vector<pid_t> children;
    form.StartProgram = [&](const std::string& program, const std::vector<std::string>& args) {
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) == 0) children.push_back(pid);
    };
    auto endChildren = [&] {
        for (pid_t pid : children) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        children.clear();
    };
    form.show();

    std::vector<double> click, fromCaret;
    for (int i = 0; i < runs; ++i) {
        form.Memo1->setPlainText(QStringLiteral("o5 "));
        form.Memo1->moveCursor(QTextCursor::End);
        click.push_back(UntilFirstSample(sound, [&] { form.Button5->click(); }));
        Quiet();
        endChildren();
    }
    Report("note button click -> first sample", click);

    const QString text = QString::fromStdString(ThreeMinutes());
    for (int i = 0; i < std::max(3, runs / 4); ++i) {
        form.Memo1->setPlainText(text);
        QTextCursor cur = form.Memo1->textCursor();
        cur.setPosition(static_cast<int>(text.size() / 2));
        form.Memo1->setTextCursor(cur);
        fromCaret.push_back(UntilFirstSample(sound, [&] { form.MLD3Click(); }));
        endChildren();
    }
    Report("Shift+F1 mid 3-minute text -> first sample", fromCaret);
    form.FormClose();
    fs::remove_all(dir);
    return 0;
}
