#include "voice_samples.h"

#include <algorithm>
#include <memory>

#include "platform/io.h"
#include "wav_writer.h"

namespace pelmo {

namespace {

// Samples are made and written in blocks of this size.
constexpr std::int32_t kBlockSize = 102400;

// The raw sample file of OpenRaw, and how far it got.
platform::BinaryFile RawFile;
std::int64_t RawBytes = 0;
bool RawFull = false;

}  // namespace

ToneSamples::ToneSamples(std::int32_t rate, std::int32_t frequency, std::int32_t lengthMs, std::int32_t volume,
                         bool isNote, float phase, std::int64_t room)
    : phase_(phase), isNote_(isNote)
{
    volume = std::clamp(volume, 0, 127);
    if (frequency == 0) frequency = rate;
    std::int64_t n = SampleCount(rate, lengthMs);
    if (n <= 0) return;
    // A voice ends where its WAV header could no longer state its size.
    if (n >= room) {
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

float ToneSamples::NextPhase() const
{
    if (!isNote_) return 0.0f;
    return wave_ ? static_cast<float>(wave_->Phase()) : phase_;
}

VoiceSamples::VoiceSamples(ByteSource& text, std::int32_t tempo, bool secondVoice, std::function<bool()> stopRequested)
    : reader_(text, std::move(stopRequested)), secondVoice_(secondVoice)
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
    tone_.emplace(kSampleRate, tone.frequency, tone.lengthMs, tone.volume, tone.isNote, phase_, DataByteLimit() - made_);
    return true;
}

std::size_t VoiceSamples::Make(std::uint8_t* out, std::size_t count)
{
    std::size_t done = 0;
    while (done < count && !ended_) {
        if (tone_ && tone_->Left() > 0) {
            const auto run = static_cast<std::int32_t>(std::min<std::int64_t>(tone_->Left(), static_cast<std::int64_t>(count - done)));
            tone_->Make(out + done, run);
            done += static_cast<std::size_t>(run);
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

void OpenRaw(const std::string& p)
{
    RawFile.CloseQuietly();
    RawBytes = 0;
    RawFull = false;
    RawFile.CreateWorking(p);
}

float MakeTone(std::int32_t rate, std::int32_t frequency, std::int32_t lengthMs, std::int32_t volume,
               std::int32_t isNote, float phase)
{
    ToneSamples tone(rate, frequency, lengthMs, volume, isNote != 0, phase, DataByteLimit() - RawBytes);
    if (tone.Cut()) RawFull = true;
    const auto bufferSize = static_cast<std::int32_t>(std::clamp<std::int64_t>(tone.Left(), 1, kBlockSize));
    std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[bufferSize]);
    while (tone.Left() > 0) {
        const auto run = static_cast<std::int32_t>(std::min<std::int64_t>(tone.Left(), kBlockSize));
        tone.Make(buffer.get(), run);
        RawFile.Write(buffer.get(), static_cast<std::size_t>(run));
        RawBytes += run;
    }
    return tone.NextPhase();
}

void CloseRaw()
{
    RawFile.Close();
}

void AbandonRaw() noexcept
{
    RawFile.CloseQuietly();
}

bool RawFileFull()
{
    return RawFull;
}

}  // namespace pelmo
