/*
 * Routes what several running players say to the window's callbacks. The list keeps players in the
 * order they started, so its last entry is the newest and the one whose notes ShowLit reports.
 * Bytes pass from Heard through that player's follower to Do, while Edited feeds each follower so
 * that later positions fit the changed text.
 */
#include "editor/core/followedplayers.h"

#include <algorithm>

namespace editor {

FollowedPlayers::FollowedPlayers(PlayerRequests requests) : requests_(std::move(requests)) {}

FollowedPlayers::Id FollowedPlayers::Add(std::vector<std::uint32_t> starts)
{
    const Id id = next_++;
    players_.push_back(std::make_unique<Player>(Player{id, PlayerFollower(std::move(starts))}));
    ShowLit();
    return id;
}

FollowedPlayers::Player* FollowedPlayers::Find(Id id)
{
    const auto it = std::find_if(players_.begin(), players_.end(), [&](const auto& p) { return p->id == id; });
    return it == players_.end() ? nullptr : it->get();
}

void FollowedPlayers::Heard(Id player, std::string_view bytes)
{
    Player* p = Find(player);
    if (!p) return;
    // Every request is known before any is done: one may start a player.
    for (const PlayerRequest& r : p->follower.Add(bytes)) Do(player, r);
}

void FollowedPlayers::Do(Id player, const PlayerRequest& r)
{
    switch (r.kind) {
    case PlayerRequest::Kind::Light:
        // An older player's notes are not shown, though its follower has already recorded them;
        // they light up once the newer players have ended.
        if (Newest(player)) ShowLit();
        break;
    case PlayerRequest::Kind::Caret:
        if (requests_.caret) requests_.caret(r.position);
        break;
    case PlayerRequest::Kind::PlayFrom:
        if (requests_.playFrom) requests_.playFrom(r.position);
        break;
    }
}

void FollowedPlayers::Ended(Id player)
{
    const auto it = std::find_if(players_.begin(), players_.end(), [&](const auto& p) { return p->id == player; });
    if (it == players_.end()) return;
    // Settled before the erase, which invalidates the iterator.
    const bool newest = it + 1 == players_.end();
    players_.erase(it);
    if (newest) ShowLit();
    // Comes last, with the player already out of the list, so a callback that asks Empty() gets
    // true.
    if (players_.empty() && requests_.ended) requests_.ended();
}

void FollowedPlayers::Edited(std::size_t position, std::size_t removed, std::size_t added)
{
    if (players_.empty()) return;
    for (auto& p : players_) p->follower.Edited(position, removed, added);
    ShowLit();
}

void FollowedPlayers::ShowLit()
{
    if (requests_.light) requests_.light(players_.empty() ? std::vector<UnitRange>{} : players_.back()->follower.Lit());
}

}  // namespace editor
