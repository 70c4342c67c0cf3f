// Fuzz target: any text through the interpreter's reading rules, the tone
// generator (fast path held to the exact computation) and the ringtone
// writer.  The synthesised length is capped so that a run stays short.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tests/mfi_reader.h"
#include "formats/mld.h"
#include "mml/mml_reader.h"
#include "library/stereo_merge.h"
#include "library/tone_generator.h"
#include "library/voice_samples.h"
#include "library/wav_writer.h"

namespace {

void Require(bool ok)
{
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto melody = pelmo::ReadMelody(std::vector<std::uint8_t>(data, data + size));
    const auto& voices = melody.voices;
    const std::int32_t tempo = melody.tempo;
    Require(tempo >= 1 && tempo <= 100);
    Require(voices.size() == 1 || voices.size() == 2);

    std::int64_t budget = 4096;  // samples compared, in all
    std::vector<std::uint8_t> fast(256), exact(256);
    for (const auto& voice : voices) {
        float phase = 0;
        for (const auto& t : voice) {
            Require(t.frequency > 0 && t.length >= 1 && t.length <= 100 && t.volume >= 1 && t.volume <= 100);
            Require(t.tempo == tempo && t.lengthMs == pelmo::DurationMs(tempo, t.length));
            const auto n = static_cast<std::int32_t>(std::min<std::int64_t>({pelmo::SampleCount(11025, t.lengthMs), 256, budget}));
            if (n <= 0) continue;
            budget -= n;
            pelmo::ToneWave a(11025, t.frequency, t.volume, t.isNote, phase);
            pelmo::ToneWave b(11025, t.frequency, t.volume, t.isNote, phase);
            a.Fill(fast.data(), n);
            b.FillExact(exact.data(), n);
            Require(std::equal(fast.begin(), fast.begin() + n, exact.begin()));
            phase = t.isNote ? static_cast<float>(b.Phase()) : 0.0f;
        }
    }

    // The ringtone file plays every note of both voices at the time the WAV
    // file does, two ticks a length step, and ends with the longer voice.
    const mfi::File file = mfi::Read(formats::BuildMld(melody, "t", "a"));
    Require(file.error.empty());
    Require(file.tempo * file.timebase == 192 * tempo);
    std::int64_t end = 0;
    std::vector<mfi::Note> expected;
    for (std::size_t v = 0; v < voices.size(); ++v) {
        std::int64_t tick = 0;
        for (const auto& t : voices[v]) {
            if (t.isNote) expected.push_back({tick, static_cast<int>(v), formats::KeyFor(t.frequency), 2 * t.length});
            tick += 2 * t.length;
        }
        end = std::max(end, tick);
    }
    Require(file.endTick == end);
    Require(file.notes.size() == expected.size());
    for (const auto& e : expected) {
        bool found = false;
        for (const auto& n : file.notes)
            found |= n.tick == e.tick && n.voice == e.voice && n.key == e.key && n.gate == e.gate;
        Require(found);
    }
    return 0;
}
