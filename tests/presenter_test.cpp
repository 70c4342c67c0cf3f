// What the player window shows for each state of a run, for both toolkits'
// windows, and when it closes.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <set>
#include <string>

#include "converter/core/presenter.h"
#include "converter/core/status_texts.h"

namespace {

using converter::Phase;
using converter::PlayerAction;
using converter::PlayerPresenter;
using converter::Problem;
using converter::Snapshot;
using namespace std::chrono_literals;

// The shared starting point: a job still running, with no failures, so a case sets only what makes
// it differ. The title supplies the expected caption and the path's last part the expected
// "song.wav". It is returned by value, so changes made for one case never reach the next.
Snapshot Running(Phase phase)
{
    Snapshot s;
    s.phase = phase;
    s.title = "きらきら星";
    s.wavPath = "/music/song.wav";
    return s;
}

// Each case gets its own snapshot and its own presenter, so no state passes from one to another
// and the cases can stand in any order.
TEST(PlayerPresenter, ShowsEachPhase)
{
    struct Case {
        const char* what;
        std::function<void(Snapshot&)> set;
        const char* headline;
        const char* detail;
        const char* time;
        bool busy;
        // In thousandths of the full bar. It is compared only when busy is false; the 0 in the
        // busy cases is just a filler.
        int bar;
    };
    const Case cases[] = {
        {"starting", [](Snapshot&) {}, "準備中…", "", "", true, 0},
        {"converting, length unknown", [](Snapshot& s) { s.phase = Phase::Converting; }, "WAVファイルを作成中…",
         "song.wav", "", true, 0},
        {"converting, 42 %",
         [](Snapshot& s) {
             s.phase = Phase::Converting;
             s.converted = 0.42;
         },
         "WAVファイルを作成中…", "song.wav", "42%", false, 420},
        {"converting, waiting for another conversion in the folder",
         [](Snapshot& s) {
             s.phase = Phase::Converting;
             s.converted = 0;
             // Waiting outranks progress: although converted is 0, no "0%" appears, the bar is
             // busy, and the detail names the folder instead of the WAV.
             s.waitingFor = "/music";
         },
         "同じフォルダーの別の変換が終わるのを待っています…", "/music", "", true, 0},
        {"playing",
         [](Snapshot& s) {
             s.phase = Phase::Playing;
             // 12.5 s rounds up to 0:13, while the bar uses the unrounded value: 12.5 / 65 =
             // 0.1923, so 192.
             s.playedSeconds = 12.5;
             s.totalSeconds = 65;
         },
         "演奏中", "song.wav", "0:13 / 1:05", false, 192},
        {"playing past its length",
         [](Snapshot& s) {
             s.phase = Phase::Playing;
             // Two seconds more than the total: the clock shows the count as it is, but the bar is
             // held at its full 1000.
             s.playedSeconds = 3725;
             s.totalSeconds = 3723;
         },
         "演奏中", "song.wav", "1:02:05 / 1:02:03", false, 1000},
        {"made, mono, no MLD",
         [](Snapshot& s) {
             s.phase = Phase::Made;
             s.made.wav = "/music/song.wav";
             s.made.channels = 1;
             // From 60 seconds on a length is written as a clock, so 75 becomes 1:15. With no MLD
             // set, the detail has a single line.
             s.made.seconds = 75;
             s.made.wavBytes = 20 * 1024 * 1024;
         },
         "作成しました", "song.wav（モノラル、1:15、20.0 MB）", "", false, 1000},
        {"made, stereo, with MLD",
         [](Snapshot& s) {
             s.phase = Phase::Made;
             // Filled by position, so the values must follow the order of the struct's fields. The
             // sizes are divided by 1024: 41388 bytes give 40 KB, and 120 bytes give 0.1 KB.
             s.made = {"/music/song.wav", 2, 1.875, 41388, "/music/song.mld", 2, 6, 120};
         },
         "作成しました", "song.wav（ステレオ、1.9秒、40 KB）\nsong.mld（2声、6音、0.1 KB）", "", false, 1000},
    };
    for (const Case& c : cases) {
        Snapshot s = Running(Phase::Starting);
        c.set(s);
        PlayerPresenter p;
        // The view is read only after an Update has been given the snapshot. The answer is Wait
        // even in phase Made, because finished is not set.
        EXPECT_EQ(p.Update(s, false), PlayerAction::Wait) << c.what;
        const converter::PlayerView& v = p.View();
        EXPECT_EQ(v.caption, "きらきら星 - PELMO") << c.what;
        EXPECT_EQ(v.headline, c.headline) << c.what;
        EXPECT_EQ(v.detail, c.detail) << c.what;
        EXPECT_EQ(v.time, c.time) << c.what;
        EXPECT_EQ(v.barBusy, c.busy) << c.what;
        if (!c.busy) {
            EXPECT_EQ(v.bar, c.bar) << c.what;
        }
        // The two made cases show the stop button and no count-down as well: both change only once
        // the job has finished.
        EXPECT_EQ(v.button, "停止") << c.what;
        EXPECT_TRUE(v.buttonEnabled) << c.what;
    }
}

// How a run's end is shown: what was made stays a while; failures go to an
// error box; a stop or the end of playing closes the window at once.
TEST(PlayerPresenter, TheEnd)
{
    // One fixed moment, handed to Update as the current time, so the count-down is tested without
    // sleeping.
    const auto t0 = PlayerPresenter::Clock::now();
    struct Case {
        const char* what;
        std::function<void(Snapshot&)> set;
        bool stopRequested;
        PlayerAction action;
    };
    const Case cases[] = {
        {"made, not playing", [](Snapshot& s) { s.phase = Phase::Made; }, false, PlayerAction::Wait},
        {"made and played", [](Snapshot& s) { s.phase = Phase::Made, s.play = true; }, false, PlayerAction::Close},
        {"made, then a stop", [](Snapshot& s) { s.phase = Phase::Made; }, true, PlayerAction::Close},
        {"stopped", [](Snapshot& s) { s.phase = Phase::Stopped; }, false, PlayerAction::Close},
        {"failed",
         [](Snapshot& s) {
             // The phase says Made, yet the failure decides: a finished run with failures shows
             // them whatever it managed to make.
             s.phase = Phase::Made;
             s.failures.push_back({Problem::NoAudio, "/music/song.wav", "no device"});
         },
         false, PlayerAction::ShowFailures},
        {"failed but stopped",
         [](Snapshot& s) {
             // Here the order turns round: a stopped run closes without telling its failure.
             s.phase = Phase::Stopped;
             s.failures.push_back({Problem::NoAudio, "/music/song.wav", ""});
         },
         false, PlayerAction::Close},
    };
    for (const Case& c : cases) {
        Snapshot s = Running(Phase::Converting);
        c.set(s);
        s.finished = true;
        PlayerPresenter p;
        p.CloseDelay = 1500ms;
        EXPECT_EQ(p.Update(s, c.stopRequested, t0), c.action) << c.what;
        EXPECT_TRUE(p.Finished()) << c.what;
    }

    // What was made: a count-down, closing at its end, at a click or at the button.
    Snapshot s = Running(Phase::Made);
    s.finished = true;
    PlayerPresenter p;
    p.CloseDelay = 1500ms;
    EXPECT_EQ(p.Update(s, false, t0), PlayerAction::Wait);
    EXPECT_EQ(p.View().button, "閉じる");
    EXPECT_TRUE(p.View().buttonEnabled);
    // The count-down starts at the first Update that sees the job finished. What is left is
    // rounded up to whole seconds: 1.5 s shows 2, and 0.9 s, at the next Update, shows 1.
    EXPECT_EQ(p.View().time, "2秒後に閉じます");
    EXPECT_EQ(p.Update(s, false, t0 + 600ms), PlayerAction::Wait);
    EXPECT_EQ(p.View().time, "1秒後に閉じます");
    // True tells the window to close now, ahead of the count-down.
    EXPECT_TRUE(p.Click());
    EXPECT_TRUE(p.Press());
    // Exactly at the delay counts as over.
    EXPECT_EQ(p.Update(s, false, t0 + 1500ms), PlayerAction::Close);

    // A failure: the headline, a disabled button and the box's text.
    s = Running(Phase::Playing);
    s.failures = {{Problem::CutShort, "/music/a.wav", "the WAV holds the first 1.00 s of 3.00 s"},
                  {Problem::FileError, "/music/b.mld", "Permission denied"}};
    s.finished = true;
    PlayerPresenter failed;
    EXPECT_EQ(failed.Update(s, false, t0), PlayerAction::ShowFailures);
    EXPECT_EQ(failed.View().headline, "失敗しました");
    EXPECT_FALSE(failed.View().buttonEnabled);
    // A click doesn't close a failed run's window, unlike one that shows what was made.
    EXPECT_FALSE(failed.Click());
    EXPECT_EQ(failed.FailureCaption(), "きらきら星 - PELMO");
    // One block per failure, in the order they were added: headline, path, reason. A blank line
    // parts the blocks.
    EXPECT_EQ(failed.FailureText(), "WAVファイルが途中までしか作成できませんでした。\n/music/a.wav\n"
                                    "the WAV holds the first 1.00 s of 3.00 s\n\n"
                                    "ファイルを読み書きできませんでした。\n/music/b.mld\nPermission denied");
}

TEST(PlayerPresenter, StopButtonAsksOnceThenWaitsForTheJob)
{
    PlayerPresenter p;
    Snapshot s = Running(Phase::Playing);
    p.Update(s, false);
    // Press disables the button itself, with no Update in between, so a second press can't follow.
    EXPECT_FALSE(p.Press());  // the job is asked to stop; the window stays
    EXPECT_FALSE(p.View().buttonEnabled);
    EXPECT_FALSE(p.Click());
    s.phase = Phase::Stopped;
    s.finished = true;
    EXPECT_EQ(p.Update(s, true), PlayerAction::Close);
}

TEST(PlayerTexts, ClockCaptionSizeAndFailures)
{
    // Rounded to the nearest second.
    const std::pair<double, const char*> clocks[] = {{0, "0:00"},      {0.49, "0:00"},      {0.5, "0:01"},
                                                     {1.999, "0:02"},  {65.9, "1:06"},      {59.5, "1:00"},
                                                     {3599.5, "1:00:00"}, {3723, "1:02:03"}};
    // Rounding comes before the split into minutes and hours: 59.5 becomes 60 and shows 1:00, and
    // 3599.5 becomes 3600 and brings in the hour.
    for (const auto& [seconds, shown] : clocks) EXPECT_EQ(converter::PlayerClock(seconds), shown) << seconds;
    EXPECT_EQ(converter::PlayerCaption(""), "PELMO");
    // Below 10 KB there is one decimal, so 10239 bytes, 9.999 KB, show as 10.0 KB; one byte more
    // drops the decimal.
    EXPECT_EQ(converter::PlayerSize(10 * 1024 - 1), "10.0 KB");
    EXPECT_EQ(converter::PlayerSize(10 * 1024), "10 KB");
    EXPECT_EQ(converter::PlayerSize(10 * 1024 * 1024), "10.0 MB");
    EXPECT_EQ(converter::PlayerLength(59.94), "59.9秒");
    EXPECT_EQ(converter::PlayerLength(60), "1:00");
    // Every problem has its own headline; the path and reason follow it.
    std::set<std::string> headlines;
    // Listed by hand: a new Problem is checked only once it is added here.
    const Problem problems[] = {Problem::CommandLine, Problem::NoSuchFile,  Problem::PathTooLong,
                                Problem::RefusedName, Problem::NotWritten,  Problem::NotWav,
                                Problem::SecondVoice, Problem::CutShort,    Problem::FileError,
                                Problem::NoAudio,     Problem::SoundFailed, Problem::PlayerBusy,
                                Problem::Other};
    // With path and reason empty only the headline can differ, and the set drops duplicates, so
    // two problems sharing a headline would make it smaller than the list.
    for (Problem p : problems) headlines.insert(converter::FailureText({{p, "", ""}}));
    EXPECT_EQ(headlines.size(), std::size(problems));
    EXPECT_EQ(converter::FailureText({{Problem::FileError, "/x/曲.mld", "Permission denied"}}),
              "ファイルを読み書きできませんでした。\n/x/曲.mld\nPermission denied");
}

}  // namespace
