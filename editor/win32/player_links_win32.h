// The Win32 window's side of the players it started: each one's channel is
// read on a thread of its own (its reads wait), the bytes are handed to the
// window's thread through a message to the window, and what they ask is done
// there (FollowedPlayers), in the text box's UTF-16 units of the text now.
// Nothing touches the window from a reading thread.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "editor/core/followedplayers.h"
#include "platform/channel.h"

class PlayerLinksWin32 {
public:
    // window: where bytes are handed over; its procedure passes every
    // message to Handle first.
    PlayerLinksWin32(HWND window, editor::PlayerRequests requests);
    // Every reading ends at once, a player still running or not; bytes not
    // yet handed over go with it.
    ~PlayerLinksWin32();
    PlayerLinksWin32(const PlayerLinksWin32&) = delete;
    PlayerLinksWin32& operator=(const PlayerLinksWin32&) = delete;

    // Follows a player just started for the text as it is now; starts
    // tells where each unit of the box begins among the bytes played.
    void Follow(platform::ChannelReader reader, std::vector<std::uint32_t> starts);
    // The box's text changed: at position (of the text before the change)
    // removed units were taken away and added ones put in.
    void Edited(std::size_t position, std::size_t removed, std::size_t added);
    // True for the message that hands bytes over, once they are handled.
    bool Handle(UINT message);
    // The players whose channels are still read.
    std::size_t Reading() const { return readers_.size(); }

private:
    struct Piece {
        editor::FollowedPlayers::Id player;
        std::string bytes;
        bool ended;
    };
    // On a reading thread.
    void Take(Piece piece);
    // On the window's thread.
    void HandOver();

    const HWND window_;
    const UINT message_;
    editor::FollowedPlayers players_;
    std::mutex mutex_;
    std::vector<Piece> pending_;
    bool posted_ = false;
    // Declared last: the readings end before anything they hand bytes to.
    std::map<editor::FollowedPlayers::Id, std::unique_ptr<platform::ChannelThread>> readers_;
};
