// The editor that started this player, when one did: told which notes sound
// as they are heard, when playing ends, and which note the user chose in the
// roll.  A player started by hand has no editor and tells nobody.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "converter/core/convert.h"
#include "formats/player_link.h"
#include "converter/core/roll.h"

namespace platform {
class ChannelWriter;
}

namespace converter {

// The byte ranges of the notes sounding at a moment, one for each voice of
// its score (none in a rest); nothing without a score or while not playing.
std::vector<std::optional<formats::link::ByteRange>> SoundingRanges(const roll::Moment& moment);

class EditorLink {
public:
    // The editor of the channel this program was started with; null when
    // there is none.
    static std::unique_ptr<EditorLink> FromStarter();
    explicit EditorLink(std::unique_ptr<platform::ChannelWriter> channel);
    ~EditorLink();

    // Tells the editor of notes the user chooses in status's roll, and lets
    // Follow read the position from it.
    void Watch(Status& status);
    // play, telling the editor the sounding notes as the position moves and
    // that playing has ended once it returns.
    decltype(Session::play) Following(decltype(Session::play) play);

    // Sends the sounding notes of a moment when they differ from the last
    // ones sent.
    void Follow(const roll::Moment& moment);
    // Sends "ended" (once, until notes sound again).
    void Ended();
    void Chosen(std::size_t letter, bool play);

private:
    void Send(const formats::link::Message& message);

    std::unique_ptr<platform::ChannelWriter> channel_;
    std::mutex mutex_;
    const Status* watched_ = nullptr;
    std::optional<std::vector<std::optional<formats::link::ByteRange>>> lastSent_;
};

}  // namespace converter
