#include "midi.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "byte_order.h"

namespace converter {

namespace {

constexpr std::uint8_t kMeta = 0xFF;
constexpr std::uint8_t kTextEvent = 0x01;
constexpr std::uint8_t kCopyright = 0x02;
constexpr std::uint8_t kTrackName = 0x03;
constexpr std::uint8_t kEndOfTrack = 0x2F;
constexpr std::uint8_t kSetTempo = 0x51;
constexpr std::uint8_t kNoteOn = 0x90;
constexpr std::uint8_t kProgramChange = 0xC0;
// The largest delta time a variable-length quantity may state.
constexpr std::uint64_t kMaxDelta = 0x0FFFFFFF;

int ComputeMidiKey(int frequency)
{
    if (frequency <= 0) return 0;
    const long key = std::lround(69.0 + 12.0 * std::log2(frequency / 440.0));
    return static_cast<int>(std::clamp<long>(key, 0, 127));
}

}  // namespace

int MidiKey(int frequency)
{
    // Every frequency the reading rules give (up to 16 * 130 Hz) from a table.
    static const auto table = [] {
        std::array<std::uint8_t, 4096> keys{};
        for (int f = 0; f < static_cast<int>(keys.size()); ++f) keys[f] = static_cast<std::uint8_t>(ComputeMidiKey(f));
        return keys;
    }();
    return frequency >= 0 && frequency < static_cast<int>(table.size()) ? table[frequency] : ComputeMidiKey(frequency);
}

int MidiVelocity(int volume)
{
    return std::clamp(static_cast<int>(std::lround(volume * 127.0 / 100.0)), 1, 127);
}

std::uint32_t MidiTempo(int mmlTempo)
{
    // A quarter note is 24 length steps of 625000/T microseconds.
    const std::uint64_t exact = 24ull * 625000;
    const auto t = static_cast<std::uint64_t>(mmlTempo);
    return static_cast<std::uint32_t>((exact + t / 2) / t);
}

MidiWriter::MidiWriter(Sink& out, const std::string& title, const std::string& author, std::uint64_t maxTrackBytes)
    : out_(out), maxTrackBytes_(maxTrackBytes)
{
    std::vector<std::uint8_t> head = {'M', 'T', 'h', 'd'};
    pelmo::bytes::AppendBE(head, 6, 4);
    pelmo::bytes::AppendBE(head, 1, 2);  // format 1
    trackCountAt_ = out_.Position() + head.size();
    pelmo::bytes::AppendBE(head, 0, 2);  // the count of tracks, known at the end
    pelmo::bytes::AppendBE(head, kMidiDivision, 2);
    out_.Put(head);

    // The tempo track: the title as the sequence's name, the author, the
    // tempo (known at the end).
    OpenTrack();
    if (!title.empty()) PutMeta(kTrackName, title);
    if (!author.empty()) PutMeta(kCopyright, author);
    PutMeta(kSetTempo, std::string(3, '\0'));
    tempoAt_ = out_.Position() - 3;
    CloseTrack();
}

void MidiWriter::PutVarLen(std::uint64_t value)
{
    std::uint8_t bytes[4];
    int n = 0;
    bytes[n++] = static_cast<std::uint8_t>(value & 0x7F);
    while ((value >>= 7) != 0) bytes[n++] = static_cast<std::uint8_t>(0x80 | (value & 0x7F));
    std::reverse(bytes, bytes + n);
    out_.Put(bytes, static_cast<std::size_t>(n));
}

void MidiWriter::PutDelta(std::uint64_t ticks)
{
    // A gap longer than a delta time can state is bridged by empty text events.
    for (; ticks > kMaxDelta; ticks -= kMaxDelta) {
        PutVarLen(kMaxDelta);
        out_.Put({kMeta, kTextEvent, 0x00});
        status_ = 0;
    }
    PutVarLen(ticks);
}

void MidiWriter::PutMeta(std::uint8_t type, const std::string& data)
{
    PutDelta(pending_);
    pending_ = 0;
    out_.Put({kMeta, type});
    PutVarLen(data.size());
    out_.Put(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    // A meta event ends any running status.
    status_ = 0;
}

void MidiWriter::OpenTrack()
{
    out_.Put({'M', 'T', 'r', 'k', 0, 0, 0, 0});
    trackLengthAt_ = out_.Position() - 4;
    pending_ = 0;
    status_ = 0;
    ++tracks_;
}

void MidiWriter::CloseTrack()
{
    PutMeta(kEndOfTrack, "");
    const std::uint64_t length = out_.Position() - (trackLengthAt_ + 4);
    if (length > maxTrackBytes_) throw std::length_error("the text holds more notes than a MIDI file can hold");
    std::uint8_t field[4];
    pelmo::bytes::PutBE(field, static_cast<std::uint32_t>(length), 4);
    out_.Patch(trackLengthAt_, field, 4);
}

void MidiWriter::StartVoice(int voice)
{
    // Every voice up to this one gets its track, an empty one when it had
    // no tones.
    while (voice_ < voice) {
        if (voice_ >= 0) CloseTrack();
        ++voice_;
        OpenTrack();
        const auto channel = static_cast<std::uint8_t>(voice_);
        out_.Put({0x00, static_cast<std::uint8_t>(kProgramChange | channel), kMidiProgram});
    }
}

void MidiWriter::Add(int voice, const pelmo::Tone& tone)
{
    StartVoice(voice);
    if (voice != voice_) return;  // an earlier voice once a later one began
    const std::uint64_t ticks = static_cast<std::uint64_t>(tone.length) * kMidiTicksPerStep;
    if (!tone.isNote) {
        pending_ += ticks;  // a rest is silence: the next event comes later
        return;
    }
    const auto noteOn = static_cast<std::uint8_t>(kNoteOn | voice);
    const auto key = static_cast<std::uint8_t>(MidiKey(tone.frequency));
    PutDelta(pending_);
    if (status_ != noteOn) out_.Put(&noteOn, 1);
    out_.Put({key, static_cast<std::uint8_t>(MidiVelocity(tone.volume))});
    // The note ends by a note-on of velocity 0, under the same running status.
    PutDelta(ticks);
    out_.Put({key, 0x00});
    status_ = noteOn;
    pending_ = 0;
    ++notes_;
}

void MidiWriter::Finish(int mmlTempo, int voices)
{
    // The last voice's rests after its last note count too: each track ends
    // where its voice ends, so the file lasts as long as the longer voice.
    StartVoice(voices - 1);
    if (voice_ >= 0) CloseTrack();
    std::uint8_t count[2];
    pelmo::bytes::PutBE(count, static_cast<std::uint32_t>(tracks_), 2);
    out_.Patch(trackCountAt_, count, 2);
    std::uint8_t tempo[3];
    pelmo::bytes::PutBE(tempo, MidiTempo(mmlTempo), 3);
    out_.Patch(tempoAt_, tempo, 3);
}

}  // namespace converter
