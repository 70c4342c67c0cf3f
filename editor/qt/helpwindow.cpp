#include "editor/qt/helpwindow.h"

#include <QDialog>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <memory>

#include "platform/process.h"
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace editor {

void ShowHelpWindow(QWidget* owner, const QString& caption, const QString& text)
{
    auto* window = owner->findChild<QDialog*>(QStringLiteral("HelpWindow"));
    if (!window) {
        window = new QDialog(owner);
        window->setObjectName(QStringLiteral("HelpWindow"));
        window->resize(640, 480);
        auto* view = new QPlainTextEdit(window);
        view->setObjectName(QStringLiteral("HelpText"));
        view->setReadOnly(true);
        view->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
    }
    window->setWindowTitle(caption);
    window->findChild<QPlainTextEdit*>(QStringLiteral("HelpText"))->setPlainText(text);
    window->show();
    window->raise();
    window->activateWindow();
}

namespace {

// How long a viewer that has not ended is waited for before it counts as
// showing the file.
constexpr auto kViewerPatience = std::chrono::seconds(5);

enum ViewerState { kRunning, kShown, kFailed };

}  // namespace

void OpenWithDesktopViewer(QObject* context, const std::string& path, std::function<void(bool shown)> answer)
{
    // The viewer's end is learnt on a thread of its own; the window's thread
    // looks at it now and then, so nothing reaches a window that has closed.
    auto state = std::make_shared<std::atomic<int>>(kRunning);
    platform::OpenWithViewer(path, [state](bool started, int exitStatus) {
        state->store(started && exitStatus == 0 ? kShown : kFailed);
    });
    auto* timer = new QTimer(context);
    timer->setInterval(100);
    const auto start = std::chrono::steady_clock::now();
    QObject::connect(timer, &QTimer::timeout, context, [timer, state, start, answer] {
        const int now = state->load();
        if (now == kRunning && std::chrono::steady_clock::now() - start < kViewerPatience) return;
        timer->stop();
        timer->deleteLater();
        answer(now != kFailed);
    });
    timer->start();
}

}  // namespace editor
