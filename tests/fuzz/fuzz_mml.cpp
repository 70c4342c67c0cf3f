// Fuzz target: any text through the interpreter's reading rules, the tone
// generator (fast path held to the exact computation) and the ringtone
// writer.  The synthesised length is capped so that a run stays short.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "mld.h"
#include "mml_reader.h"
#include "zosound0.h"

namespace {

void Require(bool ok)
{
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    pelmo::MemorySource source(data, size);
    pelmo::VoiceReader reader(source);
    const std::int32_t tempo = reader.PreScanTempo();
    Require(tempo >= 1 && tempo <= 100);

    std::int64_t budget = 4096;  // samples compared, in all
    std::vector<std::uint8_t> fast(256), exact(256);
    for (bool second : {false, true}) {
        reader.Start(tempo, second);
        float phase = 0;
        pelmo::Tone t;
        pelmo::VoiceReader::Step step;
        while ((step = reader.Next(t)) == pelmo::VoiceReader::Step::Tone) {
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
        if (step != pelmo::VoiceReader::Step::SecondVoice) break;
    }

    const auto voices = converter::ReadVoices(std::vector<std::uint8_t>(data, data + size));
    const auto mld = converter::BuildMld(voices, "t", "a");
    Require(mld.size() > 8);
    const std::uint32_t stated = (mld[4] << 24) | (mld[5] << 16) | (mld[6] << 8) | mld[7];
    Require(stated == mld.size() - 8);
    Require(mld[mld.size() - 3] == 0xFF && mld[mld.size() - 2] == 0xDF);
    return 0;
}
