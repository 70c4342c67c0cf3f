// The Qt window's side of the players it started: each one's channel read
// as bytes come, and what its messages ask (PlayerFollower) handed to the
// window, in positions of the text as it is now.  The newest player's
// notes are the ones lit.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "editor/core/playerfollower.h"
#include "platform/channel.h"

class QPlainTextEdit;

namespace editor {

// What the players ask of the window, in UTF-16 units of the text now.
struct PlayerRequests {
    // Light these notes, or none; the caret stays.
    std::function<void(const std::vector<UnitRange>& notes)> light;
    // Put the caret here and come to the front.
    std::function<void(std::size_t position)> caret;
    // Play from here, as Shift+F1 with the caret here.
    std::function<void(std::size_t position)> playFrom;
};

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
    void Do(Link* link, const PlayerRequest& request);
    void Drop(Link* link);
    void ShowLit();

    PlayerRequests requests_;
    std::vector<std::unique_ptr<Link>> links_;
    // Links whose player has ended, kept until their notifier's signal has returned.
    std::vector<std::unique_ptr<Link>> retired_;
};

// Scrolls box so that position is in view; the caret and the selection
// stay where they are.
void BringIntoView(QPlainTextEdit* box, std::size_t position);

}  // namespace editor
