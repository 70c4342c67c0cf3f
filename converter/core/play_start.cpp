/*
 * Finds where playing from a byte offset starts by walking the notes of the voice at that offset
 * and adding up their lengths until one begins there or later. FromWhere puts the result into
 * words.
 */
#include "converter/core/play_start.h"

#include <algorithm>
#include <cstdio>

#include "converter/core/status_texts.h"
#include "mml/mml_reader.h"
#include "mml/pelmo_constants.h"

namespace converter {

PlayStart FindPlayStart(const std::vector<std::uint8_t>& text, std::size_t offset)
{
    pelmo::MemorySource source(text.data(), text.size());
    const int voice = pelmo::StateAt(source, offset).voice;
    PlayStart start;
    std::size_t letter = text.size();
    std::int64_t frames = 0;
    pelmo::ReadVoices(source, [&](int v, const pelmo::Tone& tone) {
        // Once the start is found, later tones of the voice must not add to frames.
        if (v != voice || start.found) return;
        if (tone.offset >= offset) {
            start.found = true;
            letter = tone.offset;
            return;
        }
        frames += pelmo::SampleCount(pelmo::kSampleRate, tone.lengthMs);
    });
    start.frame = frames;
    if (!start.found) letter = std::min(offset, text.size());
    start.line = 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(letter), '\n'));
    return start;
}

std::string FromWhere(const PlayStart& start)
{
    // To the nearest second: a note at 2.0 s may start a sample early.
    const long seconds = static_cast<long>((start.frame + pelmo::kSampleRate / 2) / pelmo::kSampleRate);
    char clock[32];
    // 65 seconds read "1:05"; minutes are not split into hours.
    std::snprintf(clock, sizeof clock, "%ld:%02ld", seconds / 60, seconds % 60);
    return Shown(N_("line %s, from %s"), {std::to_string(start.line), clock});
}

}  // namespace converter
