// Presses F1 in an installed pelmo_gui, which it is preloaded into
// (LD_PRELOAD; scripts/check-package builds it):
//
//   1. once the window shows, prints the first line of the edit box,
//   2. presses F1, which writes the working text and starts the converter,
//   3. waits until "pelmo.txt", "pelmo.wav" and "pelmo.mld" are all in the
//      folder PELMO_CHECK_WORKDIR, then closes the window, which removes them.
//
// Every line it prints begins with "press_f1: ".  An error box, or files
// that do not appear within 30 seconds, end the program with status 3.
#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <cstdio>

namespace {

void Say(const QString& line)
{
    std::printf("press_f1: %s\n", qPrintable(line));
    std::fflush(stdout);
}

QMainWindow* VisibleMainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMainWindow*>(w); m && m->isVisible()) return m;
    return nullptr;
}

void Fail(const QString& why)
{
    Say(why);
    QCoreApplication::exit(3);
}

struct Driver {
    QDir folder{qEnvironmentVariable("PELMO_CHECK_WORKDIR")};
    int ticks = 0;
    bool pressed = false;

    void Tick(QTimer* timer)
    {
        if (++ticks > 300) {
            timer->stop();
            Fail(QStringLiteral("timed out"));
            return;
        }
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            timer->stop();
            Say(QStringLiteral("error: ") + box->text());
            box->done(0);
            Fail(QStringLiteral("an error box showed"));
            return;
        }
        QMainWindow* window = VisibleMainWindow();
        if (!window) return;
        if (!window->isActiveWindow()) {
            window->activateWindow();
            return;
        }
        if (!pressed) {
            auto* memo = window->findChild<QPlainTextEdit*>(QStringLiteral("TextBox"));
            Say(QStringLiteral("text: ") + (memo ? memo->toPlainText().section(QLatin1Char('\n'), 0, 0) : QString()));
            pressed = true;
            // Pressed from its own event: an error box runs its own event
            // loop inside the key press, and this timer must go on ticking
            // there to see it.
            QWidget* target = memo ? static_cast<QWidget*>(memo) : window;
            QTimer::singleShot(0, target, [target] { QTest::keyClick(target, Qt::Key_F1); });
            return;
        }
        for (const char* name : {"pelmo.txt", "pelmo.wav", "pelmo.mld"})
            if (!folder.exists(QLatin1String(name))) return;
        timer->stop();
        Say(QStringLiteral("working files in ") + folder.path());
        window->close();
    }
};

void Start()
{
    auto* timer = new QTimer(QCoreApplication::instance());
    auto* driver = new Driver;
    QObject::connect(timer, &QTimer::timeout, [timer, driver] { driver->Tick(timer); });
    timer->start(100);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(Start)
