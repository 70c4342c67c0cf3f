// What the converter is doing: written by the job as it goes, read by the
// player window (or by nobody, on the command line).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace converter {

enum class Phase { Starting, Converting, Playing, Made, Failed, Stopped };

// Why a run failed; the window gives each its own headline.
enum class Problem {
    None,
    NoText,       // no text file given
    NoSuchFile,   // the text file is missing
    PathTooLong,  // longer than the library takes
    RefusedName,  // a ".wav" or ".dat" file as the text
    NotWritten,   // the conversion wrote no WAV file
    NotWav,       // the WAV file written is incomplete
    FileError,    // a file could not be read or written
    NoAudio,      // no audio output could be opened
    PlayerBusy,   // an older player of the same WAV file would not end
    Other,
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
    double playedSeconds = 0;
    double totalSeconds = 0;
    Made made;
    Problem problem = Problem::None;
    std::string problemPath;
    std::string reason;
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

private:
    const bool watched_;
    mutable std::mutex mutex_;
    Snapshot s_;
};

}  // namespace converter
