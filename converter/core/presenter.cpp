/*
 * Works out what the player window shows and what is to happen next, without touching a window
 * itself. While the run goes on, each Update lets ShowPhase fill view_ from the snapshot. The
 * first finished snapshot also goes through ShowEnd, which asks for the failures to be shown,
 * closes, or starts a countdown; from then on Update reads no snapshot and only counts down or
 * waits.
 */
#include "converter/core/presenter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/codepage.h"
#include "platform/paths.h"
#include "converter/core/status_texts.h"

namespace converter {

namespace {

// A path's file name, as UTF-8 (paths are the system's text).
std::string FileName(const std::string& path)
{
    return platform::codepage::SystemToUtf8(platform::path::FileNameOf(path));
}

std::string Format(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The second line appears only when an MLD file was made as well.
std::string MadeText(const Made& m)
{
    std::string text = Shown(m.channels == 2 ? N_("%s (stereo, %s, %s)") : N_("%s (mono, %s, %s)"),
                             {Message::Utf8(FileName(m.wav)), Message::Utf8(PlayerLength(m.seconds)),
                              PlayerSize(m.wavBytes)});
    if (!m.mld.empty()) {
        text += '\n';
        text += Shown(N_("%s (voices: %s, notes: %s, %s)"), {Message::Utf8(FileName(m.mld)), std::to_string(m.voices),
                                                             std::to_string(m.notes), PlayerSize(m.mldBytes)});
    }
    return text;
}

}  // namespace

std::string PlayerCaption(const std::string& title)
{
    return title.empty() ? std::string(kPlayerTitle) : title + " - " + kPlayerTitle;
}

std::string FailureText(const std::vector<Failure>& failures)
{
    std::string text;
    // Each failure is a block of headline, path and reason, with an empty line between blocks; an
    // empty path or reason is left out without leaving a gap.
    for (const Failure& f : failures) {
        if (!text.empty()) text += "\n\n";
        text += ProblemHeadline(f.problem);
        // (Appended piece by piece: GCC 12 at -O3 warns falsely about "\n" + a string.)
        for (const std::string& part : {platform::codepage::SystemToUtf8(f.path), f.reason.Japanese()}) {
            if (part.empty()) continue;
            text += '\n';
            text += part;
        }
    }
    return text;
}

std::string PlayerClock(double seconds)
{
    // To the nearest second, as every time the programs show.
    const long long whole = seconds > 0 ? std::llround(seconds) : 0;
    char text[32];
    // 3725 seconds give "1:02:05" and 65 give "1:05". Zero, negative and not-a-number values have
    // become 0 above and give "0:00".
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

std::string PlayerLength(double seconds)
{
    // Tenths are shown only below a minute: 7.25 times two gives "14.5 s", while 60 gives "1:00".
    return seconds < 60 ? Shown(N_("%s s"), {Format("%.1f", seconds)}) : PlayerClock(seconds);
}

std::string PlayerSize(std::int64_t bytes)
{
    // Small sizes keep a decimal and middle ones are rounded to whole KB: 1536 bytes give "1.5
    // KB", 20000 give "20 KB", and 12582912 give "12.0 MB".
    if (bytes < 10 * 1024) return Format("%.1f KB", bytes / 1024.0);
    if (bytes < 10 * 1024 * 1024) return std::to_string((bytes + 512) / 1024) + " KB";
    return Format("%.1f MB", bytes / (1024.0 * 1024.0));
}

PlayerPresenter::PlayerPresenter()
{
    view_.button = StopButton();
}

PlayerAction PlayerPresenter::Update(const Snapshot& s, bool stopRequested, Clock::time_point now)
{
    // After the end the phase must not be shown again, or it would overwrite the failure headline
    // or the countdown.
    if (finished_) return lingering_ ? CountDown(stopRequested, now) : PlayerAction::Wait;
    view_.caption = PlayerCaption(s.title);
    ShowPhase(s);
    return s.finished ? ShowEnd(s, stopRequested, now) : PlayerAction::Wait;
}

void PlayerPresenter::ShowPhase(const Snapshot& s)
{
    // A failed or stopped run keeps what was on view until its end is shown.
    if (s.phase == Phase::Failed || s.phase == Phase::Stopped) return;
    // Everything is reset first, so a phase sets only what it needs and nothing of the phase
    // before stays on view.
    view_.headline = PhaseHeadline(s.phase);
    view_.detail.clear();
    view_.time.clear();
    view_.barBusy = false;
    view_.bar = 0;
    switch (s.phase) {
    case Phase::Starting: view_.barBusy = true; break;
    case Phase::Converting:
        view_.detail = FileName(s.wavPath);
        // Waiting goes before progress: even a known share is hidden while there is something to
        // wait for.
        if (!s.waitingFor.empty()) {
            view_.headline = WaitingHeadline();
            view_.detail = s.waitingFor;
            view_.barBusy = true;
        } else if (s.converted < 0) {
            view_.barBusy = true;
        } else {
            // The bar runs to 1000 and both figures are cut, not rounded: 0.125 gives a bar of 125
            // and "12%". A negative share means that it is not known, hence the busy bar above.
            view_.bar = static_cast<int>(s.converted * 1000);
            view_.time = std::to_string(static_cast<int>(s.converted * 100)) + "%";
        }
        break;
    case Phase::Playing:
        view_.headline = PlayingHeadline(s);
        view_.detail = FileName(s.wavPath);
        // A total of zero would divide by zero, and a played time beyond the total must not push
        // the bar past 1000.
        view_.bar = s.totalSeconds > 0 ? static_cast<int>(1000 * std::min(1.0, s.playedSeconds / s.totalSeconds)) : 0;
        view_.time = PlayerClock(s.playedSeconds) + " / " + PlayerClock(s.totalSeconds);
        break;
    case Phase::Made:
        view_.detail = MadeText(s.made);
        view_.bar = 1000;
        break;
    case Phase::Failed:
    case Phase::Stopped: break;
    }
}

PlayerAction PlayerPresenter::ShowEnd(const Snapshot& s, bool stopRequested, Clock::time_point now)
{
    // Set first, so that this method runs once whichever way it returns.
    finished_ = true;
    // A stop (the button, a signal, a newer player of the file) closes the
    // window at once, whatever else happened.
    const bool stopped = s.phase == Phase::Stopped || stopRequested;
    if (!stopped && !s.failures.empty()) {
        // Copied because later snapshots are not read; FailureText builds its text from this copy.
        failures_ = s.failures;
        view_.headline = PhaseHeadline(Phase::Failed);
        view_.barBusy = false;
        view_.bar = 0;
        view_.buttonEnabled = false;
        return PlayerAction::ShowFailures;
    }
    if (!stopped && s.phase == Phase::Made && !s.play) {
        // What was made stays a while, or until a click.
        lingering_ = true;
        closeAt_ = now + CloseDelay;
        view_.button = CloseButton();
        view_.buttonEnabled = true;
        // Called at once so that the time text is there from the first moment of the delay.
        return CountDown(false, now);
    }
    // Played to its end, or stopped.
    return PlayerAction::Close;
}

PlayerAction PlayerPresenter::CountDown(bool stopRequested, Clock::time_point now)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(closeAt_ - now).count();
    if (stopRequested || left <= 0) return PlayerAction::Close;
    // Rounded up to whole seconds: 2001 ms left show 3 and 1 ms shows 1, so 0 is never shown.
    view_.time = Shown(N_("Closing in %s s"), {std::to_string((left + 999) / 1000)});
    return PlayerAction::Wait;
}

bool PlayerPresenter::Press()
{
    // True tells the caller that the run is already over. Before that the button is disabled, so
    // that a stop is asked for once.
    if (finished_) return true;
    view_.buttonEnabled = false;
    return false;
}

std::string PlayerPresenter::FailureText() const
{
    return converter::FailureText(failures_);
}

}  // namespace converter
