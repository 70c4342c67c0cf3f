// The Qt window's side of the players it started: each one's channel read
// as bytes come, and what its messages ask (FollowedPlayers) handed to the
// window, in positions of the text as it is now.
#pragma once

#include <QObject>
#include <cstdint>
#include <memory>
#include <vector>

#include "editor/core/followedplayers.h"
#include "platform/channel.h"

class QPlainTextEdit;

namespace editor {

class PlayerLinks : public QObject {
public:
    PlayerLinks(QPlainTextEdit* box, PlayerRequests requests);
    ~PlayerLinks() override;

    // Follows a player just started for the text as it is now; starts
    // tells where each of its units begins among the bytes played.
    void Follow(platform::ChannelReader reader, std::vector<std::uint32_t> starts);

private:
    struct Link;
    void Read(Link* link);
    void Drop(Link* link);

    FollowedPlayers players_;
    std::vector<std::unique_ptr<Link>> links_;
    // Links whose player has ended, kept until their notifier's signal has returned.
    std::vector<std::unique_ptr<Link>> retired_;
};

// Scrolls box so that position is in view; the caret and the selection
// stay where they are.
void BringIntoView(QPlainTextEdit* box, std::size_t position);

}  // namespace editor
