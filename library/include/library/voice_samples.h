// The samples of a voice: its tones, read by the reading rules, made by the
// tone generator one after the other, each starting at the phase where the
// note before it ended, and cut where a WAV header could state no more.
// Made in pieces of any size, or written whole to a raw sample file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "mml/mml_reader.h"
#include "mml/pelmo_constants.h"
#include "library/tone_generator.h"

namespace pelmo {

// A text's bytes as the reading rules' source, read in place.
// With stopRequested, a stop is looked for at every 256 KiB read, and raises
// ReadingStopped: no pass over a long text keeps a stop waiting.
struct ReadingStopped {};
class BytesSource final : public ByteSource {
public:
    explicit BytesSource(const std::vector<std::uint8_t>& bytes, std::function<bool()> stopRequested = {})
        : bytes_(bytes), stopRequested_(std::move(stopRequested))
    {
    }
    bool Eof() override { return pos_ >= bytes_.size() || bytes_[pos_] == 0x1A; }
    std::uint8_t Read() override
    {
        if ((pos_ & kStopLook) == kStopLook && stopRequested_ && stopRequested_()) throw ReadingStopped{};
        return bytes_[pos_++];
    }
    void Rewind() override { pos_ = 0; }

private:
    static constexpr std::size_t kStopLook = (std::size_t{1} << 18) - 1;
    const std::vector<std::uint8_t>& bytes_;
    std::function<bool()> stopRequested_;
    std::size_t pos_ = 0;
};

// The samples of one tone: the next tone of a voice starts at NextPhase().
class ToneSamples {
public:
    // room: how many samples the voice may still take; a longer tone is cut
    // there.  A volume outside 0 to 127 is brought into it; a frequency of 0
    // sounds at the rate.
    ToneSamples(std::int32_t rate, std::int32_t frequency, std::int32_t lengthMs, std::int32_t volume, bool isNote,
                float phase, std::int64_t room);
    // The samples still to come.
    std::int64_t Left() const { return left_; }
    // The next count samples, count <= Left().
    void Make(std::uint8_t* out, std::int32_t count);
    // Passes over the next count samples, count <= Left(), as Make would.
    void Skip(std::int64_t count);
    // The phase the voice's next tone starts from: where a note ended, 0
    // behind a rest.
    float NextPhase() const;
    // True when room cut the tone: the voice ends with it.
    bool Cut() const { return cut_; }

private:
    std::optional<ToneWave> wave_;
    float phase_;
    bool isNote_;
    std::int64_t left_ = 0;
    bool cut_ = false;
};

// One voice of a text made piece by piece.
class VoiceSamples {
public:
    // text is read from its start; the second voice starts behind the first
    // "=".  stopRequested ends the reading as the reading rules tell.  The
    // voice ends where it would hold more than dataByteLimit samples (what
    // a WAV header can state).
    VoiceSamples(ByteSource& text, std::int32_t tempo, bool secondVoice, std::function<bool()> stopRequested,
                 std::int64_t dataByteLimit = kMaxWavDataBytes);
    // The next samples of the voice, at most count of them: fewer only at its
    // end, 0 once it has ended.
    std::size_t Make(std::uint8_t* out, std::size_t count);
    // Passes over the next count samples as Make would, without making
    // them; whole tones cost no more than reading them.  Gives how many it
    // passed over: fewer only at the voice's end.
    std::int64_t Skip(std::int64_t count);
    bool Ended() const { return ended_; }
    // The first voice ended at an "=": a second voice follows.
    bool SecondVoiceFollows() const { return secondFollows_; }
    // The voice was cut where a WAV header could state no more.
    bool Full() const { return full_; }
    bool Stopped() const { return reader_.Stopped(); }
    std::int64_t Made() const { return made_; }

private:
    // Reads up to the next tone; false at the voice's end.
    bool NextTone();
    // Makes (out) or passes over (no out) up to count samples.
    std::int64_t Advance(std::uint8_t* out, std::int64_t count);

    VoiceReader reader_;
    bool secondVoice_;
    std::int64_t dataByteLimit_;
    std::optional<ToneSamples> tone_;
    float phase_ = 0.0f;
    std::int64_t made_ = 0;
    bool ended_ = false;
    bool secondFollows_ = false;
    bool full_ = false;
};

// The frames of a text as its WAV file holds them, from any frame on: one
// sample a frame for one voice; for two, the first voice's sample and then
// the second's, a voice that has ended giving silence (127).  For a text
// whose WAV file stays within the size limit.
class FrameSamples {
public:
    // text must outlive the object.  The voices are brought to startFrame
    // without making the samples before it.
    FrameSamples(const std::vector<std::uint8_t>& text, std::int64_t startFrame, std::function<bool()> stopRequested);
    int Channels() const { return lengths_.voices; }
    // The frames from startFrame to the end.
    std::int64_t Frames() const { return frames_; }
    const VoiceLengths& Lengths() const { return lengths_; }
    // The next frames, at most count of them (count * Channels() bytes):
    // fewer only at the end, 0 once all are made or a stop was asked for.
    std::size_t Make(std::uint8_t* out, std::size_t count);

private:
    VoiceLengths lengths_;
    std::int64_t frames_ = 0;
    std::int64_t made_ = 0;
    std::optional<BytesSource> sources_[2];
    std::optional<VoiceSamples> voices_[2];
    std::vector<std::uint8_t> side_[2];
};

}  // namespace pelmo
