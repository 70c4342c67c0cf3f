/*
 * Turns the player's position into messages for the editor at the other end of a channel.
 * Following wraps the playing function; at each progress report it takes a snapshot of the watched
 * Status, works out the sounding notes and sends them if they changed. Choices in the roll come
 * the other way round, from the Status through a callback. The mutex guards the watched pointer
 * and the last ranges sent.
 */
#include "converter/core/editor_link.h"

#include "platform/channel.h"

namespace converter {

using formats::link::ByteRange;

std::vector<std::optional<ByteRange>> SoundingRanges(const roll::Moment& m)
{
    std::vector<std::optional<ByteRange>> ranges;
    if (!m.score || !m.playing) return ranges;
    for (int voice = 0; voice < m.score->Voices(); ++voice) {
        const roll::Note* n = m.score->SoundingAt(voice, m.played);
        // A resting voice still gets an entry, so that the index stays the voice number. A note
        // with from 10 and letter 12 gives the range {10, 13}.
        ranges.push_back(n ? std::optional<ByteRange>(ByteRange{n->from, n->letter + 1}) : std::nullopt);
    }
    return ranges;
}

std::unique_ptr<EditorLink> EditorLink::FromStarter()
{
    auto channel = platform::ChannelWriter::TakeInherited();
    if (!channel) return nullptr;
    return std::make_unique<EditorLink>(std::move(channel));
}

EditorLink::EditorLink(std::unique_ptr<platform::ChannelWriter> channel) : channel_(std::move(channel)) {}

EditorLink::~EditorLink() = default;

void EditorLink::Watch(Status& status)
{
    {
        std::lock_guard<std::mutex> hold(mutex_);
        watched_ = &status;
    }
    // The callback holds a bare this, so it must not be called once this object is gone.
    status.OnNoteChosen([this](std::size_t letter, bool play) { Chosen(letter, play); });
}

decltype(Session::play) EditorLink::Following(decltype(Session::play) play)
{
    // An empty function stays empty, because a session reads that as having no audio output.
    if (!play) return play;
    return [this, play](SampleStream& samples, const std::atomic<bool>& stop, PlayFailure& failure,
                        const PlayProgress& progress) {
        const bool played = play(samples, stop, failure, [&](double seconds, double total) {
            if (progress) progress(seconds, total);
            const Status* watched;
            {
                // Held only to copy the pointer: Follow locks the same mutex, which cannot be
                // locked twice by one thread.
                std::lock_guard<std::mutex> hold(mutex_);
                watched = watched_;
            }
            if (watched) Follow(roll::MomentOf(watched->Get()));
        });
        Ended();
        return played;
    };
}

void EditorLink::Follow(const roll::Moment& moment)
{
    auto ranges = SoundingRanges(moment);
    // Empty means no score or no playing; a rest in every voice is a list of empty entries and is
    // sent.
    if (ranges.empty()) return;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        if (lastSent_ == ranges) return;
        lastSent_ = ranges;
    }
    Send(formats::link::Notes(std::move(ranges)));
}

void EditorLink::Ended()
{
    {
        std::lock_guard<std::mutex> hold(mutex_);
        // Forgotten so that the next playing sends its first notes even if they equal the last
        // ones.
        lastSent_.reset();
    }
    Send(formats::link::Ended());
}

void EditorLink::Chosen(std::size_t letter, bool play)
{
    Send(play ? formats::link::PlayFrom(letter) : formats::link::Caret(letter));
}

void EditorLink::Send(const formats::link::Message& message)
{
    // A full pipe drops the line; an editor that has gone is no failure.
    if (channel_) channel_->Send(formats::link::Format(message));
}

}  // namespace converter
