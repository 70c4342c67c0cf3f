// What the player window shows, worked out apart from any toolkit: the Qt
// window and the Win32 one each draw a PlayerView as it stands and do what
// the presenter's answer says, so that both show the same.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "converter/core/status.h"

namespace converter {

// The window's contents, every text UTF-8.
struct PlayerView {
    std::string caption;   // the window's title
    std::string headline;  // what happens now
    std::string detail;    // the file, or what was made (a line for each file)
    std::string time;      // the share converted, the time played, or the seconds until closing
    // The bar: busy while the share is unknown, else bar of 1000.
    bool barBusy = false;
    int bar = 0;
    std::string button;  // the button's text
    bool buttonEnabled = true;
};

// What the window does once it has drawn the view.
enum class PlayerAction {
    Wait,          // nothing: keep showing
    ShowFailures,  // show FailureText in an error box, then close
    Close,         // close at once
};

class PlayerPresenter {
public:
    using Clock = std::chrono::steady_clock;

    PlayerPresenter();

    // How long the summary of what was made stays.
    std::chrono::milliseconds CloseDelay{5000};

    // Takes the status now and whether a stop was asked for; the window
    // calls it on its timer.
    PlayerAction Update(const Snapshot& s, bool stopRequested, Clock::time_point now = Clock::now());

    // The stop button (or Escape): true when the window is to close; false
    // when the job is to be asked to stop, which the button then no longer
    // offers.
    bool Press();
    // A click into the window: true when it is to close (while what was made
    // stays on view).
    bool Click() const { return lingering_; }
    // Whether the job has ended and its end been shown.
    bool Finished() const { return finished_; }

    const PlayerView& View() const { return view_; }
    // The error box's text and caption once Update has said ShowFailures.
    std::string FailureText() const;
    std::string FailureCaption() const { return view_.caption; }

private:
    void ShowPhase(const Snapshot& s);
    PlayerAction ShowEnd(const Snapshot& s, bool stopRequested, Clock::time_point now);
    PlayerAction CountDown(bool stopRequested, Clock::time_point now);

    PlayerView view_;
    std::vector<Failure> failures_;
    bool finished_ = false;   // the job's end has been shown
    bool lingering_ = false;  // what was made stays until closeAt_
    Clock::time_point closeAt_;
};

// The application title of the window and the error box.
inline constexpr const char* kPlayerTitle = "PELMO";
// The window's caption for a piece's title (UTF-8).
std::string PlayerCaption(const std::string& title);
// The failures' text: for each a headline for the problem, the path (in
// the system's text, shown as UTF-8) and the reason, in Japanese.
std::string FailureText(const std::vector<Failure>& failures);
// "1:05" or "1:02:03".
std::string PlayerClock(double seconds);
// A length as the window states it: "2.5秒" below a minute, else as the clock.
std::string PlayerLength(double seconds);
// A file size: "3.4 KB", "123 KB", "12.3 MB".
std::string PlayerSize(std::int64_t bytes);

}  // namespace converter
