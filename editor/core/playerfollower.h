// The editor's end of the channel from a player it started (F1, Shift+F1):
// what the player's messages ask of the text box, free of any window
// system.  The player speaks of byte offsets in the text as it was played;
// the box holds UTF-16 units and may have been typed into since.  The
// notes lit follow the bytes that were played: an edit before a note moves
// it along with the text, and a note whose own bytes were edited goes out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "formats/player_link.h"

namespace editor {

// Units of the text in the box now: from begin up to (not including) end.
struct UnitRange {
    std::size_t begin = 0, end = 0;
    bool operator==(const UnitRange&) const = default;
};

struct PlayerRequest {
    enum class Kind {
        Light,     // light ranges (none: put out what is lit)
        Caret,     // put the caret at position and bring the window to the front
        PlayFrom,  // play from position, as Shift+F1 with the caret there
    };
    Kind kind = Kind::Light;
    std::vector<UnitRange> ranges;
    std::size_t position = 0;
    bool operator==(const PlayerRequest&) const = default;
};

class PlayerFollower {
public:
    // starts: where among the played bytes the character of each unit of
    // the text begins, the bytes' size last (as EncodeMmlText tells it).
    explicit PlayerFollower(std::vector<std::uint32_t> starts);

    // What the bytes that came through the channel ask for, in order.
    std::vector<PlayerRequest> Add(std::string_view bytes);
    // The channel has ended (the player is gone): what is lit goes out.
    PlayerRequest Ended();

    // The box's text changed: at position (of the text before the change)
    // removed units were taken away and added ones put in.
    void Edited(std::size_t position, std::size_t removed, std::size_t added);
    // What is lit in the text now: the last notes sent that no edit has
    // touched.
    std::vector<UnitRange> Lit() const;

    // A byte of the played text as a unit of the text now: none when an
    // edit took that character away.
    std::optional<std::size_t> UnitOf(std::size_t byte) const;

private:
    struct Edit {
        std::size_t position, removed, added;
    };
    // The unit of the played text where a byte's character begins.
    std::size_t PlayedUnit(std::size_t byte) const;
    // A unit of the played text through the edits since; one an edit took
    // away is none, or with keepRemoved the place of that edit.
    std::optional<std::size_t> Map(std::size_t unit, bool keepRemoved) const;
    std::optional<UnitRange> Now(const formats::link::ByteRange& played) const;
    PlayerRequest Handle(const formats::link::Message& message);

    std::vector<std::uint32_t> starts_;
    std::vector<Edit> edits_;
    formats::link::LineReader lines_;
    std::vector<formats::link::ByteRange> lit_;  // in played bytes
};

}  // namespace editor
