/*
 * Passes samples from one thread to another through a ring of bytes, where head_ is the next byte
 * to take and size_ the number waiting. The maker calls Put until done and then Finish, or Fail;
 * the player calls Take, and Close when it wants no more. One mutex guards the changing state, and
 * each change that can end a wait notifies the one condition both sides wait on.
 */
#include "converter/core/sample_stream.h"

#include <algorithm>
#include <cstring>

namespace converter {

// The capacity is cut to whole frames but holds one at least: with 2 channels, 5 bytes become 4
// and 1 becomes 2.
SampleStream::SampleStream(int channels, std::int64_t frames, int rate, std::size_t capacity)
    : channels_(std::max(channels, 1)), rate_(rate > 0 ? rate : 11025), frames_(std::max<std::int64_t>(frames, 0)),
      ring_(std::max<std::size_t>(capacity - capacity % static_cast<std::size_t>(channels_), 
                                  static_cast<std::size_t>(channels_)))
{
}

SampleStream SampleStream::Holding(int channels, std::vector<std::uint8_t> samples, int rate)
{
    const std::size_t frameBytes = static_cast<std::size_t>(std::max(channels, 1));
    SampleStream s(channels, static_cast<std::int64_t>(samples.size() / frameBytes), rate, 0);
    samples.resize(samples.size() - samples.size() % frameBytes);
    s.size_ = samples.size();
    s.ring_ = std::move(samples);
    // The ring must not be empty, since positions are taken modulo its size.
    if (s.ring_.empty()) s.ring_.resize(frameBytes);
    s.finished_ = true;
    return s;
}

// The mutex and the condition are made new, and other is read without a lock, so a stream may be
// moved only while no other thread uses it.
SampleStream::SampleStream(SampleStream&& other) noexcept
    : channels_(other.channels_), rate_(other.rate_), frames_(other.frames_), ring_(std::move(other.ring_)),
      head_(other.head_), size_(other.size_), taken_(other.taken_), finished_(other.finished_), closed_(other.closed_),
      failed_(other.failed_), failure_(std::move(other.failure_))
{
}

bool SampleStream::Put(const std::uint8_t* samples, std::size_t bytes)
{
    std::unique_lock<std::mutex> hold(mutex_);
    while (bytes > 0) {
        changed_.wait(hold, [&] { return closed_ || failed_ || size_ < ring_.size(); });
        if (closed_ || failed_) return false;
        // Into the free part of the ring, up to its end.
        const std::size_t tail = (head_ + size_) % ring_.size();
        // A piece ends where the data, the room or the ring does: in a ring of 8 with head 6 and 1
        // byte waiting, the first piece is 1 byte at 7, the next up to 6 bytes from 0.
        const std::size_t n = std::min({bytes, ring_.size() - size_, ring_.size() - tail});
        std::memcpy(ring_.data() + tail, samples, n);
        size_ += n;
        samples += n;
        bytes -= n;
        changed_.notify_all();
    }
    return true;
}

void SampleStream::Finish()
{
    std::lock_guard<std::mutex> hold(mutex_);
    finished_ = true;
    changed_.notify_all();
}

void SampleStream::Fail(const std::string& reason)
{
    std::lock_guard<std::mutex> hold(mutex_);
    // Once all has been taken after Finish, a late failure no longer changes the outcome.
    if (finished_ && size_ == 0) return;
    failed_ = true;
    failure_ = reason;
    changed_.notify_all();
}

std::size_t SampleStream::Take(std::uint8_t* out, std::size_t max, std::chrono::milliseconds wait)
{
    std::unique_lock<std::mutex> hold(mutex_);
    const std::size_t frameBytes = static_cast<std::size_t>(channels_);
    // Only whole frames go out: they come in whole, but may wrap the ring.
    auto whole = [&] { return size_ - size_ % frameBytes; };
    changed_.wait_for(hold, wait, [&] { return failed_ || finished_ || closed_ || whole() > 0; });
    // Samples still waiting are not handed out after a failure or Close; after Finish alone they
    // are.
    if (failed_ || closed_) return 0;
    std::size_t taken = 0;
    max -= max % frameBytes;
    while (taken < max && whole() > 0) {
        // The ring's size and head_ are multiples of a frame, so a piece cut at the ring's end is
        // still whole frames.
        const std::size_t n = std::min({max - taken, whole(), ring_.size() - head_});
        std::memcpy(out + taken, ring_.data() + head_, n);
        head_ = (head_ + n) % ring_.size();
        size_ -= n;
        taken += n;
    }
    if (taken > 0) {
        taken_ = true;
        changed_.notify_all();
    }
    return taken;
}

bool SampleStream::WaitUntilTaken(std::chrono::milliseconds wait)
{
    std::unique_lock<std::mutex> hold(mutex_);
    // Finish does not end this wait, since a finished stream may still be waiting to be played.
    return changed_.wait_for(hold, wait, [&] { return taken_ || failed_ || closed_; }) && taken_;
}

bool SampleStream::Drained() const
{
    std::lock_guard<std::mutex> hold(mutex_);
    // Less than a frame counts as nothing, because Take would never hand it out.
    return finished_ && size_ < static_cast<std::size_t>(channels_);
}

bool SampleStream::Failed() const
{
    std::lock_guard<std::mutex> hold(mutex_);
    return failed_;
}

std::string SampleStream::Failure() const
{
    std::lock_guard<std::mutex> hold(mutex_);
    return failure_;
}

void SampleStream::Close()
{
    std::lock_guard<std::mutex> hold(mutex_);
    closed_ = true;
    changed_.notify_all();
}

}  // namespace converter
