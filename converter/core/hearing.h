// Hearing a text while it is written: one short tone, as a note written at
// some point of a text sounds, and a text played from a point in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "converter/core/convert.h"

namespace converter {

// A tone lasts a quarter second: length 20 at tempo 50.  Its text is these
// commands followed by the MML asked for (such as "v080o5+g").
inline constexpr const char* kToneCommands = "m050t020";

// Plays mml as a short tone through the library: written to a text of its
// own in the user's runtime folder, converted, played, and its files removed
// before it sounds.  A newer tone ends an older one, as a newer player of a
// WAV file does.
Outcome PlayTone(const std::string& mml, const Session& session);

// Where playing from byte offset of a text starts: at the first note or rest
// at or behind offset in the voice that offset lies in.
struct PlayStart {
    std::int64_t frame = 0;  // the samples of each channel before it
    std::size_t line = 1;    // the line its letter stands on, from 1
    bool found = false;      // false: no note or rest follows; frame is the voice's end
};
PlayStart FindPlayStart(const std::vector<std::uint8_t>& text, std::size_t offset);

// How the player window tells where playing starts: "12行目・0:05から".
std::string FromWhere(const PlayStart& start);

}  // namespace converter
