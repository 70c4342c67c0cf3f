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

}  // namespace converter
