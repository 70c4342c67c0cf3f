// Playing a text from a point in it: where the samples start, and how the
// player window tells it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace converter {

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
