#include "formats/mld.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "formats/byte_order.h"
#include "formats/midi.h"
#include "platform/paths.h"

namespace formats {

namespace {

constexpr int kTicksPerStep = 2;
constexpr int kMaxVoices = 4;
constexpr std::uint8_t kExtended = 0xFF;
constexpr std::uint8_t kVolume = 0xE2;
constexpr std::uint8_t kNop = 0xDE;
constexpr std::uint8_t kEnd = 0xDF;

int Level(int volume)
{
    return static_cast<int>(std::lround(volume * 63.0 / 100.0));
}

// The longest run of whole characters of s that fits room bytes.
std::size_t FittingLength(const std::string& s, std::size_t room)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t width =
            platform::path::IsSjisLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
        if (i + width > room) break;
        i += width;
    }
    return i;
}

void PutChunk(std::vector<std::uint8_t>& out, const char* id, const std::string& payload)
{
    out.insert(out.end(), id, id + 4);
    formats::bytes::AppendBE(out, static_cast<std::uint32_t>(payload.size()), 2);
    out.insert(out.end(), payload.begin(), payload.end());
}

}  // namespace

// A growing run of bytes kept in fixed blocks, so that it never needs room
// for two copies of itself while it grows.
class ByteStore {
public:
    void Push(std::uint8_t b)
    {
        if (size_ % kBlock == 0) blocks_.push_back(std::make_unique<std::uint8_t[]>(kBlock));
        blocks_.back()[size_ % kBlock] = b;
        ++size_;
    }
    void Push(std::initializer_list<std::uint8_t> bytes)
    {
        for (std::uint8_t b : bytes) Push(b);
    }
    std::uint8_t operator[](std::size_t i) const { return blocks_[i / kBlock][i % kBlock]; }
    std::size_t Size() const { return size_; }

private:
    static constexpr std::size_t kBlock = 1 << 16;
    std::vector<std::unique_ptr<std::uint8_t[]>> blocks_;
    std::size_t size_ = 0;
};

// One voice's events, as track events with delta times counted within the
// voice (gaps over 255 ticks bridged by no-operation events, which the merge
// drops and makes anew).
struct MldBuilder::Voice {
    ByteStore events;
    std::int64_t time = 0;       // ticks: the end of the last tone
    std::int64_t lastEvent = 0;  // ticks: the time of the last event
    int level = -1;              // the current volume level, -1 before the first note
    int firstLevel = -1;

    void Put(std::int64_t at, std::initializer_list<std::uint8_t> body)
    {
        std::int64_t delta = at - lastEvent;
        for (; delta > 255; delta -= 255) events.Push({255, kExtended, kNop, 0x00});
        events.Push(static_cast<std::uint8_t>(delta));
        events.Push(body);
        lastEvent = at;
    }
};

// Reads a voice's events back in order, with their times.
class VoiceCursor {
public:
    explicit VoiceCursor(const ByteStore& events) : events_(events) { Advance(); }
    bool Done() const { return done_; }
    std::int64_t Time() const { return time_; }
    // Copies the event's status and data, without its delta time, to out
    // (room for three bytes); gives their count.
    std::size_t Body(std::uint8_t* out) const
    {
        for (std::size_t i = 0; i < bodySize_; ++i) out[i] = events_[body_ + i];
        return bodySize_;
    }
    void Advance()
    {
        while (pos_ < events_.Size()) {
            time_ += events_[pos_];
            body_ = pos_ + 1;
            bodySize_ = events_[body_] == kExtended ? 3 : 2;
            pos_ = body_ + bodySize_;
            if (!(bodySize_ == 3 && events_[body_ + 1] == kNop)) return;
        }
        done_ = true;
    }

private:
    const ByteStore& events_;
    std::size_t pos_ = 0;
    std::size_t body_ = 0;
    std::size_t bodySize_ = 0;
    std::int64_t time_ = 0;
    bool done_ = false;
};

MfiTempo TempoFor(int mmlTempo)
{
    static constexpr int kTimebases[] = {6, 12, 24, 48, 96};
    const int product = 192 * mmlTempo;
    for (int code = 0; code < 5; ++code) {
        const int tb = kTimebases[code];
        if (product % tb == 0 && product / tb >= 20 && product / tb <= 255) return {code, tb, product / tb};
    }
    throw std::invalid_argument("no MFi tempo for MML tempo " + std::to_string(mmlTempo));
}

int KeyFor(int frequency)
{
    // MFi key 0 is A2, MIDI note 45.
    return std::clamp(MidiKey(frequency) - 45, 0, 62);
}

void FitInfo(std::string& title, std::string& author)
{
    if (title.size() + author.size() <= kMaxInfoText) return;
    const std::size_t titleRoom = std::max(kMaxInfoText - (kMaxInfoText / 2), kMaxInfoText - std::min(author.size(), kMaxInfoText));
    title.resize(FittingLength(title, titleRoom));
    author.resize(FittingLength(author, kMaxInfoText - title.size()));
}

MldBuilder::MldBuilder(std::string title, std::string author) : title_(std::move(title)), author_(std::move(author))
{
    FitInfo(title_, author_);
}

MldBuilder::~MldBuilder() = default;

void MldBuilder::Add(int voice, const pelmo::Tone& tone)
{
    if (voice < 0 || voice >= kMaxVoices) return;
    while (static_cast<int>(voices_.size()) <= voice) voices_.push_back(std::make_unique<Voice>());
    Voice& v = *voices_[voice];
    const std::int64_t ticks = static_cast<std::int64_t>(tone.length) * kTicksPerStep;
    if (tone.isNote) {
        const int wanted = Level(tone.volume);
        const auto channel = static_cast<std::uint8_t>(voice * 64);
        // The first level goes to the track's start; later changes stand
        // right before the note they belong to.
        if (v.level < 0)
            v.firstLevel = wanted;
        else if (wanted != v.level)
            v.Put(v.time, {kExtended, kVolume, static_cast<std::uint8_t>(channel + wanted)});
        v.level = wanted;
        v.Put(v.time, {static_cast<std::uint8_t>(channel + KeyFor(tone.frequency)), static_cast<std::uint8_t>(ticks)});
        ++notes_;
    }
    v.time += ticks;
}

void MldBuilder::WriteTrack(Sink& out, int mmlTempo) const
{
    const MfiTempo tempo = TempoFor(mmlTempo);
    // The tempo and the first volume of every voice that sounds, at delta 0.
    out.Put({0x00, kExtended, static_cast<std::uint8_t>(0xC0 + tempo.timebaseCode), static_cast<std::uint8_t>(tempo.tempo)});
    std::int64_t end = 0;
    for (std::size_t v = 0; v < voices_.size(); ++v) {
        if (voices_[v]->firstLevel >= 0)
            out.Put({0x00, kExtended, kVolume, static_cast<std::uint8_t>(v * 64 + voices_[v]->firstLevel)});
        // The file lasts as long as the longer voice, rests included, like
        // the WAV file.
        end = std::max(end, voices_[v]->time);
    }

    std::int64_t now = 0;
    auto putDelta = [&](std::int64_t at) {
        std::int64_t delta = at - now;
        for (; delta > 255; delta -= 255) out.Put({255, kExtended, kNop, 0x00});
        const std::uint8_t d = static_cast<std::uint8_t>(delta);
        out.Put(&d, 1);
        now = at;
    };
    // The voices merged in time order; at equal times the lower voice first.
    std::vector<VoiceCursor> cursors;
    for (const auto& v : voices_) cursors.emplace_back(v->events);
    for (;;) {
        VoiceCursor* next = nullptr;
        for (auto& c : cursors)
            if (!c.Done() && (!next || c.Time() < next->Time())) next = &c;
        if (!next) break;
        putDelta(next->Time());
        std::uint8_t body[3];
        out.Put(body, next->Body(body));
        next->Advance();
    }
    putDelta(end);
    out.Put({kExtended, kEnd, 0x00});
}

void MldBuilder::Write(Sink& out, int mmlTempo) const
{
    CountingSink counter;
    WriteTrack(counter, mmlTempo);
    const std::uint64_t trackBytes = counter.Position();

    std::vector<std::uint8_t> info;
    PutChunk(info, "vers", "0100");
    PutChunk(info, "titl", title_);
    PutChunk(info, "sorc", std::string(1, '\0'));
    PutChunk(info, "copy", author_);
    PutChunk(info, "note", std::string(2, '\0'));

    const std::uint64_t fileBytes = 13 + info.size() + 8 + trackBytes;
    if (fileBytes > maxFileBytes_)
        throw std::length_error("the text holds more notes than an MLD file can hold");

    std::vector<std::uint8_t> head = {'m', 'e', 'l', 'o'};
    formats::bytes::AppendBE(head, static_cast<std::uint32_t>(fileBytes - 8), 4);
    formats::bytes::AppendBE(head, static_cast<std::uint32_t>(3 + info.size()), 2);
    head.insert(head.end(), {0x01, 0x01, 0x01});
    head.insert(head.end(), info.begin(), info.end());
    head.insert(head.end(), {'t', 'r', 'a', 'c'});
    formats::bytes::AppendBE(head, static_cast<std::uint32_t>(trackBytes), 4);
    out.Put(head);
    WriteTrack(out, mmlTempo);
}

std::vector<std::uint8_t> BuildMld(const Melody& melody, const std::string& title, const std::string& author)
{
    MldBuilder builder(title, author);
    for (std::size_t v = 0; v < melody.voices.size(); ++v)
        for (const auto& t : melody.voices[v]) builder.Add(static_cast<int>(v), t);
    MemorySink out;
    builder.Write(out, melody.tempo);
    return std::move(out.bytes);
}

void WriteMld(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    ReplacingFile file(path);
    file.Put(bytes);
    file.Commit();
}

}  // namespace formats
