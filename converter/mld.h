// The ringtone (MFi, ".mld") file the converter writes beside the WAV file:
// the same melody, both voices in one track, with the title and author.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mml_reader.h"

namespace converter {

using pelmo::Melody;

// The timebase (ticks per quarter note) and tempo byte that give exactly two
// ticks per length step at MML tempo t: tempo * timebase = 192 * t.
struct MfiTempo {
    int timebaseCode;  // 0 to 4 for 6, 12, 24, 48, 96
    int timebase;
    int tempo;         // 20 to 255
};
MfiTempo TempoFor(int mmlTempo);

// The MFi key (0 to 62, 24 is A4) of the note nearest to a frequency.
int KeyFor(int frequency);

// The whole file.  title and author are Shift-JIS bytes.
std::vector<std::uint8_t> BuildMld(const Melody& melody, const std::string& title, const std::string& author);

// Writes the file in one piece: a failure raises platform::EInOutError naming
// the path and leaves no partly written file behind.
void WriteMld(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace converter
