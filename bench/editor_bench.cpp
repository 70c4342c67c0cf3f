// The editor on one long line: a 210 KB single-line MML text (MML is often
// written as one line), once without blanks and once with blanks between the
// commands.  Measures, on Qt's offscreen platform (or the one QT_QPA_PLATFORM
// names), an open of the file, a keystroke in the edit box (alone, and with
// the text read for its colours and status line, which a long text waits
// for until typing pauses) and a note button's insertion, each until the
// window has painted again.
//
//   build/default/bench/editor_bench [kilobytes]
#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "editor/qt/editor_window.h"
#include "editor/qt/readingview.h"

namespace {

double CpuMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The median wall-clock and processor time of several runs, in
// milliseconds.  On a busy machine the processor time is the steadier one.
struct Timing {
    double wall, cpu;
};

Timing Measure(int runs, const std::function<void()>& work)
{
    std::vector<double> wall, cpu;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        const double c0 = CpuMilliseconds();
        t.start();
        work();
        wall.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        cpu.push_back(CpuMilliseconds() - c0);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    return {wall[wall.size() / 2], cpu[cpu.size() / 2]};
}

// Lets the window lay out and paint what the last action changed.
void Settle(QWidget* window)
{
    QCoreApplication::processEvents();
    window->repaint();
    QCoreApplication::processEvents();
}

// Opens a one-line text of the given size made of phrase, then types and
// clicks in the middle of it.
void Run(const char* label, const std::string& phrase, std::size_t bytes, const std::filesystem::path& dir)
{
    std::string line = "m100 t024 o4 ";
    while (line.size() < bytes) line += phrase;
    const std::string file = (dir / "long.txt").string();
    std::ofstream(file, std::ios::binary) << line;

    EditorWindow form;
    form.TextDialog.Answer = [&](const FileDialog&) { return std::optional<QString>(QString::fromStdString(file)); };
    form.ShowError = [](const QString&, const QString& message) {
        std::fprintf(stderr, "error: %s\n", message.toLocal8Bit().constData());
    };
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) std::exit(1);

    const Timing open = Measure(3, [&] {
        form.Run(editor::Command::Open);
        Settle(&form);
    });
    if (form.TextBox->document()->characterCount() < static_cast<int>(line.size())) {
        std::fprintf(stderr, "the text did not arrive\n");
        std::exit(1);
    }

    // Type and click in the middle of the line.
    QTextCursor cursor = form.TextBox->textCursor();
    cursor.setPosition(static_cast<int>(line.size() / 2));
    form.TextBox->setTextCursor(cursor);
    form.TextBox->setFocus();
    Settle(&form);
    const Timing key = Measure(9, [&] {
        QTest::keyClick(form.TextBox, Qt::Key_C);
        Settle(&form);
    });
    const Timing button = Measure(9, [&] {
        form.Button(editor::Control::NoteC)->click();
        Settle(&form);
    });
    // The same keystroke read at once: the colours and the status line, which
    // a long text has read once typing pauses.
    const Timing read = Measure(5, [&] {
        QTest::keyClick(form.TextBox, Qt::Key_C);
        form.Reading->Refresh();
        Settle(&form);
    });
    const Timing scroll = Measure(5, [&] {
        QTest::keyClick(form.TextBox, Qt::Key_PageDown);
        Settle(&form);
    });

    std::printf("%s: one line of %zu bytes, %d visual lines\n", label, line.size(),
                form.TextBox->document()->firstBlock().layout()->lineCount());
    std::printf("  %-18s %9s %9s\n", "median of runs", "wall ms", "cpu ms");
    std::printf("  %-18s %9.1f %9.1f   (target < 60)\n", "open", open.wall, open.cpu);
    std::printf("  %-18s %9.1f %9.1f   (target < 20)\n", "keystroke", key.wall, key.cpu);
    std::printf("  %-18s %9.1f %9.1f\n", "keystroke, read", read.wall, read.cpu);
    std::printf("  %-18s %9.1f %9.1f\n", "button insertion", button.wall, button.cpu);
    std::printf("  %-18s %9.1f %9.1f\n", "page down", scroll.wall, scroll.cpu);
    form.FinishClosing();
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::size_t bytes = (argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 210) * 1024;
    const auto dir = std::filesystem::temp_directory_path() / ("pelmo_editor_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    Run("MML without blanks", "cdefgabrcdeabcgfedcba", bytes, dir);
    Run("MML with blanks", "cdefgab r +c-e t048 o5 cde o4 ", bytes, dir);
    std::filesystem::remove_all(dir);
    return 0;
}
