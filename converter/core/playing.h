// A text played while its files are made: its frames, from a start frame
// on, made on a thread of their own by the very tone generator the WAV file
// is made by, and played on another as they come.  The two voices are
// brought to the start frame without making the samples before it, so that
// playing from the middle of a long text starts as fast as from its start.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "converter/core/play.h"
#include "converter/core/sample_stream.h"

namespace pelmo {
class FrameSamples;
}

namespace converter {

// Plays a stream as Play does (play.h).
using Player = std::function<bool(SampleStream&, const std::atomic<bool>& stop, PlayFailure& failure, const PlayProgress&)>;

class Playing {
public:
    // Starts making text's frames from startFrame on; they are played from
    // Go on.  text must outlive the object; stop ends making and playing.
    // Its threads are made here: made while a module loads they would wait
    // for it.
    Playing(const std::vector<std::uint8_t>& text, std::int64_t startFrame, const std::atomic<bool>& stop,
            Player play, PlayProgress progress);
    // Stops the sound and waits for both threads.
    ~Playing();
    Playing(const Playing&) = delete;
    Playing& operator=(const Playing&) = delete;

    // The length played, from the start frame to the end.
    double Seconds() const { return stream_.Seconds(); }
    // The sound starts.  Waits up to wait for the sound output to take its
    // first samples: the library's work waits meanwhile, so that the two do
    // not share the processor while the output gets ready.
    void Go(std::chrono::milliseconds wait);
    // What is being made for the ear can no longer be had (the conversion
    // failed): the sound stops at once, or never starts.
    void Fail(const std::string& reason);
    // Waits for playing to end: played out, stopped, or failed.  False, with
    // the reason in failure, when the audio output could not play.
    bool Wait(PlayFailure& failure);
    // True once the audio output has failed (could not be opened, or failed
    // while it played): the files are not to be made either.
    bool SoundFailed() const { return soundFailed_.load(); }

private:
    void Make();
    // Waits for Go; false when the sound is not to start.
    bool WaitForGo();

    const std::atomic<bool>& stop_;
    std::unique_ptr<pelmo::FrameSamples> frames_;
    SampleStream stream_;
    std::thread maker_;
    std::thread player_;
    std::mutex mutex_;
    std::condition_variable went_;
    bool go_ = false;
    bool failed_ = false;
    bool played_ = true;
    std::atomic<bool> soundFailed_{false};
    PlayFailure failure_;
};

}  // namespace converter
