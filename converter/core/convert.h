// One text converted from one reading of its bytes: the WAV file through
// the library, which tells how it ended, then the MLD and, on request, the
// MIDI file beside it, and playing.  Free of any user interface: what it has to say goes
// through the session's callbacks, and to the session's status when it has
// one (the player window reads it).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "converter/core/play.h"
#include "converter/core/status.h"
#include "formats/wavinfo.h"
#include "mml/pelmo_constants.h"

namespace pelmo {
struct ConversionResult;
}

namespace platform {
class PlayerLock;
}

namespace converter {

using formats::ReadWav;
using formats::WavInfo;

struct Task {
    std::string textPath;
    std::string title;   // UTF-8
    std::string author;  // UTF-8
    bool play = false;
    bool mld = true;
    bool midi = false;
    bool quiet = false;
    // Play from the note at or behind this byte of the text (with play).
    std::optional<std::size_t> playFrom;
    // The most data bytes the text's WAV file may hold: the size limit, or
    // less for a file that must stay smaller.  A longer text is refused.
    std::int64_t wavDataLimit = pelmo::kMaxWavDataBytes;
};

struct Session {
    // Told once a conversion has started making samples (the toolkits load
    // meanwhile).
    std::function<void()> started;
    // Plays samples as they come, to their end or until stop, handing the
    // time played to progress as it goes; false with a reason when it
    // cannot.  Empty: there is no audio output.
    std::function<bool(SampleStream&, const std::atomic<bool>& stop, PlayFailure& failure, const PlayProgress& progress)>
        play;
    const std::atomic<bool>* stop = nullptr;  // set when a stop is asked for; none: never
    std::function<void(const std::string&)> say;       // a line of the report (standard output)
    std::function<void(const std::string&)> complain;  // a failure (standard error)
    // Bytes for standard output as they are (a text made from a MIDI file).
    std::function<void(const std::string&)> output;
    // What the conversion does, for a window to show; none: nobody watches.
    Status* status = nullptr;
    // One run at a time for one WAV file: taken for each file before it is
    // converted, it ends an older run (a player of the same file).  None: no
    // such care is taken.
    platform::PlayerLock* player = nullptr;

    // The stop request, or one that never comes.
    const std::atomic<bool>& StopFlag() const
    {
        static const std::atomic<bool> never{false};
        return stop ? *stop : never;
    }
    // Reports to the status, when there is one.
    void Report(const std::function<void(Snapshot&)>& change) const
    {
        if (status) status->Update(change);
    }
    void Fail(Problem problem, const std::string& path, const Message& reason) const
    {
        if (status) status->Fail(problem, path, reason);
    }
};

enum class Outcome { Converted, Failed, Stopped };

Outcome ConvertText(const Task& task, const Session& session);

// Why the library made nothing, in the user's words.
Message ReasonOf(const pelmo::ConversionResult& result);

// What the text's voices make: one channel a voice, the longer voice's
// samples.  Empty when the WAV file holds just that; else what went wrong.
Message CompareWav(const WavInfo& wav, int voices, std::int64_t frames);

// A duration of so many samples at 11025 Hz: "2.50 s", "194 783 s".
std::string FormatDuration(std::int64_t frames);
// A whole number with its thousands set apart by blanks: "314 572 800".
std::string GroupedDigits(std::int64_t n);

}  // namespace converter
