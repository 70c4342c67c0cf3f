// The players a window started and follows, free of any window system: the
// bytes that come through each one's channel turned into what they ask of
// the window (PlayerFollower), in positions of the text as it is now.  The
// newest player's notes are the ones lit; an older player may still put the
// caret on a note of its roll or play from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "editor/core/playerfollower.h"

namespace editor {

// What the players ask of the window, in UTF-16 units of the text now.
struct PlayerRequests {
    // Light these notes, or none; the caret stays.
    std::function<void(const std::vector<UnitRange>& notes)> light;
    // Put the caret here and come to the front.
    std::function<void(std::size_t position)> caret;
    // Play from here, as Shift+F1 with the caret here.
    std::function<void(std::size_t position)> playFrom;
    // The last player followed has ended: none runs now.
    std::function<void()> ended;
};

class FollowedPlayers {
public:
    using Id = std::uint64_t;

    explicit FollowedPlayers(PlayerRequests requests);

    // A player just started for the text as it is now; starts tells where
    // each of its units begins among the bytes played (PlayerFollower).
    // What an older player lit goes out.
    Id Add(std::vector<std::uint32_t> starts);
    // Bytes from a player's channel: what they ask is done, in order.  A
    // request may start a new player (play from) before this returns.
    void Heard(Id player, std::string_view bytes);
    // A player's channel has ended: it is followed no more, and what it
    // lit goes out.
    void Ended(Id player);
    // The text changed: at position (of the text before the change)
    // removed units were taken away and added ones put in.
    void Edited(std::size_t position, std::size_t removed, std::size_t added);

    bool Empty() const { return players_.empty(); }

private:
    struct Player {
        Id id;
        PlayerFollower follower;
    };
    Player* Find(Id id);
    bool Newest(Id id) const { return !players_.empty() && players_.back()->id == id; }
    void Do(Id player, const PlayerRequest& request);
    void ShowLit();

    PlayerRequests requests_;
    std::vector<std::unique_ptr<Player>> players_;
    Id next_ = 1;
};

}  // namespace editor
