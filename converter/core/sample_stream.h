// Samples on their way from the thread that makes them to the one that
// plays them: a bounded queue of whole frames whose length is known before
// the first sample, ending either with all its samples or with a failure.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace converter {

class SampleStream {
public:
    // 8-bit samples, channels a frame, rate frames a second; frames of them
    // in all.  Up to capacity bytes wait between the two threads.
    SampleStream(int channels, std::int64_t frames, int rate = 11025, std::size_t capacity = 1 << 16);
    // A stream that holds all of samples from the start, already ended.
    static SampleStream Holding(int channels, std::vector<std::uint8_t> samples, int rate = 11025);
    SampleStream(SampleStream&& other) noexcept;
    SampleStream(const SampleStream&) = delete;
    SampleStream& operator=(const SampleStream&) = delete;

    int Channels() const { return channels_; }
    int Rate() const { return rate_; }
    int Bits() const { return 8; }
    std::int64_t Frames() const { return frames_; }
    double Seconds() const { return static_cast<double>(frames_) / rate_; }

    // The maker's side.  Adds the next samples, waiting for room; false when
    // the stream is closed or has failed, and nobody will take them.
    bool Put(const std::uint8_t* samples, std::size_t bytes);
    // No more samples come: the player plays what it has to the end.
    void Finish();
    // The samples cannot be made; reason says why.  The player stops at once.
    void Fail(const std::string& reason);

    // The player's side.  Takes up to max bytes of whole frames, waiting up
    // to wait for the first of them; 0 when none came in that time, or when
    // the stream has ended (Drained, Failed).
    std::size_t Take(std::uint8_t* out, std::size_t max, std::chrono::milliseconds wait);
    // Waits up to wait until the player has taken its first samples; false
    // when it has not (or never will: the stream has ended or is closed).
    bool WaitUntilTaken(std::chrono::milliseconds wait);
    // Every sample has been taken and no more come.
    bool Drained() const;
    bool Failed() const;
    std::string Failure() const;
    // The player is done with it: the maker's Put gives false from now on.
    void Close();

private:
    int channels_;
    int rate_;
    std::int64_t frames_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::uint8_t> ring_;
    std::size_t head_ = 0;  // the first byte waiting
    std::size_t size_ = 0;  // the bytes waiting
    bool taken_ = false;  // some samples have been taken
    bool finished_ = false;
    bool closed_ = false;
    bool failed_ = false;
    std::string failure_;
};

}  // namespace converter
