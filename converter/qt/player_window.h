// The converter's own small window, shown when it runs without a terminal:
// the conversion's progress, then playing with its time and a stop button,
// then what was made, or the reason of a failure in an error box.
#pragma once

#include <QTimer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <functional>
#include <vector>

#include "converter/core/presenter.h"
#include "converter/core/status.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace converter {
class RollView;
}

namespace converter {

class PlayerWindow : public QWidget {
    Q_OBJECT

public:
    // Shows status as the job writes it; the stop button and closing the
    // window set stop.
    PlayerWindow(const Status& status, std::atomic<bool>& stop, QWidget* parent = nullptr);

    // Draws what the presenter makes of the status now.  The window's timer
    // calls it; once the job has finished it closes the window, at once or
    // after a while.
    void Refresh();
    // Whether the window has painted its first frame: it closes no sooner,
    // so that even a job that ends as the window comes up leaves a painted
    // window on view for a moment, never an unpainted one.
    bool Painted() const { return painted_; }

    // The error box; replaceable in tests.
    std::function<void(const QString& caption, const QString& message)> ShowError;
    // How long the summary of what was made stays.
    std::chrono::milliseconds CloseDelay{5000};

    RollView* Roll;  // the melody as a piano roll
    QLabel* Headline;
    QLabel* Detail;
    QProgressBar* Bar;
    QLabel* Time;
    QPushButton* Button;

signals:
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void ButtonClick();
    void Draw(const PlayerView& view);

    const Status& status_;
    std::atomic<bool>& stop_;
    QTimer timer_;
    PlayerPresenter presenter_;
    // What the presenter asked for that waits for the first frame.
    PlayerAction pending_ = PlayerAction::Wait;
    bool painted_ = false;
};

// Runs job on a worker thread while a PlayerWindow shows status, and returns
// the job's exit status once the window has closed.  The application object
// must exist.  When window is given it receives the window once shown.
int ShowWhileRunning(Status& status, std::atomic<bool>& stop, const std::function<int()>& job,
                     const std::function<void(PlayerWindow&)>& window = {});

// The same with the program's own application object.  Qt sees none of the
// program's arguments (a title such as "-reverse" is no Qt option).
int RunWithWindow(const char* program, Status& status, std::atomic<bool>& stop, const std::function<int()>& job);

}  // namespace converter
