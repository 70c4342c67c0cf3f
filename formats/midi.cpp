/*
 * Writes tones out as a Standard MIDI File and reads such a file back into notes, tempo changes
 * and track ends. The writer streams its events and later patches the fields it cannot know
 * beforehand: the track lengths, the track count and the tempo. So tones must come voice by voice
 * in rising order, and Finish must come last. The reader moves one cursor, MidiReadState, from the
 * header through the chunks to the events, checking lengths against the bytes left before it uses
 * them. Both sides keep a running status, with 0 for none.
 */
#include "formats/midi.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "formats/byte_order.h"

namespace formats {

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

// Key 69 is 440 Hz and an octave is 12 keys, so 880 Hz gives 69 + 12 = 81. Zero and negative
// frequencies are turned away first because they have no logarithm.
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
        // The table has room to spare above 2080 Hz. It is filled once, on the first call, from
        // the same function that serves the frequencies outside it, so both ways agree.
        std::array<std::uint8_t, 4096> keys{};
        for (int f = 0; f < static_cast<int>(keys.size()); ++f) keys[f] = static_cast<std::uint8_t>(ComputeMidiKey(f));
        return keys;
    }();
    return frequency >= 0 && frequency < static_cast<int>(table.size()) ? table[frequency] : ComputeMidiKey(frequency);
}

int MidiVelocity(int volume)
{
    // Volume 100 gives 127 and volume 50 gives 63.5, rounded to 64. The floor of 1 matters: a
    // note-on of velocity 0 would end a note instead of starting one.
    return std::clamp(static_cast<int>(std::lround(volume * 127.0 / 100.0)), 1, 127);
}

std::uint32_t MidiTempo(int mmlTempo)
{
    // A quarter note is 24 length steps of 625000/T microseconds.
    const std::uint64_t exact = 24ull * 625000;
    // The tempo must not be 0, as it is the divisor. Adding half of it first rounds to the
    // nearest: for 7, (15000000 + 3) / 7 gives 2142857. The largest result, 15000000 at tempo 1,
    // still fits the 24 bits of the tempo event.
    const auto t = static_cast<std::uint64_t>(mmlTempo);
    return static_cast<std::uint32_t>((exact + t / 2) / t);
}

MidiWriter::MidiWriter(Sink& out, const std::string& title, const std::string& author, std::uint64_t maxTrackBytes)
    : out_(out), maxTrackBytes_(maxTrackBytes)
{
    std::vector<std::uint8_t> head = {'M', 'T', 'h', 'd'};
    formats::bytes::AppendBE(head, 6, 4);
    formats::bytes::AppendBE(head, 1, 2);  // format 1
    // Nothing of the header is in the sink yet, so the field's place is the sink's position plus
    // the bytes gathered so far.
    trackCountAt_ = out_.Position() + head.size();
    formats::bytes::AppendBE(head, 0, 2);  // the count of tracks, known at the end
    formats::bytes::AppendBE(head, kMidiDivision, 2);
    out_.Put(head);

    // The tempo track: the title as the sequence's name, the author, the
    // tempo (known at the end).
    OpenTrack();
    if (!title.empty()) PutMeta(kTrackName, title);
    if (!author.empty()) PutMeta(kCopyright, author);
    // Three bytes hold the place of the tempo. Their position must be taken before CloseTrack
    // writes anything more.
    PutMeta(kSetTempo, std::string(3, '\0'));
    tempoAt_ = out_.Position() - 3;
    CloseTrack();
}

void MidiWriter::PutVarLen(std::uint64_t value)
{
    // Seven bits go into a byte, the lowest first, and all but the lowest get the continuation
    // bit; the reversal then puts the highest in front. 200 becomes 0x48, 0x81 and is written as
    // 0x81 0x48. Four bytes hold 28 bits, so the value must not exceed kMaxDelta.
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
        // A gap of 0x10000000 ticks, for example, becomes one full delta with an empty text event
        // and then a delta of 1. The text event is a meta event, so the next channel message has
        // to state its status byte again.
        PutVarLen(kMaxDelta);
        out_.Put({kMeta, kTextEvent, 0x00});
        status_ = 0;
    }
    PutVarLen(ticks);
}

void MidiWriter::PutMeta(std::uint8_t type, const std::string& data)
{
    // The ticks gathered from rests become this event's delta time. That is how rests at the end
    // of a voice reach its end-of-track event.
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
    // The last four bytes just written are the length field, which CloseTrack fills in.
    trackLengthAt_ = out_.Position() - 4;
    pending_ = 0;
    status_ = 0;
    ++tracks_;
}

void MidiWriter::CloseTrack()
{
    PutMeta(kEndOfTrack, "");
    // The length counts what follows the length field, the end-of-track event included, so it is
    // taken after that event is written. The limit is tested while the number still has 64 bits,
    // before the cast to 32 could cut it.
    const std::uint64_t length = out_.Position() - (trackLengthAt_ + 4);
    if (length > maxTrackBytes_) throw std::length_error("the text holds more notes than a MIDI file can hold");
    std::uint8_t field[4];
    formats::bytes::PutBE(field, static_cast<std::uint32_t>(length), 4);
    out_.Patch(trackLengthAt_, field, 4);
}

void MidiWriter::StartVoice(int voice)
{
    // Every voice up to this one gets its track, an empty one when it had
    // no tones.
    while (voice_ < voice) {
        // At -1 no voice has begun, and the constructor has already closed the tempo track.
        if (voice_ >= 0) CloseTrack();
        ++voice_;
        OpenTrack();
        const auto channel = static_cast<std::uint8_t>(voice_);
        // The voice number serves as the channel, so it must stay below 16. The program change
        // goes out at delta 0 without being noted in status_, so the first note of the track
        // states its own status byte.
        out_.Put({0x00, static_cast<std::uint8_t>(kProgramChange | channel), kMidiProgram});
    }
}

void MidiWriter::Add(int voice, const pelmo::Tone& tone)
{
    StartVoice(voice);
    if (voice != voice_) return;  // an earlier voice once a later one began
    // The length is widened before the multiplication. Length 24 gives 480 ticks, one quarter
    // note.
    const std::uint64_t ticks = static_cast<std::uint64_t>(tone.length) * kMidiTicksPerStep;
    if (!tone.isNote) {
        pending_ += ticks;  // a rest is silence: the next event comes later
        return;
    }
    const auto noteOn = static_cast<std::uint8_t>(kNoteOn | voice);
    const auto key = static_cast<std::uint8_t>(MidiKey(tone.frequency));
    // The delta must go out before status_ is looked at, since PutDelta clears status_ when it
    // bridges a long gap.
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
    // The count includes the tempo track: a text of two voices gives 3.
    formats::bytes::PutBE(count, static_cast<std::uint32_t>(tracks_), 2);
    out_.Patch(trackCountAt_, count, 2);
    std::uint8_t tempo[3];
    formats::bytes::PutBE(tempo, MidiTempo(mmlTempo), 3);
    out_.Patch(tempoAt_, tempo, 3);
}

}  // namespace formats

namespace formats {

namespace {

constexpr std::uint8_t kSystemExclusive = 0xF0;
constexpr std::uint8_t kEscape = 0xF7;

using platform::Reason;

// why, and where in the file.
[[noreturn]] void Refuse(const MidiReadState& s, const Reason& why)
{
    const std::string at = std::to_string(s.at);
    if (s.track >= 0)
        throw MidiFormatError(Reason::Text(N_("%s (track %s, byte %s)"), {why, std::to_string(s.track + 1), at}));
    throw MidiFormatError(Reason::Text(N_("%s (byte %s)"), {why, at}));
}

// "n bytes, but the track/file has m left"
[[noreturn]] void RefuseLength(const MidiReadState& s, const char* what, std::uint32_t length, std::size_t left,
                               bool inTrack)
{
    const std::vector<Reason> words = {Reason::Text(what), std::to_string(length), std::to_string(left)};
    Refuse(s, Reason::Text(inTrack ? N_("%s says it holds %s bytes, but the track has %s left")
                                   : N_("%s says it holds %s bytes, but the file has %s left"),
                           words));
}

// The cursor must not be beyond chunkEnd, or the unsigned difference would wrap round. Byte and
// Skip keep to this by checking before they move.
std::size_t Left(const MidiReadState& s)
{
    return s.chunkEnd - s.at;
}

std::uint8_t Byte(MidiReadState& s, const char* what)
{
    if (Left(s) < 1) Refuse(s, Reason::Text(N_("the track ends inside %s"), {Reason::Text(what)}));
    return s.data[s.at++];
}

// A variable-length quantity: at most four bytes of seven bits.
std::uint32_t VarLen(MidiReadState& s, const char* what)
{
    // Each byte adds seven bits below those already read: 0x81 0x48 gives 1 * 128 + 72 = 200. A
    // fourth byte that still has its top bit set is refused, so the value stays within 28 bits.
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t b = Byte(s, what);
        value = (value << 7) | (b & 0x7F);
        if ((b & 0x80) == 0) return value;
    }
    Refuse(s, Reason::Text(N_("%s is longer than four bytes"), {Reason::Text(what)}));
}

void Skip(MidiReadState& s, std::uint32_t length, const char* what)
{
    if (length > Left(s)) RefuseLength(s, what, length, Left(s), true);
    s.at += length;
}

std::uint8_t DataByte(MidiReadState& s)
{
    // Turning away a set top bit keeps keys and velocities within 0 to 127, which the indexing of
    // the held notes by channel * 128 + key relies on.
    const std::uint8_t b = Byte(s, N_("a channel message"));
    if (b & 0x80) Refuse(s, Reason::Text(N_("a channel message is cut short by the status byte %s"), {std::to_string(b)}));
    return b;
}

void NoteOn(MidiReadState& s, MidiSequence& seq, int channel, int key, int velocity)
{
    MidiNote note;
    note.start = note.end = s.tick;
    note.track = static_cast<std::uint16_t>(s.track);
    note.channel = static_cast<std::uint8_t>(channel);
    note.key = static_cast<std::uint8_t>(key);
    note.velocity = static_cast<std::uint8_t>(velocity);
    // The size before the push is the index the new note is about to get, so this must come before
    // seq.notes grows. Indices stay good when that vector moves its storage, as pointers would
    // not.
    s.held[static_cast<std::size_t>(channel * 128 + key)].notes.push_back(seq.notes.size());
    ++s.holding;
    seq.notes.push_back(note);
}

void NoteOff(MidiReadState& s, MidiSequence& seq, int channel, int key)
{
    auto& held = s.held[static_cast<std::size_t>(channel * 128 + key)];
    // Two notes of one key begun at ticks 0 and 100, with offs at 200 and 300, end at 200 and 300.
    // Ended entries are passed by moving first on, and the list is emptied once none is left.
    if (held.first == held.notes.size()) return;  // an off for no note: nothing to end
    seq.notes[held.notes[held.first++]].end = s.tick;
    --s.holding;
    if (held.first == held.notes.size()) {
        held.notes.clear();
        held.first = 0;
    }
}

void ChannelMessage(MidiReadState& s, MidiSequence& seq, std::uint8_t status)
{
    const int channel = status & 0x0F;
    const int kind = status & 0xF0;
    const std::uint8_t first = DataByte(s);
    // Both data bytes of the remaining kinds are read even if the message is then ignored, so that
    // the cursor lands on the next delta time.
    if (kind == 0xC0 || kind == 0xD0) return;  // program, channel pressure: one data byte
    const std::uint8_t second = DataByte(s);
    // A note-on of velocity 0 counts as a note-off, the form the writer uses too.
    if (kind == 0x90 && second > 0)
        NoteOn(s, seq, channel, first, second);
    else if (kind == 0x80 || kind == 0x90)
        NoteOff(s, seq, channel, first);
}

// A meta event after its 0xFF; false at the end of the track.
bool MetaEvent(MidiReadState& s, MidiSequence& seq)
{
    const std::uint8_t type = Byte(s, N_("a meta event"));
    const std::uint32_t length = VarLen(s, N_("the length of a meta event"));
    // The start of the data is kept because Skip moves past it. Skip also proves that the stated
    // length lies within the track, so the three tempo bytes can be read afterwards.
    const std::size_t body = s.at;
    Skip(s, length, N_("a meta event"));
    if (type == kSetTempo && length >= 3)
        seq.tempos.push_back({s.tick, bytes::GetBE(s.data + body, 3)});
    return type != kEndOfTrack;
}

// One event; false when it ends the track.
bool Event(MidiReadState& s, MidiSequence& seq)
{
    const std::uint32_t delta = VarLen(s, N_("a delta time"));
    // The delta is added before the event is looked at, so the event stands at the new time.
    s.tick += delta;
    std::uint8_t status = Byte(s, N_("an event"));
    if (status < 0x80) {
        if (s.status == 0)
            Refuse(s, Reason::Text(N_("a data byte stands where an event must begin, with no running status in force")));
        --s.at;  // running status: the byte is the message's first data byte
        status = s.status;
    }
    if (status == kMeta) return MetaEvent(s, seq);
    if (status == kSystemExclusive || status == kEscape) {
        s.status = 0;
        Skip(s, VarLen(s, N_("the length of a system exclusive event")), N_("a system exclusive event"));
        return true;
    }
    if (status >= 0xF0) Refuse(s, Reason::Text(N_("the status byte %s has no place in a file"), {std::to_string(status)}));
    // Only statuses from 0x80 to 0xEF get this far, so the running status is a channel message or
    // 0.
    s.status = status;
    ChannelMessage(s, seq, status);
    return true;
}

void ReadTrack(MidiReadState& s, MidiSequence& seq, std::size_t length)
{
    // The caller must have held the length against the file, as ChunkLength does. Reading stops at
    // the end-of-track event or at the end of the chunk, whichever comes first.
    s.chunkEnd = s.at + length;
    s.tick = 0;
    s.status = 0;
    while (s.at < s.chunkEnd && Event(s, seq)) {
    }
    // Notes still on end with the track.
    for (auto it = s.held.begin(); s.holding > 0 && it != s.held.end(); ++it) {
        for (std::size_t i = it->first; i < it->notes.size(); ++i) seq.notes[it->notes[i]].end = s.tick;
        // Counting down the held notes lets the loop stop early instead of visiting all 2048
        // slots. Emptying the lists keeps a note-off in the next track from ending a note of this
        // one.
        s.holding -= it->notes.size() - it->first;
        it->notes.clear();
        it->first = 0;
    }
    seq.trackEnds.push_back(s.tick);
    // Bytes left behind the end-of-track event are passed over, so the next chunk is looked for
    // where this one's length says.
    s.at = s.chunkEnd;
}

// Eight bytes must be there at the cursor. Comparing the length with what is left, rather than
// adding it to the position, cannot overflow.
std::uint32_t ChunkLength(MidiReadState& s, const char* what)
{
    const std::uint32_t length = bytes::GetBE32(s.data + s.at + 4);
    s.at += 8;
    if (length > s.size - s.at) RefuseLength(s, what, length, s.size - s.at, false);
    return length;
}

void ReadHeader(MidiReadState& s, MidiSequence& seq, int& tracks)
{
    if (s.size < 4 || std::memcmp(s.data, "MThd", 4) != 0)
        throw MidiFormatError(Reason::Text(N_("not a Standard MIDI File: it does not begin with \"MThd\"")));
    // Eight bytes of chunk head and six of fields make 14.
    if (s.size < 14) throw MidiFormatError(Reason::Text(N_("the file ends inside its header")));
    const std::uint32_t length = ChunkLength(s, N_("the header"));
    if (length < 6) Refuse(s, Reason::Text(N_("the header is too short")));
    seq.format = static_cast<int>(bytes::GetBE16(s.data + s.at));
    tracks = static_cast<int>(bytes::GetBE16(s.data + s.at + 2));
    const std::uint32_t division = bytes::GetBE16(s.data + s.at + 4);
    // The stated length is used, not 6, so a longer header's extra bytes are passed over.
    s.at += length;
    if (seq.format == 2)
        throw MidiFormatError(Reason::Text(N_("a file of format 2 (independent sequences, no common time) cannot be read")));
    if (seq.format > 2)
        throw MidiFormatError(Reason::Text(N_("the file is of the unknown format %s"), {std::to_string(seq.format)}));
    if (division & 0x8000)
        throw MidiFormatError(Reason::Text(N_("the file counts time in SMPTE frames, not in parts of a quarter note")));
    if (division == 0) throw MidiFormatError(Reason::Text(N_("the file gives a quarter note no ticks")));
    seq.division = static_cast<int>(division);
}

}  // namespace

MidiSequence ReadMidi(const std::uint8_t* data, std::size_t size)
{
    MidiReadState s;
    s.data = data;
    s.size = size;
    MidiSequence seq;
    int tracks = 0;
    ReadHeader(s, seq, tracks);
    // Chunks of other kinds are passed over, as the format asks.
    int read = 0;
    while (read < tracks) {
        // Only track chunks count towards the header's number, so the file may hold other chunks
        // between them; whatever follows the last track is not looked at.
        if (s.size - s.at < 8)
            throw MidiFormatError(Reason::Text(N_("the file ends after %s of its %s tracks"),
                                               {std::to_string(read), std::to_string(tracks)}));
        const bool isTrack = std::memcmp(s.data + s.at, "MTrk", 4) == 0;
        // Set before the chunk's length is read, so that a refusal there names the track. Notes
        // take their track number from it as well.
        s.track = isTrack ? read : -1;
        const std::uint32_t length = ChunkLength(s, isTrack ? N_("the track") : N_("a chunk"));
        if (isTrack) {
            ReadTrack(s, seq, length);
            ++read;
        } else {
            s.at += length;
        }
        s.track = -1;
    }
    // Tempo changes may come from several tracks, each starting again at tick 0, so they are
    // merged by time. The stable sort keeps file order within one tick.
    std::stable_sort(seq.tempos.begin(), seq.tempos.end(),
                     [](const MidiTempoChange& a, const MidiTempoChange& b) { return a.tick < b.tick; });
    return seq;
}

}  // namespace formats
