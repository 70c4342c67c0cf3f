#include "converter/qt/player_window.h"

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
#include <QVBoxLayout>
#include <clocale>
#include <thread>
#include <utility>

#include "converter/qt/first_frame.h"
#include "converter/qt/roll_view_qt.h"

namespace converter {

namespace {

QString Utf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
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
    Roll->Chosen = [this](std::size_t letter, bool play) { status_.ChooseNote(letter, play); };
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
    Button = new QPushButton(this);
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

void PlayerWindow::Refresh()
{
    presenter_.CloseDelay = CloseDelay;
    const Snapshot s = status_.Get();
    Roll->Show(roll::MomentOf(s));
    const PlayerAction action = presenter_.Update(s, stop_.load());
    Draw(presenter_.View());
    if (action != PlayerAction::Wait) pending_ = action;
    if (pending_ == PlayerAction::Wait || !painted_) return;
    switch (std::exchange(pending_, PlayerAction::Wait)) {
    case PlayerAction::Wait: break;
    case PlayerAction::ShowFailures:
        timer_.stop();
        ShowError(Utf8(presenter_.FailureCaption()), Utf8(presenter_.FailureText()));
        close();
        break;
    case PlayerAction::Close: close(); break;
    }
}

void PlayerWindow::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (painted_) return;
    painted_ = true;
    // The frame reaches the screen once this painting is done; an end that
    // waited for it is shown then.
    if (pending_ != PlayerAction::Wait) QTimer::singleShot(0, this, &PlayerWindow::Refresh);
}

void PlayerWindow::Draw(const PlayerView& view)
{
    setWindowTitle(Utf8(view.caption));
    Headline->setText(Utf8(view.headline));
    Detail->setText(Utf8(view.detail));
    Time->setText(Utf8(view.time));
    if (view.barBusy) {
        Bar->setRange(0, 0);
    } else {
        Bar->setRange(0, 1000);
        Bar->setValue(view.bar);
    }
    Button->setText(Utf8(view.button));
    Button->setEnabled(view.buttonEnabled);
}

void PlayerWindow::ButtonClick()
{
    if (presenter_.Press()) {
        close();
        return;
    }
    stop_.store(true);
    Draw(presenter_.View());
}

void PlayerWindow::mousePressEvent(QMouseEvent* event)
{
    if (presenter_.Click()) close();
    QWidget::mousePressEvent(event);
}

void PlayerWindow::closeEvent(QCloseEvent* event)
{
    // A window closed while the job runs stops it.
    if (!presenter_.Finished()) stop_.store(true);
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
    // The first frame is there before the window appears.
    w.winId();
    PaintFirstFrame(w);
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
    QApplication::setApplicationName(QString::fromUtf8(kPlayerTitle));
    QApplication::setQuitOnLastWindowClosed(false);
    return ShowWhileRunning(status, stop, job);
}

}  // namespace converter
