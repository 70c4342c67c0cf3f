/*
 * Builds an MFi ringtone in memory from a melody's voices and writes it to disk through a
 * temporary file. BuildMld takes its timing from TempoFor, turns notes and volume changes into
 * events at absolute ticks, sorts them across the voices and writes them as one track of delta
 * times. The header and text chunks go in front of the track, and the total size is filled in
 * last.
 */
#include "mld.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "byte_order.h"
#include "platform/io.h"

namespace converter {

namespace {

// The 192 in TempoFor rests on this value, so the two must change together.
constexpr int kTicksPerStep = 2;

struct Event {
    std::int64_t time;  // ticks
    int voice;
    int order;          // keeps a voice's volume change before its note
    std::vector<std::uint8_t> body;  // status and data
};

// The id must have at least four characters, and the payload must stay below 65536 bytes because
// its length is stored in two, high byte first.
void PutChunk(std::vector<std::uint8_t>& out, const char* id, const std::string& payload)
{
    out.insert(out.end(), id, id + 4);
    pelmo::bytes::AppendBE(out, static_cast<std::uint32_t>(payload.size()), 2);
    out.insert(out.end(), payload.begin(), payload.end());
}

// Scales 0 to 100 onto 0 to 63, so 50 gives 31.5 and rounds to 32. The result must fit six bits,
// since BuildMld puts the voice number in the two above.
int Level(int volume)
{
    return static_cast<int>(std::lround(volume * 63.0 / 100.0));
}

}  // namespace

// Takes the first timebase that divides evenly and leaves a tempo of 20 to 255. For 120 the
// product is 23040: 48 would need tempo 480, so 96 with tempo 240 is chosen. Tempos 1 to 127 have
// an answer; 0 or 128 throws.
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

// Counts semitones from 440 Hz, which is 69 before the shift by 45 and so key 24; 880 Hz gives 36.
// Zero and below have no logarithm and return key 0, and pitches out of range go to the nearest
// end.
int KeyFor(int frequency)
{
    if (frequency <= 0) return 0;
    const long midi = std::lround(69.0 + 12.0 * std::log2(frequency / 440.0));
    return static_cast<int>(std::clamp<long>(midi - 45, 0, 62));
}

std::vector<std::uint8_t> BuildMld(const Melody& melody, const std::string& title, const std::string& author)
{
    const auto& voices = melody.voices;
    const MfiTempo tempo = TempoFor(melody.tempo);

    // The events of every voice, at their times; the first volume of each
    // voice that sounds goes to the track's start.
    std::vector<Event> events;
    std::vector<std::uint8_t> start = {0xFF, static_cast<std::uint8_t>(0xC0 + tempo.timebaseCode),
                                       static_cast<std::uint8_t>(tempo.tempo)};
    std::int64_t end = 0;
    // The voice number has only two bits in each event byte, so voices after the fourth are left
    // out.
    for (std::size_t v = 0; v < voices.size() && v < 4; ++v) {
        const auto voice = static_cast<std::uint8_t>(v);
        std::int64_t time = 0;
        // Minus one means that no note of this voice has come yet.
        int level = -1;
        int order = 0;
        for (const auto& t : voices[v]) {
            const std::int64_t ticks = static_cast<std::int64_t>(t.length) * kTicksPerStep;
            if (t.isNote) {
                const int wanted = Level(t.volume);
                if (level < 0) {
                    // The leading 0x00 is this event's delta; later events get theirs from
                    // putDelta.
                    start.insert(start.end(), {0x00, 0xFF, 0xE2, static_cast<std::uint8_t>(voice * 64 + wanted)});
                } else if (wanted != level) {
                    events.push_back({time, voice, order++, {0xFF, 0xE2, static_cast<std::uint8_t>(voice * 64 + wanted)}});
                }
                level = wanted;
                events.push_back({time, voice, order++,
                                  {static_cast<std::uint8_t>(voice * 64 + KeyFor(t.frequency)),
                                   static_cast<std::uint8_t>(ticks)}});
            }
            time += ticks;
        }
        // The file lasts as long as the longer voice, rests included, like
        // the WAV file.
        end = std::max(end, time);
    }
    // Voices were added one after another, so times start again at each; putDelta needs them in
    // rising order.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        if (a.time != b.time) return a.time < b.time;
        if (a.voice != b.voice) return a.voice < b.voice;
        return a.order < b.order;
    });

    std::vector<std::uint8_t> track;
    // The tempo event and the first volumes, all at delta 0.
    track.push_back(0x00);
    track.insert(track.end(), start.begin(), start.end());
    std::int64_t now = 0;
    auto putDelta = [&](std::int64_t at) {
        std::int64_t delta = at - now;
        // A delta is a single byte, so longer gaps are filled first: 600 ticks become two fillers
        // and a delta of 90.
        while (delta > 255) {
            track.insert(track.end(), {0xFF, 0xFF, 0xDE, 0x00});  // no operation, 255 ticks
            delta -= 255;
        }
        track.push_back(static_cast<std::uint8_t>(delta));
        now = at;
    };
    for (const auto& e : events) {
        putDelta(e.time);
        track.insert(track.end(), e.body.begin(), e.body.end());
    }
    putDelta(end);
    track.insert(track.end(), {0xFF, 0xDF, 0x00});

    std::vector<std::uint8_t> info;
    PutChunk(info, "vers", "0100");
    PutChunk(info, "titl", title.substr(0, 0x7FFF));
    PutChunk(info, "sorc", std::string(1, '\0'));
    PutChunk(info, "copy", author.substr(0, 0x7FFF));
    PutChunk(info, "note", std::string(2, '\0'));

    std::vector<std::uint8_t> file = {'m', 'e', 'l', 'o', 0, 0, 0, 0};
    // The 3 counts the three bytes put in just below, ahead of the chunks.
    pelmo::bytes::AppendBE(file, static_cast<std::uint32_t>(3 + info.size()), 2);
    file.insert(file.end(), {0x01, 0x01, 0x01});
    file.insert(file.end(), info.begin(), info.end());
    file.insert(file.end(), {'t', 'r', 'a', 'c'});
    pelmo::bytes::AppendBE(file, static_cast<std::uint32_t>(track.size()), 4);
    file.insert(file.end(), track.begin(), track.end());
    // The size leaves out the first eight bytes, the id and the size field itself, and overwrites
    // the zeros put there at the start.
    const auto size = static_cast<std::uint32_t>(file.size() - 8);
    pelmo::bytes::PutBE(file.data() + 4, size, 4);
    return file;
}

void WriteMld(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    // Writing beside the target means that a failed write leaves an earlier file at path
    // untouched.
    const std::string temporary = path + ".part";
    try {
        platform::WriteWholeFile(temporary, bytes.data(), bytes.size());
    } catch (const platform::EInOutError& e) {
        platform::RemoveFile(temporary);
        // Raised anew so that the error names the path the caller gave, not the temporary one.
        throw platform::EInOutError(e.ErrorCode(), path, "cannot write");
    }
    try {
        platform::ReplaceFile(temporary, path);
    } catch (const platform::EInOutError&) {
        platform::RemoveFile(temporary);
        throw;
    }
}

}  // namespace converter
