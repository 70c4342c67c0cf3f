// What the converter is doing: written by the job as it goes, read by the
// player window (or by nobody, on the command line).
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "converter/core/messages.h"
#include "platform/stop.h"

namespace converter {

namespace roll {
class Score;
}

enum class Phase { Starting, Converting, Playing, Made, Failed, Stopped };

// Why a run failed; the window gives each its own headline.
enum class Problem {
    None,
    CommandLine,  // the command line is wrong (no text file given, an unknown option)
    NoSuchFile,   // the text file is missing
    PathTooLong,  // longer than the library takes
    RefusedName,  // a text whose name the converter's own files would take
    NotWritten,   // the conversion wrote no WAV file
    NotWav,       // the WAV file written is incomplete
    SecondVoice,  // the second voice could not be made: the WAV file holds the first
    CutShort,     // the WAV file holds less than the text's notes
    TooLong,      // the text is longer than a WAV file can hold: nothing is made
    FileError,    // a file could not be read or written
    NoAudio,      // no audio output could be opened
    SoundFailed,  // the audio output failed while it played
    PlayerBusy,   // an older player of the same WAV file would not end
    Other,
};

struct Failure {
    Problem problem = Problem::None;
    std::string path;    // the file concerned, as the system spells it; may be empty
    Message reason;      // the system's or the converter's own words; may be empty
};

// The files a run made.
struct Made {
    std::string wav;
    int channels = 0;
    double seconds = 0;
    std::int64_t wavBytes = 0;
    std::string mld;  // empty when none was written
    int voices = 0;
    std::size_t notes = 0;
    std::int64_t mldBytes = 0;
};

struct Snapshot {
    Phase phase = Phase::Starting;
    std::string title;  // the piece's title, UTF-8
    bool play = false;
    std::string wavPath;
    double converted = -1;  // 0 to 1; below 0 while unknown
    // The folder whose other conversion this one waits for (one conversion
    // of the user's at a time in a folder); empty when it waits for none.
    std::string waitingFor;
    double playedSeconds = 0;
    double totalSeconds = 0;
    std::string playingFrom;  // where in the text playing started, when not at its start
    std::int64_t playingFromFrame = 0;  // the sample of the whole WAV file playing started at
    Made made;
    // The notes of the text, once it has been read; none before.
    std::shared_ptr<const roll::Score> score;
    // Every failure of the run, in order (several files, or a WAV file and
    // an MLD file of one text, may each fail).
    std::vector<Failure> failures;
    // Set once the job has returned, with its exit status.
    bool finished = false;
    int exitStatus = 0;
};

class Status {
public:
    // watched: somebody reads the status (a window shows it); a job may skip
    // work that only serves the reader when nobody does.
    explicit Status(bool watched = false) : watched_(watched) {}

    bool Watched() const { return watched_; }
    Snapshot Get() const
    {
        std::lock_guard<std::mutex> hold(mutex_);
        return s_;
    }
    void Update(const std::function<void(Snapshot&)>& change)
    {
        std::lock_guard<std::mutex> hold(mutex_);
        change(s_);
    }
    // Records a failure: the phase becomes Failed.
    void Fail(Problem problem, const std::string& path, const Message& reason)
    {
        Update([&](Snapshot& s) {
            s.phase = Phase::Failed;
            s.failures.push_back({problem, path, reason});
        });
    }

    // Where a note the user chooses in the roll goes (to the editor that
    // started the player): by the byte of its letter, to put the caret on
    // or, with play, to play from.  Set before the window shows; none: a
    // choice does nothing.
    void OnNoteChosen(std::function<void(std::size_t letter, bool play)> chosen)
    {
        std::lock_guard<std::mutex> hold(mutex_);
        chosen_ = std::move(chosen);
    }
    void ChooseNote(std::size_t letter, bool play) const
    {
        std::function<void(std::size_t, bool)> chosen;
        {
            std::lock_guard<std::mutex> hold(mutex_);
            chosen = chosen_;
        }
        if (chosen) chosen(letter, play);
    }

private:
    const bool watched_;
    mutable std::mutex mutex_;
    Snapshot s_;
    std::function<void(std::size_t letter, bool play)> chosen_;
};

// Runs job on a thread of its own while a window shows status: what escapes
// the job is recorded as a failure, and its end and exit status are recorded
// last.  The caller joins the thread.
inline std::thread RunJob(Status& status, const std::function<int()>& job)
{
    const platform::NewThreadsLeaveStops stopsStayWithTheWindow;
    return std::thread([&status, job] {
        int code = 1;
        try {
            code = job();
        } catch (const std::exception& e) {
            status.Fail(Problem::Other, "", e.what());
        }
        status.Update([&](Snapshot& s) {
            s.finished = true;
            s.exitStatus = code;
        });
    });
}

}  // namespace converter
