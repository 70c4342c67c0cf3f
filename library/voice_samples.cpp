/*
 * Turns the tones of a voice into 8-bit samples on demand and pairs two voices into interleaved
 * stereo frames. VoiceSamples pulls a Tone from its VoiceReader, wraps it in a ToneSamples, drains
 * that through its wave and carries the end phase into the next tone. FrameSamples measures the
 * text first, since the voices need its tempo, then gives each voice a source of its own and skips
 * it to the start frame. Make and Skip share one loop, so both move reader, phase and byte count
 * alike.
 */
#include "library/voice_samples.h"

#include <algorithm>
#include <memory>

namespace pelmo {

namespace {

// The zero line of an 8-bit sample: a voice that has ended.
constexpr std::uint8_t kSilence = 127;

}  // namespace

ToneSamples::ToneSamples(std::int32_t rate, std::int32_t frequency, std::int32_t lengthMs, std::int32_t volume,
                         bool isNote, float phase, std::int64_t room)
    : phase_(phase), isNote_(isNote)
{
    volume = std::clamp(volume, 0, 127);
    // Keeps ToneWave from dividing by zero; with the rate as frequency each sample lies a whole
    // turn on, so a note holds the level of its start phase.
    if (frequency == 0) frequency = rate;
    std::int64_t n = SampleCount(rate, lengthMs);
    if (n <= 0) return;
    // A voice ends where its WAV header could no longer state its size.
    if (n >= room) {
        // Equality counts as cut too: with room for 100 bytes, a tone of 100 samples is kept whole
        // yet ends the voice.
        n = std::max<std::int64_t>(room, 0);
        cut_ = true;
    }
    wave_.emplace(rate, frequency, volume, isNote, phase);
    left_ = n;
}

void ToneSamples::Make(std::uint8_t* out, std::int32_t count)
{
    wave_->Fill(out, count);
    left_ -= count;
}

void ToneSamples::Skip(std::int64_t count)
{
    wave_->Skip(count);
    left_ -= count;
}

// A rest sends the next tone back to phase 0; a note too short for one sample passes on the phase
// it was given.
float ToneSamples::NextPhase() const
{
    if (!isNote_) return 0.0f;
    return wave_ ? static_cast<float>(wave_->Phase()) : phase_;
}

VoiceSamples::VoiceSamples(ByteSource& text, std::int32_t tempo, bool secondVoice, std::function<bool()> stopRequested,
                           std::int64_t dataByteLimit)
    : reader_(text, std::move(stopRequested)), secondVoice_(secondVoice),
      dataByteLimit_(std::min(dataByteLimit, kMaxWavDataBytes))
{
    reader_.Start(tempo, secondVoice);
}

bool VoiceSamples::NextTone()
{
    Tone tone;
    switch (reader_.Next(tone)) {
    case VoiceReader::Step::End: ended_ = true; return false;
    case VoiceReader::Step::SecondVoice:
        secondFollows_ = !secondVoice_;
        ended_ = true;
        return false;
    case VoiceReader::Step::Tone: break;
    }
    tone_.emplace(kSampleRate, tone.frequency, tone.lengthMs, tone.volume, tone.isNote, phase_, dataByteLimit_ - made_);
    return true;
}

std::size_t VoiceSamples::Make(std::uint8_t* out, std::size_t count)
{
    return static_cast<std::size_t>(Advance(out, static_cast<std::int64_t>(count)));
}

std::int64_t VoiceSamples::Skip(std::int64_t count)
{
    return Advance(nullptr, count);
}

// Returns less than count only when the voice has ended. A tone drained exactly at count stays
// until a later call, so phase_, full_ and ended_ change only then.
std::int64_t VoiceSamples::Advance(std::uint8_t* out, std::int64_t count)
{
    std::int64_t done = 0;
    while (done < count && !ended_) {
        if (tone_ && tone_->Left() > 0) {
            const std::int64_t run = std::min(tone_->Left(), count - done);
            if (out)
                tone_->Make(out + done, static_cast<std::int32_t>(run));
            else
                tone_->Skip(run);
            done += run;
            made_ += run;
            continue;
        }
        if (tone_) {
            // The tone is whole: the next one starts where it ended, and a
            // cut tone is the voice's last.
            phase_ = tone_->NextPhase();
            full_ = tone_->Cut();
            tone_.reset();
            if (full_) {
                ended_ = true;
                break;
            }
        }
        NextTone();
    }
    return done;
}

FrameSamples::FrameSamples(const std::vector<std::uint8_t>& text, std::int64_t startFrame,
                           std::function<bool()> stopRequested)
{
    BytesSource measured(text);
    lengths_ = MeasureVoices(measured);
    // A start past the end leaves frames_ at 0, so Make gives nothing.
    const std::int64_t start = std::clamp<std::int64_t>(startFrame, 0, lengths_.Frames());
    frames_ = lengths_.Frames() - start;
    for (int v = 0; v < lengths_.voices; ++v) {
        sources_[v].emplace(text);
        voices_[v].emplace(*sources_[v], lengths_.tempo, v == 1, stopRequested);
        voices_[v]->Skip(start);
    }
}

// Counts in frames: with two voices, out needs 2 * count bytes. A stop gives 0 even when part of
// the block was made.
std::size_t FrameSamples::Make(std::uint8_t* out, std::size_t count)
{
    count = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(count), frames_ - made_));
    if (count == 0 || voices_[0]->Stopped()) return 0;
    if (lengths_.voices == 1) {
        const std::size_t got = voices_[0]->Make(out, count);
        made_ += static_cast<std::int64_t>(got);
        return voices_[0]->Stopped() ? 0 : got;
    }
    // A voice that has ended is silent, as the merge fills it.
    for (int v = 0; v < 2; ++v) {
        side_[v].assign(count, kSilence);
        voices_[v]->Make(side_[v].data(), count);
        if (voices_[v]->Stopped()) return 0;
    }
    for (std::size_t i = 0; i < count; ++i) {
        out[2 * i] = side_[0][i];
        out[2 * i + 1] = side_[1][i];
    }
    made_ += static_cast<std::int64_t>(count);
    return count;
}

}  // namespace pelmo
