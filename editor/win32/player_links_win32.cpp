#include "editor/win32/player_links_win32.h"

#include <richedit.h>

#include <algorithm>


PlayerLinksWin32::PlayerLinksWin32(HWND window, editor::PlayerRequests requests)
    : window_(window), message_(RegisterWindowMessageW(L"PelmoPlayerBytes")), players_(std::move(requests))
{
}

PlayerLinksWin32::~PlayerLinksWin32() = default;

void PlayerLinksWin32::Follow(platform::ChannelReader reader, std::vector<std::uint32_t> starts)
{
    // What an older player lit goes out.
    const editor::FollowedPlayers::Id player = players_.Add(std::move(starts));
    try {
        auto thread = std::make_unique<platform::ChannelThread>(
            std::move(reader), [this, player](std::string bytes, bool ended) { Take({player, std::move(bytes), ended}); });
        readers_.emplace(player, std::move(thread));
    } catch (...) {
        players_.Ended(player);
        throw;
    }
}

void PlayerLinksWin32::Edited(std::size_t position, std::size_t removed, std::size_t added)
{
    players_.Edited(position, removed, added);
}

void PlayerLinksWin32::Take(Piece piece)
{
    std::lock_guard<std::mutex> hold(mutex_);
    pending_.push_back(std::move(piece));
    // One message hands over everything that came before it is handled; a
    // message the queue had no room for is tried again with the next bytes.
    if (!posted_) posted_ = PostMessageW(window_, message_, 0, 0) != 0;
}

bool PlayerLinksWin32::Handle(UINT message)
{
    if (message != message_) return false;
    HandOver();
    return true;
}

void PlayerLinksWin32::HandOver()
{
    std::vector<Piece> pieces;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        pieces.swap(pending_);
        posted_ = false;
    }
    // Requests are done in order; one may start a new player (play from).
    for (const Piece& piece : pieces) {
        if (!piece.bytes.empty()) players_.Heard(piece.player, piece.bytes);
        if (!piece.ended) continue;
        readers_.erase(piece.player);
        players_.Ended(piece.player);
    }
}
