#include "player_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFile>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStringList>
#include <QVBoxLayout>
#include <clocale>
#include <cmath>
#include <thread>

#include "roll_view_qt.h"
#include "status_texts.h"

namespace converter {

namespace {

QString FromBytes(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

QString FileName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return FromBytes(slash == std::string::npos ? path : path.substr(slash + 1));
}

QString Size(std::int64_t bytes)
{
    if (bytes < 10 * 1024) return QString::number(bytes / 1024.0, 'f', 1) + QStringLiteral(" KB");
    if (bytes < 10 * 1024 * 1024) return QString::number((bytes + 512) / 1024) + QStringLiteral(" KB");
    return QString::number(bytes / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
}

QString Length(double seconds)
{
    if (seconds < 60) return QString::number(seconds, 'f', 1) + QStringLiteral("秒");
    return PlayerWindow::Clock(seconds);
}

}  // namespace

PlayerWindow::PlayerWindow(const Status& status, std::atomic<bool>& stop, QWidget* parent)
    : QWidget(parent), status_(status), stop_(stop)
{
    setObjectName(QStringLiteral("PlayerWindow"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // The editor that started us keeps the keyboard: F1 there plays again.
    setAttribute(Qt::WA_ShowWithoutActivating);
    ShowError = [this](const QString& caption, const QString& message) {
        // Drawn offscreen (no display could be reached) the box would wait
        // for a click that never comes; the reason is on standard error.
        const QString platform = QGuiApplication::platformName();
        if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return;
        QMessageBox box(QMessageBox::Critical, caption, message, QMessageBox::Ok, this);
        // A stop (a signal, a newer player of the file) closes the box too.
        QTimer watch;
        connect(&watch, &QTimer::timeout, &box, [&] {
            if (stop_.load()) box.reject();
        });
        watch.start(30);
        box.exec();
    };

    Roll = new RollView(this);
    Headline = new QLabel(this);
    Headline->setObjectName(QStringLiteral("Headline"));
    QFont bold = Headline->font();
    bold.setBold(true);
    Headline->setFont(bold);
    Detail = new QLabel(this);
    Detail->setObjectName(QStringLiteral("Detail"));
    Detail->setTextFormat(Qt::PlainText);
    Detail->setMinimumHeight(2 * Detail->fontMetrics().lineSpacing());
    Detail->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Bar = new QProgressBar(this);
    Bar->setObjectName(QStringLiteral("Bar"));
    Bar->setRange(0, 1000);
    Bar->setTextVisible(false);
    Time = new QLabel(this);
    Time->setObjectName(QStringLiteral("Time"));
    Button = new QPushButton(QStringLiteral("停止"), this);
    Button->setObjectName(QStringLiteral("Button"));
    connect(Button, &QPushButton::clicked, this, &PlayerWindow::ButtonClick);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &PlayerWindow::ButtonClick);

    auto* row = new QHBoxLayout;
    row->addWidget(Time, 1);
    row->addWidget(Button);
    auto* column = new QVBoxLayout(this);
    column->addWidget(Roll, 1);
    column->addWidget(Headline);
    column->addWidget(Detail);
    column->addWidget(Bar);
    column->addLayout(row);
    // Wide enough for a phone melody at a readable width; resizable.
    resize(660, sizeHint().height());

    Refresh();
    connect(&timer_, &QTimer::timeout, this, &PlayerWindow::Refresh);
    timer_.start(30);
}

QString PlayerWindow::Caption(const std::string& title)
{
    if (title.empty()) return kApplicationTitle;
    return QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())) + QStringLiteral(" - ") +
           kApplicationTitle;
}

QString PlayerWindow::Clock(double seconds)
{
    const long long s = std::llround(std::floor(std::max(seconds, 0.0)));
    if (s >= 3600)
        return QString::asprintf("%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    return QString::asprintf("%lld:%02lld", s / 60, s % 60);
}

QString PlayerWindow::FailureText(const std::vector<Failure>& failures)
{
    QStringList parts;
    for (const Failure& f : failures) {
        QString text = QString::fromUtf8(ProblemHeadline(f.problem));
        if (!f.path.empty()) text += QStringLiteral("\n") + FromBytes(f.path);
        if (!f.reason.empty()) text += QStringLiteral("\n") + QString::fromLocal8Bit(f.reason);
        parts << text;
    }
    return parts.join(QStringLiteral("\n\n"));
}

void PlayerWindow::Refresh()
{
    using Steady = std::chrono::steady_clock;
    if (finished_) {
        if (!lingering_) return;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(closeAt_ - Steady::now());
        if (stop_.load() || left.count() <= 0) {
            close();
            return;
        }
        Time->setText(QStringLiteral("%1秒後に閉じます").arg((left.count() + 999) / 1000));
        return;
    }

    const Snapshot s = status_.Get();
    Roll->Show(roll::MomentOf(s));
    setWindowTitle(Caption(s.title));
    const QString file = FileName(s.wavPath);
    switch (s.phase) {
    case Phase::Starting:
        Headline->setText(QString::fromUtf8(PhaseHeadline(Phase::Starting)));
        Bar->setRange(0, 0);
        break;
    case Phase::Converting:
        Headline->setText(QString::fromUtf8(PhaseHeadline(Phase::Converting)));
        Detail->setText(file);
        if (s.converted < 0) {
            Bar->setRange(0, 0);
            Time->clear();
        } else {
            Bar->setRange(0, 1000);
            Bar->setValue(static_cast<int>(s.converted * 1000));
            Time->setText(QStringLiteral("%1%").arg(static_cast<int>(s.converted * 100)));
        }
        break;
    case Phase::Made:
        ShowMade(s);
        break;
    case Phase::Playing:
        Headline->setText(QString::fromUtf8(PhaseHeadline(Phase::Playing)));
        Detail->setText(file);
        Bar->setRange(0, 1000);
        Bar->setValue(s.totalSeconds > 0 ? static_cast<int>(1000 * std::min(1.0, s.playedSeconds / s.totalSeconds)) : 0);
        Time->setText(Clock(s.playedSeconds) + QStringLiteral(" / ") + Clock(s.totalSeconds));
        break;
    case Phase::Failed:
    case Phase::Stopped:
        break;
    }
    if (!s.finished) return;

    finished_ = true;
    // A stop (the button, a signal, a newer player of the file) closes the
    // window at once, whatever else happened.
    const bool stopped = s.phase == Phase::Stopped || stop_.load();
    if (!stopped && !s.failures.empty()) {
        timer_.stop();
        Headline->setText(QString::fromUtf8(PhaseHeadline(Phase::Failed)));
        Bar->setRange(0, 1000);
        Bar->setValue(0);
        Button->setEnabled(false);
        ShowError(Caption(s.title), FailureText(s.failures));
        close();
    } else if (!stopped && s.phase == Phase::Made && !s.play) {
        // What was made stays a while, or until a click.
        lingering_ = true;
        closeAt_ = Steady::now() + CloseDelay;
        Button->setText(QStringLiteral("閉じる"));
        Refresh();
    } else {
        // Played to its end, or stopped.
        close();
    }
}

void PlayerWindow::ShowMade(const Snapshot& s)
{
    const Made& m = s.made;
    Headline->setText(QString::fromUtf8(PhaseHeadline(Phase::Made)));
    QString text = QStringLiteral("%1（%2、%3、%4）")
                       .arg(FileName(m.wav), m.channels == 2 ? QStringLiteral("ステレオ") : QStringLiteral("モノラル"),
                            Length(m.seconds), Size(m.wavBytes));
    if (!m.mld.empty())
        text += QStringLiteral("\n%1（%2声、%3音、%4）")
                    .arg(FileName(m.mld))
                    .arg(m.voices)
                    .arg(static_cast<qulonglong>(m.notes))
                    .arg(Size(m.mldBytes));
    Detail->setText(text);
    Bar->setRange(0, 1000);
    Bar->setValue(1000);
    Time->clear();
}

void PlayerWindow::ButtonClick()
{
    if (finished_) {
        close();
        return;
    }
    stop_.store(true);
    Button->setEnabled(false);
}

void PlayerWindow::mousePressEvent(QMouseEvent* event)
{
    if (lingering_) close();
    QWidget::mousePressEvent(event);
}

void PlayerWindow::closeEvent(QCloseEvent* event)
{
    // A window closed while the job runs stops it.
    if (!finished_) stop_.store(true);
    timer_.stop();
    event->accept();
    emit Closed();
}

int ShowWhileRunning(Status& status, std::atomic<bool>& stop, const std::function<int()>& job,
                     const std::function<void(PlayerWindow&)>& window)
{
    PlayerWindow w(status, stop);
    QEventLoop loop;
    QObject::connect(&w, &PlayerWindow::Closed, &loop, &QEventLoop::quit);
    w.show();
    if (window) window(w);
    std::thread worker = RunJob(status, job);
    loop.exec();
    worker.join();
    return status.Get().exitStatus;
}

int RunWithWindow(const char* program, Status& status, std::atomic<bool>& stop, const std::function<int()>& job)
{
    // A display that cannot be reached leaves the window unseen, and the
    // job runs all the same, its messages on standard error.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM",
                qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ? "xcb;offscreen" : "wayland;xcb;offscreen");
    int argc = 1;
    char* argv[] = {const_cast<char*>(program), nullptr};
    QApplication app(argc, argv);
    // Qt takes the user's locale for everything; the report on standard
    // output keeps its decimal points (the system's messages stay in the
    // user's language).
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(PlayerWindow::kApplicationTitle);
    QApplication::setQuitOnLastWindowClosed(false);
    return ShowWhileRunning(status, stop, job);
}

}  // namespace converter
